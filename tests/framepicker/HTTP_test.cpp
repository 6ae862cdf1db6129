/*
 * Drives the web endpoint over real HTTP requests while a peer reads the selection frames it
 * causes. A request must pass the Host and path checks; its variables are then decoded, the edges
 * it gives are stored in the app object, and one frame with all four edges and the aspect goes to
 * the peer. The tests compare the reply, the stored edges and the frame. The last two tests do
 * without the fixture: one probes the listening address, the other decodes variables directly.
 */
#include <gtest/gtest.h>

#include <QNetworkInterface>
#include <QTcpSocket>
#include <limits>

#include "HttpClient.h"
#include "KorvelPeer.h"
#include "core/IpcFrame.h"
#include "core/MemoryBlockOperations.h"
#include "framepicker/HTTP.h"
#include "framepicker/HttpVariables.h"
#include "platform/Screens.h"
#include "support/LogCapture.h"

namespace {
using HttpClient::Reply;
using HttpClient::request;

// Builds the complete expected body, so a change to the page's markup fails the tests too. The
// order is top, bottom, left, right, unlike the frame sent to the peer.
QByteArray page(qint64 top, qint64 bottom, qint64 left, qint64 right) {
  return "<html><head><title>Tavi Control</title></head><body><ul><li>Top: " + QByteArray::number(top) +
         "</li><li>Bottom: " + QByteArray::number(bottom) + "</li><li>Left: " + QByteArray::number(left) +
         "</li><li>Right: " + QByteArray::number(right) + "</li></ul></body></html>";
}

class HTTPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.start());
    // Port 0 lets the system pick a free port, so the tests do not clash with a running program;
    // serverPort then has to be nonzero.
    HTTP::Init(0);
    ASSERT_NE(HTTP::serverPort(), 0);
  }
  void TearDown() override {
    HTTP::Stop();
    // The fake screens are set globally and would otherwise reach the tests that run later.
    Screens::setFake(std::nullopt);
  }
  // The selection frame Framepicker sent, or nothing within the time.
  QByteArray selection(int timeoutMs = 5000) { return peer.read(14, timeoutMs); }

  // Tests preset edges, aspect and output screen directly here and read the stored edges back
  // after a request.
  App* app = theApp();
  FramepickerState state;
  KorvelPeer peer;
  LogCapture log;
};

TEST_F(HTTPTest, ARequestStoresTheEdgesAnswersThePageAndSendsTheSelection) {
  app->aspect = 2;
  const Reply reply = request("GET", "/tavi?top=50&bottom=1029&left=100&right=1819");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, page(50, 1029, 100, 1819));
  // From the fifth byte on come left, right, top and bottom, high byte first: 0064 is 100, 071B is
  // 1819, 0032 is 50 and 0405 is 1029. The aspect 02 follows, and the last byte brings the sum of
  // all 14 to 256.
  EXPECT_EQ(selection().toHex(' '), hexBytes("0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D").toHex(' '));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Web Selection - Top: 50 Bot: 1029 Left: 100 Right: 1819")));
}

TEST_F(HTTPTest, WithoutVariablesThePageListsTheCurrentEdgesAndNothingIsSent) {
  app->cropTop = -5;
  // An empty value counts as not given, so it neither stores 0 nor triggers a frame.
  for (const char* target : {"/tavi", "/tavi?top=&bottom=&left=&right=", "/tavi?other=3"}) {
    const Reply reply = request("GET", target);
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_EQ(reply.body, page(-5, 0, 0, 0)) << target;
  }
  EXPECT_TRUE(selection(300).isEmpty());
  for (const QString& line : log.lines) EXPECT_FALSE(line.contains(QStringLiteral("Web Selection")));
}

TEST_F(HTTPTest, ValuesAreReadAsTheirLeadingWholeNumber) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  struct Case {
    const char* value;
    qint64 stored;
  };
  // Fractions are cut toward zero, so -3.7 gives -3, and an exponent counts, so 1e3 gives 1000. A
  // plain + decodes to a space, which is skipped; %2B is a real plus sign. Text without a leading
  // number gives 0.
  const Case cases[] = {
      {"12.9", 12}, {"-3.7", -3}, {"abc", 0}, {"%2B7", 7}, {"+8", 8}, {"1e3", 1000}, {"2.5e1", 25},
      {"12abc", 12}, {"10,20", 10}, {"%20%2012", 12}, {"-0.5", 0}, {"1e-3", 0},
      // Beyond the 64-bit range: the nearest 64-bit value.
      {"9223372036854775807", kMax}, {"9223372036854775808", kMax}, {"99999999999999999999999", kMax},
      {"-9223372036854775808", kMin}, {"-99999999999999999999999", kMin}, {"1e99999999999", kMax},
  };
  for (const Case& c : cases) {
    const Reply reply = request("GET", QByteArray("/tavi?top=") + c.value);
    EXPECT_EQ(reply.status, 200) << c.value;
    EXPECT_EQ(app->cropTop, c.stored) << c.value;
    // The selection carries the low 16 bits of the stored value.
    const QByteArray frame = selection();
    // Bytes 8 and 9 hold the top edge: kMax shows up as FFFF and kMin as 0000.
    EXPECT_EQ(frame.mid(8, 2), MemoryBlockOperations::GetShortAsMemoryBlock(c.stored)) << c.value;
  }
}

