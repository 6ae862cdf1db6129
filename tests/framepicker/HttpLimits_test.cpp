// The web endpoint's limits, tried as a hostile local client would: idle
// connections, a flood of connections, requests too large to hold.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "HttpClient.h"
#include "KorvelPeer.h"
#include "framepicker/HTTP.h"
#include "support/LogCapture.h"

namespace {
using namespace HttpClient;
using namespace std::chrono_literals;

// A request of exactly `size` bytes for the path, its padding in the body
// (a POST) or in a header (a GET).
enum class Padding { Body, Header };
QByteArray requestOfSize(const QByteArray& path, qint64 size, Padding padding) {
  if (padding == Padding::Header) {
    const QByteArray head = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nX-Padding: ";
    return head + QByteArray(size - head.size() - 4, 'a') + "\r\n\r\n";
  }
  // The body's length is written in the head, so the head's size depends on it.
  for (qint64 body = size;; --body) {
    const QByteArray head =
        "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + QByteArray::number(body) + "\r\n\r\n";
    if (head.size() + body == size) return head + QByteArray(body, 'a');
  }
}

bool closedByServer(QTcpSocket& socket, int timeoutMs = 2000) {
  return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const QByteArray& name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Starts the count of the resident size's peak ("VmHWM") afresh ("5" resets
// it) and gives the resident size now, or -1 when either cannot be had.
qint64 residentFromNow() {
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) return -1;
  clearRefs.close();
  return statusKiB("VmRSS");
}

int openFiles() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

std::chrono::milliseconds cpuTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto micros = [](const timeval& t) { return std::chrono::microseconds(t.tv_sec * 1000000 + t.tv_usec); };
  return std::chrono::duration_cast<std::chrono::milliseconds>(micros(usage.ru_utime) + micros(usage.ru_stime));
}

sockaddr_in endpointAddress() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(HTTP::serverPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The soft limit of open files for a while.
class FileLimit {
 public:
  FileLimit() { getrlimit(RLIMIT_NOFILE, &saved); }
  ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
  FileLimit(const FileLimit&) = delete;
  FileLimit& operator=(const FileLimit&) = delete;
  bool set(rlim_t files) {
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < files) return false;
    rlimit limited = saved;
    limited.rlim_cur = files;
    return setrlimit(RLIMIT_NOFILE, &limited) == 0;
  }

 private:
  rlimit saved{};
};

class HttpLimitsTest : public ::testing::Test {
 protected:
  void TearDown() override { HTTP::Stop(); }

  FramepickerState state;
  LogCapture log;
};

TEST_F(HttpLimitsTest, AtMostTenConnectionsAreServedAndFurtherOnesWaitUnread) {
  HTTP::Init(0);
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < HTTP::kMaxConnections; ++i) {
    idle.push_back(connectToEndpoint());
    ASSERT_TRUE(idle.back());
  }
  QTest::qWait(100);
  // The system takes the eleventh connection; the endpoint neither takes
  // nor reads it while ten are served.
  const std::unique_ptr<QTcpSocket> eleventh = connectToEndpoint();
  ASSERT_TRUE(eleventh);
  eleventh->write(requestText("GET", "/tavi"));
  EXPECT_EQ(readReply(*eleventh, 500).status, 0);
  // One of the ten goes: the eleventh is served, long before any idle time ends.
  idle.front()->disconnectFromHost();
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(readReply(*eleventh, 2000).status, 200);
  EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(HttpLimitsTest, IdleConnectionsAreClosedAndWaitingOnesServedInTurn) {
  constexpr auto kIdle = 300ms;
  HTTP::Init(0, kIdle);

  // A connection that completes a request more often than the idle time is
  // served for longer than it.
  const std::unique_ptr<QTcpSocket> busy = connectToEndpoint();
  ASSERT_TRUE(busy);
  for (int i = 0; i < 6; ++i) {
    busy->write("GET /tavi HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(readReply(*busy).status, 200) << i;
    QTest::qWait(int(kIdle.count() / 2));
  }
  EXPECT_EQ(busy->state(), QAbstractSocket::ConnectedState);
  // Idle, it goes too.
  EXPECT_TRUE(closedByServer(*busy));

  // Fifty connections held, half of them with a request begun and never ended.
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 50; ++i) {
    held.push_back(connectToEndpoint());
    ASSERT_TRUE(held.back());
    if (i % 2) held.back()->write("GET /tavi?top=1 HTTP/1.1\r\nHost: localhost\r\n");
  }
  const std::unique_ptr<QTcpSocket> asker = connectToEndpoint();
  ASSERT_TRUE(asker);
  QElapsedTimer clock;
  clock.start();
  asker->write(requestText("GET", "/tavi"));
  // Ten at a time, the held ones time out; then the request is answered.
  EXPECT_EQ(readReply(*asker, 10000).status, 200);
  EXPECT_GE(clock.elapsed(), kIdle.count());
  for (const auto& socket : held) EXPECT_TRUE(closedByServer(*socket, 100));
  EXPECT_EQ(theApp()->cropTop, 0) << "no begun request was completed";
}

