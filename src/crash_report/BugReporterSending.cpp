// The report's text, the decision between sending and saving, the form post
// and the saved file.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "BugReporter.h"
#include "BugReporterConfiguration.h"
#include "ReportFile.h"
#include "platform/Dialogs.h"
#include "platform/HostLookup.h"
#include "platform/HttpsTransfer.h"

namespace {
// Every line ending of a report is this one.
constexpr QChar kLineEnd = QLatin1Char('\n');
// At least this many of the test hosts must resolve before a report is sent.
constexpr int kReachableHostsNeeded = 3;

// The lines of a text whose line endings may be CR, LF or CR LF in any mix;
// an empty text has none.
QStringList linesOf(QString text) {
  if (text.isEmpty()) return {};
  text.replace(QStringLiteral("\r\n"), QString(kLineEnd));
  text.replace(QLatin1Char('\r'), kLineEnd);
  return text.split(kLineEnd);
}

QStringList fromSetting(const char* variable, const QString& builtIn) {
  const QString value = qEnvironmentVariable(variable);
  QStringList items;
  for (const QString& item : (value.isEmpty() ? builtIn : value).split(QLatin1Char(',')))
    if (!item.trimmed().isEmpty()) items << item.trimmed();
  return items;
}
}  // namespace

QString BugReporter::ReportURL() {
  const QString url = qEnvironmentVariable("KORVEL_REPORT_URL");
  return url.isEmpty() ? QStringLiteral(KORVEL_REPORT_URL) : url;
}

QStringList BugReporter::ReachabilityHosts() {
  return fromSetting("KORVEL_REACHABILITY_HOSTS", QStringLiteral(KORVEL_REACHABILITY_HOSTS));
}

QString BugReporter::GetExceptionName(const ReportedException& error) { return error.className; }

QStringList BugReporter::MakeReport() const {
  QStringList report{
      QStringLiteral("Reason: ") + Reason->text(),
      QStringLiteral("Name: ") + iName->text(),
      QStringLiteral("Company: ") + iCompany->text(),
      QStringLiteral("Email: ") + iEmail->text(),
      QStringLiteral("Computer: ") + iComputer->text(),
      QStringLiteral("Product: ") + iProduct->text(),
      QStringLiteral("Classification: ") + iClassification->currentText(),
      QString(),
      QStringLiteral("Description:"),
  };
  report << linesOf(iDescription->toPlainText());
  report << QString() << QStringLiteral("Steps:") << linesOf(iSteps->toPlainText());
  report << QString() << QStringLiteral("Comment:") << linesOf(iComment->toPlainText());
  report << QString() << QStringLiteral("Details:") << linesOf(iDetails);
  report << QString();
  return report;
}

void BugReporter::CheckSending() {
  int resolved = 0;
  // Every host is asked, whatever the earlier ones answered.
  for (const QString& host : ReachabilityHosts())
    if (!HostLookup::addressOf(host).isEmpty()) ++resolved;
  if (resolved >= kReachableHostsNeeded) {
    HaveInternet = true;
    SendButton->setText(BugReporterConfiguration::kSend());
  } else {
    SendButton->setText(BugReporterConfiguration::kSave());
  }
}

void BugReporter::DoSend() {
  const QString text = MakeReport().join(kLineEnd);
  sock->postForm(ReportURL(), {{QStringLiteral("text"), text}, {QStringLiteral("reason"), ReasonText}});
}

void BugReporter::sock_Connected() { Status->setText(QStringLiteral("Connected")); }

void BugReporter::sock_PageReceived(const QString&, qint64 httpStatus, const QByteArray&,
                                    const QByteArray& content) {
  Status->setText(QStringLiteral("Page Received: ") + QString::number(httpStatus));
  log(Status->text());
  if (content.left(2).toUpper() == "OK") done(QDialog::Accepted);
}

void BugReporter::sock_Error(qint64 code) {
  if (code == kErrorLostConnection) return;
  if (code == kErrorNameResolution) {
    HaveInternet = false;
    Dialogs::message(BugReporterConfiguration::kInternetTrouble(), QString(), Dialogs::Icon::Caution);
    DoSave();
    return;
  }
  Status->setText(QStringLiteral("Error: ") + QString::number(code));
}

void BugReporter::DoSave() {
  const QString path =
      Dialogs::instance().saveFile(QString(), QStringLiteral("Report.txt"), {QStringLiteral("Text (*.txt)")});
  if (path.isEmpty()) return;
  QByteArray bytes;
  for (const QString& line : MakeReport()) bytes += line.toUtf8() + QString(kLineEnd).toUtf8();
  QString error;
  // Any failure, of creating or of writing, leaves the old file as it was and
  // the window open, so the user can try another place.
  if (!ReportFile::write(path, bytes, &error)) {
    log(QStringLiteral("BugReporter.DoSave(): cannot write %1: %2").arg(path, error));
    Dialogs::message(BugReporterConfiguration::kFailedToCreateTextFile(), QString(), Dialogs::Icon::Caution);
    return;
  }
  Dialogs::message(BugReporterConfiguration::kFileSaved().replace(QLatin1Char('%'), QString()));
  done(QDialog::Accepted);
}
