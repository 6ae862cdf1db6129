/*
 * Runs CurlTransfer against a local HTTPS server and checks results, cancelling, size limits and
 * the trace. Transfers end asynchronously: start() returns at once, and the finished handler is
 * called while QTest::qWaitFor() runs the event loop. The server is shared by the suite, while its
 * replies, request list and the certificate authority variable are set again before each test.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "platform/CurlTransfer.h"
#include "platform/CurlMulti.h"
#include "support/TestHttpsServer.h"

namespace {

class CurlTransferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new TestHttpsServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    qputenv("KORVEL_CA_FILE", server->caFile().toLocal8Bit());
    server->requested.clear();
    // A reply is status, body, content type and redirect target. The redirect leads to the same
    // path over plain http.
    server->setReply("/file", {200, "twelve bytes"});
    server->setReply("/to-http", {302, "", "text/plain", server->url("/file").replace("https:", "http:").toLatin1()});
    server->setReply("/missing", {404, QByteArray(100, 'x'), "text/html"});
  }
  void TearDown() override { qunsetenv("KORVEL_CA_FILE"); }

  // Runs the transfer to its end; the result, or none when it never ended.
  static std::optional<int> run(const std::shared_ptr<CurlTransfer>& transfer) {
    // Stays empty until the handler runs, so a timeout differs from each curl result, CURLE_OK (0)
    // included.
    std::optional<int> result;
    transfer->setFinishedHandler([&result](CurlTransfer&, int r) { result = r; });
    transfer->start();
    // A transfer that never ends shows as no result.
    static_cast<void>(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    return result;
  }

  static TestHttpsServer* server;
};
TestHttpsServer* CurlTransferTest::server = nullptr;

struct TransferCase {
  const char* name;
  QString url;
  bool trustTestAuthority;
  int result;
  long response;
  QStringList requested;
};

// An HTTP error status is still a finished transfer, hence CURLE_OK with 404. A refused
// certificate or scheme ends before a request is sent, so response is 0 and the server has seen
// nothing.
TEST_F(CurlTransferTest, FetchesOnlyHttpsFromAVerifiedServer) {
  const QString httpFile = server->url("/file").replace("https:", "http:");
  const TransferCase cases[] = {
      {"trusted", server->url("/file"), true, CURLE_OK, 200, {"/file"}},
      {"error status", server->url("/missing"), true, CURLE_OK, 404, {"/missing"}},
      {"authority not trusted", server->url("/file"), false, CURLE_PEER_FAILED_VERIFICATION, 0, {}},
      {"http address", httpFile, true, CURLE_UNSUPPORTED_PROTOCOL, 0, {}},
      {"redirect to http", server->url("/to-http"), true, CURLE_UNSUPPORTED_PROTOCOL, 302, {"/to-http"}},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    server->requested.clear();
    // Has to come before the transfer is made and run; the end of the loop sets the variable again
    // for the next case.
    if (!c.trustTestAuthority) qunsetenv("KORVEL_CA_FILE");
    auto transfer = CurlTransfer::create(c.url);
    // Without this curl would stop at the 302 and report success, and the redirect to http would
    // never be tried. Refused, it keeps 302 as its last response code.
    curl_easy_setopt(transfer->handle(), CURLOPT_FOLLOWLOCATION, 1L);
    EXPECT_EQ(run(transfer), c.result);
    EXPECT_EQ(transfer->responseCode(), c.response);
    EXPECT_EQ(server->requested, c.requested);
    if (c.result == CURLE_OK && c.response == 200) {
      EXPECT_EQ(transfer->body(), "twelve bytes");
    }
    qputenv("KORVEL_CA_FILE", server->caFile().toLocal8Bit());
  }
}

TEST_F(CurlTransferTest, CancelEndsTheTransferLaterWithResult42) {
  auto transfer = CurlTransfer::create(server->url("/file"));
  std::optional<int> result;
  transfer->setFinishedHandler([&result](CurlTransfer&, int r) { result = r; });
  transfer->start();
  // The cancel comes before the event loop has run, so the end can only be reported in the wait
  // below.
  transfer->cancel();
  EXPECT_FALSE(result.has_value());  // never inside cancel()
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
  EXPECT_EQ(*result, CurlTransfer::kResultAbortedByCallback);
  EXPECT_FALSE(transfer->isRunning());
  // A cancelled transfer must also leave the shared CurlMulti, or it would go on being counted as
  // running.
  EXPECT_EQ(CurlMulti::instance().runningTransfers(), 0);
}

TEST_F(CurlTransferTest, ABodyOverItsLimitEndsTheTransferButAnErrorPageIsOnlyCut) {
  auto file = CurlTransfer::create(server->url("/file"));
  // The file's 12 bytes pass the limit of 5, so writing fails and the transfer with it. The 404
  // page has 100 bytes, yet its transfer ends well and is not marked as over the limit.
  file->setBodyLimit(5);
  EXPECT_EQ(run(file), CURLE_WRITE_ERROR);
  EXPECT_TRUE(file->bodyOverLimit());

  auto missing = CurlTransfer::create(server->url("/missing"));
  missing->setBodyLimit(5);
  EXPECT_EQ(run(missing), CURLE_OK);
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_FALSE(missing->bodyOverLimit());
}

TEST_F(CurlTransferTest, TheTraceHidesAuthorisation) {
  auto transfer = CurlTransfer::create(server->url("/file"));
  curl_easy_setopt(transfer->handle(), CURLOPT_VERBOSE, 1L);
  curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer topsecret");
  // Curl keeps the pointer and does not copy the list, so it may be freed only after the run.
  curl_easy_setopt(transfer->handle(), CURLOPT_HTTPHEADER, headers);
  EXPECT_EQ(run(transfer), CURLE_OK);
  curl_slist_free_all(headers);
  const QByteArray trace = transfer->trace();
  // Trace lines end in a bare line feed, though HTTP sends a carriage return too. The header's
  // name stays visible and only its value is replaced.
  EXPECT_TRUE(trace.contains("> GET /file HTTP/1.1\n")) << trace.constData();
  EXPECT_TRUE(trace.contains("< HTTP/1.1 200 OK\n")) << trace.constData();
  EXPECT_TRUE(trace.contains("> Authorization: [hidden]\n")) << trace.constData();
  EXPECT_FALSE(trace.contains("topsecret"));
}

}  // namespace