TEST_F(HttpLimitsTest, ALargerRequestGets413OnEveryPathBeforeItIsRead) {
  HTTP::Init(0);
  constexpr qint64 kMax = HTTP::kMaxRequestBytes;
  struct Case {
    const char* path;
    qint64 size;
    Padding padding;
    bool trickled;  // sent in small pieces, read by the endpoint in several arrivals
    int status;
  };
  const Case cases[] = {
      {"/tavi", kMax, Padding::Body, false, 200},         {"/tavi", kMax + 1, Padding::Body, false, 413},
      {"/other", kMax, Padding::Body, false, 404},        {"/other", kMax + 1, Padding::Body, false, 413},
      {"/tavi", kMax, Padding::Header, false, 200},       {"/tavi", kMax + 1, Padding::Header, false, 413},
      {"/tavi", kMax, Padding::Body, true, 200},          {"/tavi", kMax + 1, Padding::Body, true, 413},
      {"/other", kMax + 1, Padding::Header, true, 413},   {"/tavi", 4 * kMax, Padding::Body, false, 413},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.path) + " " + std::to_string(c.size) + (c.trickled ? " trickled" : "");
    log.clear();
    const std::unique_ptr<QTcpSocket> socket = connectToEndpoint();
    ASSERT_TRUE(socket);
    const QByteArray text = requestOfSize(c.path, c.size, c.padding);
    ASSERT_EQ(text.size(), c.size);
    if (c.trickled) {
      for (qsizetype at = 0; at < text.size() && socket->state() == QAbstractSocket::ConnectedState; at += 4096) {
        socket->write(text.mid(at, 4096));
        QTest::qWait(1);
      }
    } else {
      socket->write(text);
    }
    const Reply reply = readReply(*socket);
    EXPECT_EQ(reply.status, c.status) << name;
    if (c.status != 413) continue;
    EXPECT_TRUE(log.contains(QStringLiteral("_ERR: HTTP: a request of more than 65536 bytes refused"))) << name;
    EXPECT_TRUE(closedByServer(*socket)) << name;
  }

  // The bound is each request's: one connection carries two requests that
  // together exceed it.
  const std::unique_ptr<QTcpSocket> socket = connectToEndpoint();
  ASSERT_TRUE(socket);
  for (int i = 0; i < 2; ++i) {
    socket->write(requestOfSize("/tavi", kMax * 2 / 3, Padding::Body));
    EXPECT_EQ(readReply(*socket).status, 200) << i;
  }
}