TEST_F(HTTPTest, LeftAndRightAreDistancesFromTheOutputScreensLeftEdge) {
  struct Case {
    int screenLeft;
    const char* left;
    qint64 stored;
  };
  // The absolute difference is stored, so 2020 and 1820 both lie 100 from a screen starting at
  // 1920, and -40 becomes 40 on a screen starting at 0.
  const Case cases[] = {{1920, "2020", 100}, {1920, "1820", 100}, {-1920, "-1820", 100}, {0, "-40", 40}};
  for (const Case& c : cases) {
    Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
                                              {QRect(c.screenLeft, 0, 1920, 1080), QRect(c.screenLeft, 0, 1920, 1080)}});
    app->outputScreen = 1;
    request("GET", QByteArray("/tavi?left=") + c.left + "&right=" + c.left);
    EXPECT_EQ(app->cropLeft, c.stored) << c.left;
    EXPECT_EQ(app->cropRight, c.stored) << c.left;
    // Takes this request's frame from the peer before the next request sends another.
    selection();
  }
  // An output screen that is gone: the main screen's edge, and the program runs on.
  app->outputScreen = 7;
  // The screens of the last case are still set, so the main screen starts at 0 and 100 is stored
  // unchanged.
  EXPECT_EQ(request("GET", "/tavi?left=100").status, 200);
  EXPECT_EQ(app->cropLeft, 100);
}

TEST_F(HTTPTest, OnlyTheGivenEdgeChangesAndAllFourAreSent) {
  app->cropTop = 1;
  app->cropBottom = 2;
  app->cropRight = 4;
  app->aspect = 0;
  // The preset edges must come through untouched: the frame holds left 012C, which is 300, then
  // right 4, top 1, bottom 2 and aspect 0.
  request("GET", "/tavi?left=300");
  EXPECT_EQ(selection().toHex(' '),
            IpcFrame::KindFrame(IpcFrame::kSelection, QByteArray::fromHex("012C00040001000200")).toHex(' '));
}

TEST_F(HTTPTest, APostGivesVariablesFromQueryAndBody) {
  const Reply reply = request("POST", "/tavi?bottom=20", "localhost", "top=10");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(app->cropBottom, 20);
  EXPECT_EQ(app->cropTop, 10);
}

TEST_F(HTTPTest, MalformedQueriesDecodeAndNeverStopTheProgram) {
  struct Case {
    const char* target;
    qint64 top;
  };
  // A broken escape stays as text and so reads as 0, and top==3 has the value =3, also 0. Repeated
  // names join to 10,20, of which the leading number 10 counts. Names are decoded too, so t%6Fp is
  // top.
  const Case cases[] = {
      {"/tavi?top=%zz", 0},     {"/tavi?top=%4", 0},         {"/tavi?top=%", 0},
      {"/tavi?&&=&top=5&=", 5}, {"/tavi?top=%31%32", 12},    {"/tavi?top==3", 0},
      {"/tavi?top=10&top=20", 10}, {"/tavi?t%6Fp=6", 6},     {"/tavi?top=+7", 7},
  };
  for (const Case& c : cases) {
    // Starting from -1 tells a stored 0 from an edge that was never written.
    app->cropTop = -1;
    const Reply reply = request("GET", c.target);
    EXPECT_EQ(reply.status, 200) << c.target;
    EXPECT_EQ(app->cropTop, c.top) << c.target;
    selection();
  }
}

