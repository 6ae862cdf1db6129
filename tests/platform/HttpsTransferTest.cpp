/*
 * Posts forms with HttpsTransfer to a local HTTPS server and watches its connected, replied and
 * failed signals. A post returns at once and its outcome comes through the event loop, so each
 * test attaches its signal spies before posting and then waits. The server is a fixture member,
 * made anew for each test, so its request list starts empty.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/HttpsTransfer.h"
#include "support/TestHttpsServer.h"

namespace {

class HttpsTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    server.setReply("/report/korvel-control.php", {200, "OK", "text/plain", {}});
    qputenv("KORVEL_CA_FILE", server.caFile().toLocal8Bit());
  }
  void TearDown() override { qunsetenv("KORVEL_CA_FILE"); }
  TestHttpsServer server;
};

TEST_F(HttpsTransferTest, PostsTheFormAndTellsOfTheConnectionAndTheReply) {
  HttpsTransfer transfer;
  QSignalSpy connected(&transfer, &HttpsTransfer::connected);
  QSignalSpy replied(&transfer, &HttpsTransfer::replied);
  QSignalSpy failed(&transfer, &HttpsTransfer::failed);
  const QString url = server.url("/report/korvel-control.php");
  transfer.postForm(url, {{"text", "a b\nc&d=e"}, {"reason", "Signal 15 on Linux"}});
  EXPECT_TRUE(transfer.isRunning());
  // If no reply comes, the third argument of failed, when there is one, is printed as the reason.
  ASSERT_TRUE(replied.wait(20000)) << (failed.isEmpty() ? "" : failed[0][2].toString().toStdString());
  EXPECT_EQ(connected.size(), 1);
  EXPECT_EQ(replied[0][0].toString(), url);
  EXPECT_EQ(replied[0][1].toInt(), 200);
  EXPECT_TRUE(replied[0][2].toByteArray().startsWith("HTTP/1.1 200"));
  EXPECT_EQ(replied[0][3].toByteArray(), "OK");
  EXPECT_FALSE(transfer.isRunning());
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].method, "POST");
  EXPECT_TRUE(server.requests[0].headers.contains("Content-Type: application/x-www-form-urlencoded"));
  // Percent encoding keeps the fields apart: in "a b\nc&d=e" the & becomes %26 and the = becomes
  // %3D, so only the separators between fields stay bare.
  EXPECT_EQ(server.requests[0].body, "text=a%20b%0Ac%26d%3De&reason=Signal%2015%20on%20Linux");
}

TEST_F(HttpsTransferTest, AHostWhoseNameDoesNotResolveIsToldApartFromOtherFailures) {
  struct Case {
    QString url;
    bool trusted;
    HttpsTransfer::Failure failure;
  };
  // The .invalid domain is reserved and never resolves. The second host is reached, but its
  // certificate authority is not trusted, which counts as Other.
  for (const Case& c : {Case{"https://report.invalid/report/korvel-control.php", true,
                             HttpsTransfer::Failure::HostNotFound},
                        Case{server.url("/report/korvel-control.php"), false, HttpsTransfer::Failure::Other}}) {
    // The variable stays unset for the rest of the loop, so the untrusted case comes last.
    if (!c.trusted) qunsetenv("KORVEL_CA_FILE");
    HttpsTransfer transfer;
    QSignalSpy failed(&transfer, &HttpsTransfer::failed);
    transfer.postForm(c.url, {{"text", "secret"}});
    ASSERT_TRUE(failed.wait(20000)) << c.url.toStdString();
    EXPECT_EQ(failed[0][0].value<HttpsTransfer::Failure>(), c.failure) << c.url.toStdString();
  }
  // The form must not reach a server whose certificate was refused.
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(HttpsTransferTest, AnAbandonedPostIsNeverHeardOfAgain) {
  auto transfer = std::make_unique<HttpsTransfer>();
  transfer->postForm(server.url("/report/korvel-control.php"), {{"text", "t"}});
  // Destroys the object while its post is still under way.
  transfer.reset();
  HttpsTransfer next;
  QSignalSpy replied(&next, &HttpsTransfer::replied);
  next.postForm(server.url("/report/korvel-control.php"), {{"text", "u"}});
  // An aborted transfer can be used again at once, and only the post after the abort may be
  // reported.
  next.abort();
  next.postForm(server.url("/report/korvel-control.php"), {{"text", "v"}});
  ASSERT_TRUE(replied.wait(20000));
  EXPECT_EQ(replied.size(), 1);
}

}  // namespace