// Requests sent in one write are each held to the bound on their own, and
// each is answered, however the socket's buffer cuts them.
TEST_F(HttpLimitsTest, RequestsThatArriveTogetherAreEachHeldToTheBound) {
  HTTP::Init(0);
  constexpr qint64 kMax = HTTP::kMaxRequestBytes;
  const QByteArray small = requestOfSize("/tavi", 948, Padding::Header);
  // Sixty-four of these fill the socket's buffer to its last byte.
  const QByteArray fitting = requestOfSize("/tavi", 1024, Padding::Header);
  const struct {
    const char* name;
    QByteArray sent;
    std::vector<int> statuses;
  } cases[] = {
      {"80 requests of 948 bytes", small.repeated(80), std::vector<int>(80, 200)},
      {"100 requests of 1,024 bytes", fitting.repeated(100), std::vector<int>(100, 200)},
      {"a small request and one of 64 KiB", small + requestOfSize("/tavi", kMax, Padding::Body), {200, 200}},
      {"a small request and one of 64 KiB + 1", small + requestOfSize("/tavi", kMax + 1, Padding::Body), {200, 413}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QTcpSocket> socket = connectToEndpoint();
    ASSERT_TRUE(socket);
    socket->write(c.sent);
    std::vector<int> statuses;
    for (const Reply& reply : readReplies(*socket, int(c.statuses.size()))) statuses.push_back(reply.status);
    EXPECT_EQ(statuses, c.statuses);
    if (c.statuses.back() == 413) {
      EXPECT_TRUE(closedByServer(*socket));
    }
  }
}

// A client of its own thread pipelines small complete requests and never
// reads a reply; when the endpoint closes it, it connects again.
struct UnreadFlood {
  std::atomic<bool> stop{false};
  std::atomic<int> connections{0};
  // A send that could not go on: the endpoint had stopped reading.
  std::atomic<bool> heldBack{false};
};

void floodUnread(sockaddr_in address, UnreadFlood* flood) {
  const QByteArray batch = QByteArray("GET /tavi HTTP/1.1\r\nHost: localhost\r\n\r\n").repeated(100);
  while (!flood->stop) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval timeout{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Small buffers of its own, so that what the system holds for it is
    // soon full and the endpoint's part shows within the test's time.
    const int bufferBytes = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ++flood->connections;
      // Whole requests only: a send cut short goes on where it stopped.
      for (qsizetype at = 0; !flood->stop;) {
        const ssize_t n = ::send(fd, batch.constData() + at, size_t(batch.size() - at), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          flood->heldBack = true;
          continue;
        }
        if (n <= 0) break;
        at = (at + n) % batch.size();
      }
    }
    ::close(fd);
  }
}

TEST_F(HttpLimitsTest, AClientThatDoesNotReadItsRepliesIsHeldBackWhileOthersAreServed) {
  constexpr auto kIdle = 1000ms;
  HTTP::Init(0, kIdle);
  const qint64 before = residentFromNow();
  ASSERT_GT(before, 0);

  UnreadFlood flood;
  std::thread client(floodUnread, endpointAddress(), &flood);
  // Another client is answered at once all along.
  QElapsedTimer clock;
  clock.start();
  int answered = 0;
  while (clock.elapsed() < 4 * kIdle.count()) {
    QElapsedTimer asked;
    asked.start();
    const int status = request("GET", "/tavi").status;
    EXPECT_EQ(status, 200) << "at " << clock.elapsed() << " ms";
    EXPECT_LT(asked.elapsed(), 1000) << "at " << clock.elapsed() << " ms";
    if (status == 200) ++answered;
    QTest::qWait(200);
  }
  flood.stop = true;
  client.join();

  const qint64 peak = statusKiB("VmHWM");
  EXPECT_LT(peak - before, 1024) << before << " KiB before, " << peak << " KiB at the peak";
  EXPECT_GE(answered, 10);
  EXPECT_TRUE(flood.heldBack) << "the endpoint read all that was sent";
  // Held back past the idle time, the connection is closed, again and again.
  EXPECT_GE(flood.connections, 2);
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: HTTP: a connection that does not take its replies closed")));
}

// A client of its own thread posts 400 MiB in a blocking loop, as fast as
// the endpoint takes it, then reads what comes back.
constexpr qint64 kHugeBytes = 400LL << 20;
char hugeChunk[1 << 20];

struct HugePost {
  std::atomic<bool> done{false};
  qint64 sent = 0;
  char reply[256] = {};
};