TEST_F(HTTPTest, AHostOtherThanALoopbackNameIsForbidden) {
  // The refusals run before the accepted hosts because the check below relies on cropTop not yet
  // being 77. An IPv4 loopback address needs all four parts, so 127.1 is refused, and ::1 needs
  // its brackets.
  for (const char* host : {"evil.example", "evil.example:5201", "127.0.0.1.evil.example", "10.0.0.1", "127.1",
                           "localhost.evil.example", "[::2]:5201",
                           // A port is digits only, and a name has one.
                           "localhost:evil.example", "127.0.0.1:80x", "[::1]:80x", "localhost:5201:5201",
                           "localhost:+80", "localhost:-1", "localhost: 80", "localhost:0x50", "[::1]x", "[::1]:[::1]",
                           "::1", "localhost:80@evil.example"}) {
    const Reply reply = request("GET", "/tavi?top=77", host);
    EXPECT_EQ(reply.status, 403) << host;
    EXPECT_NE(app->cropTop, 77) << host;
  }
  // The header's name in any letter case.
  EXPECT_EQ(request("GET", "/tavi?top=77", "evil.example", QByteArray(), "HOST").status, 403);
  EXPECT_EQ(request("GET", "/tavi?top=77", "evil.example", QByteArray(), "host").status, 403);
  EXPECT_TRUE(selection(300).isEmpty());
  // The whole 127 range passes, as does localhost in any letter case. The port only has to be
  // digits or empty and is not compared with the listening port, so localhost:0 passes.
  for (const char* host : {"127.0.0.1", "127.0.0.1:5201", "localhost:5201", "LOCALHOST", "[::1]:5201", "127.3.2.1",
                           // An empty port, as a URL may have it.
                           "localhost:", "127.0.0.1:", "[::1]:", "[::1]", "localhost:0"}) {
    EXPECT_EQ(request("GET", "/tavi?top=77", host).status, 200) << host;
    selection();
  }
}

TEST_F(HTTPTest, RepliesDeclareNoContentType) {
  struct Case {
    const char* target;
    const char* host;
    int status;
  };
  const Case cases[] = {{"/tavi?top=1", "localhost", 200}, {"/tavi", "evil.example", 403}, {"/other", "localhost", 404}};
  for (const Case& c : cases) {
    const Reply reply = request("GET", c.target, c.host);
    EXPECT_EQ(reply.status, c.status) << c.target;
    // Lower-casing the head keeps the check independent of how the header names are written.
    EXPECT_FALSE(reply.head.toLower().contains("content-type")) << reply.head.toStdString();
    EXPECT_TRUE(reply.head.toLower().contains("content-length:")) << reply.head.toStdString();
  }
}

TEST_F(HTTPTest, AnotherPathIsNotFound) {
  EXPECT_EQ(request("GET", "/other?top=9").status, 404);
  // The path must match as a whole; a longer path beginning with /tavi is not served.
  EXPECT_EQ(request("GET", "/tavi/x?top=9").status, 404);
  EXPECT_NE(app->cropTop, 9);
}

TEST(HTTPListen, TheEndpointListensOnTheLoopbackOnly) {
  HTTP::Init(0);
  ASSERT_NE(HTTP::serverPort(), 0);
  // Another address of this machine does not reach it (when the machine has one).
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    // Only IPv4 addresses outside the loopback are tried, so on a machine without one the loop
    // checks nothing.
    if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
    QTcpSocket socket;
    socket.connectToHost(address, HTTP::serverPort());
    EXPECT_FALSE(socket.waitForConnected(1000)) << address.toString().toStdString();
  }
  HTTP::Stop();
}

TEST(HttpVariables, DecodeAsUrlEncodedForms) {
  // A repeated name joins its values with a comma in order of appearance, so a is "1 2,3". Only
  // the first = separates name from value, and the last argument decides whether the body is read
  // as a form.
  const HttpVariables variables("a=1+2&b=%41%4a%zz&c&d=x=y&a=3&%62%31=ok&e=%", "f=body", true);
  EXPECT_EQ(variables.value(QStringLiteral("a")), QStringLiteral("1 2,3"));
  EXPECT_EQ(variables.value(QStringLiteral("b")), QStringLiteral("AJ%zz"));
  // A name without a value compares equal to a missing one, as Qt treats null and empty strings as
  // equal.
  EXPECT_EQ(variables.value(QStringLiteral("c")), QString());
  EXPECT_EQ(variables.value(QStringLiteral("d")), QStringLiteral("x=y"));
  EXPECT_EQ(variables.value(QStringLiteral("b1")), QStringLiteral("ok"));
  EXPECT_EQ(variables.value(QStringLiteral("e")), QStringLiteral("%"));
  EXPECT_EQ(variables.value(QStringLiteral("f")), QStringLiteral("body"));
  EXPECT_EQ(variables.value(QStringLiteral("missing")), QString());
  EXPECT_EQ(HttpVariables("", "f=body", false).value(QStringLiteral("f")), QString()) << "a GET's body is no form";
}

}  // namespace