void postHuge(sockaddr_in address, const char* path, HugePost* post) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // An endpoint that neither reads nor answers does not hold the test.
  const timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    char head[160];
    const int headLength = std::snprintf(head, sizeof head,
                                         "POST %s HTTP/1.1\r\nHost: localhost\r\nContent-Length: %lld\r\n\r\n", path,
                                         static_cast<long long>(kHugeBytes));
    ::send(fd, head, size_t(headLength), MSG_NOSIGNAL);
    while (post->sent < kHugeBytes) {
      const ssize_t n =
          ::send(fd, hugeChunk, size_t(std::min<qint64>(sizeof hugeChunk, kHugeBytes - post->sent)), MSG_NOSIGNAL);
      if (n <= 0) break;
      post->sent += n;
    }
    size_t length = 0;
    for (ssize_t n; length + 1 < sizeof post->reply &&
                    (n = ::recv(fd, post->reply + length, sizeof post->reply - 1 - length, 0)) > 0;)
      length += size_t(n);
  }
  ::close(fd);
  post->done = true;
}

TEST_F(HttpLimitsTest, AHugePostRaisesTheResidentSizeByLessThanAMebibyteAndGets413) {
  HTTP::Init(0);
  std::fill(std::begin(hugeChunk), std::end(hugeChunk), 'a');
  for (const char* path : {"/tavi", "/other"}) {
    // The peak of the resident size counts from here.
    const qint64 before = residentFromNow();
    ASSERT_GT(before, 0);
    HugePost post;
    std::thread client(postHuge, endpointAddress(), path, &post);
    const bool done = QTest::qWaitFor([&] { return post.done.load(); }, 60000);
    client.join();
    ASSERT_TRUE(done) << path;
    const qint64 peak = statusKiB("VmHWM");
    EXPECT_LT(peak - before, 1024) << path << ": " << before << " KiB before, " << peak << " KiB at the peak";
    EXPECT_TRUE(QByteArray(post.reply).startsWith("HTTP/1.1 413 ")) << path << ": " << post.reply;
    EXPECT_LT(post.sent, kHugeBytes) << path << ": the rest was not read";
  }
}

TEST_F(HttpLimitsTest, AFloodOfConnectionsLeavesTheEndpointFreeOnceItEnds) {
  HTTP::Init(0);
  constexpr int kFlood = 1100;
  const int baseline = openFiles();
  // As under the usual limit of 1,024 open files, Framepicker cannot hold a
  // socket for each connection of the flood.
  FileLimit limit;
  if (!limit.set(rlim_t(baseline + kFlood + 64))) GTEST_SKIP() << "the open-file limit cannot be raised enough";
  const sockaddr_in address = endpointAddress();
  std::vector<int> flood;
  for (int i = 0; i < kFlood; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Only sockets that the endpoint holds can leave the flood without files.
    if (fd < 0) break;
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    flood.push_back(fd);
    // The endpoint runs beside the flood, as it would in its own process.
    if (i % 50 == 0) QCoreApplication::processEvents();
  }
  EXPECT_EQ(flood.size(), size_t(kFlood)) << "the endpoint holds a file for each connection";
  QTest::qWait(300);
  for (const int fd : flood) ::close(fd);

  // Every socket it took is let go, and then it rests.
  EXPECT_TRUE(QTest::qWaitFor([&] { return openFiles() == baseline; }, 3000)) << openFiles() << " open, " << baseline
                                                                                 << " before";
  const auto cpuBefore = cpuTime();
  QTest::qWait(500);
  EXPECT_LT(cpuTime() - cpuBefore, 100ms);
  // A request is answered at once.
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(request("GET", "/tavi").status, 200);
  EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(HttpLimitsTest, AConnectionThatCouldNotBeAcceptedIsTakenLater) {
  HTTP::Init(0);
  const sockaddr_in address = endpointAddress();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // The system completes the connection while the endpoint has not run yet.
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const QByteArray text = requestText("GET", "/tavi");
  ASSERT_EQ(::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL), text.size());
  {
    // No file can be opened: accepting the connection fails.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    FileLimit limit;
    ASSERT_TRUE(limit.set(rlim_t(lowestFree)));
    QTest::qWait(300);
  }
  EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const QString& line) {
    return line.startsWith(QStringLiteral("_ERR: HTTP: cannot accept a connection: "));
  })) << log.lines.join(QLatin1Char('\n')).toStdString();
  QByteArray reply;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) reply.append(buffer, n);
        return reply.contains("\r\n\r\n");
      },
      3000));
  EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 ")) << reply.toStdString();
  ::close(fd);
}

}  // namespace
