/*
 * Shows an update offer with its release notes, then downloads, checks and opens the installer.
 * Init stores the feed's values and loads the notes; Install hands the download to an
 * UpdateDownload, which passes the finished body to SockPageReceived. That tests the body, writes
 * it to a private folder and has it opened, and the program quits once the opener reports 0.
 * Transfers and the opener can finish after the window has closed, so their handlers test for that
 * before they touch it.
 */
#include "UpdateWindow.h"

#include <stdlib.h>

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBrowser>

#include "UpdateDownload.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "platform/CurlTransfer.h"
#include "platform/Dialogs.h"
#include "platform/InstallerOpener.h"
#include "platform/MsTimer.h"

namespace {

// The window deletes itself after closing; the QPointer then turns null, so Instance never sees a
// dangling pointer.
QPointer<UpdateWindow> g_window;

// A function's static is built on first use, so a handler can be set however early setQuitHandler
// is called.
std::function<void()>& quitHandler() {
  static std::function<void()> handler;
  return handler;
}

// A control's place after the window grew by dx, dy: two opposite anchored
// edges make it stretch, one right or bottom edge makes it move.
QRect placed(const UpdateWindow::Placement& p, int dx, int dy) {
  using enum UpdateWindow::Anchor;
  QRect r = p.base;
  // With dx = 100, web (left 20, width 560) becomes 660 wide, while InstallButton keeps its width
  // and moves from 402 to 502.
  if ((p.anchors & Left) && (p.anchors & Right)) r.setWidth(r.width() + dx);
  else if (p.anchors & Right) r.moveLeft(r.left() + dx);
  // With dy = 50, web grows from 238 to 288 high and the button row moves from 360 to 410; Info1,
  // without a Bottom anchor, stays where it is.
  if ((p.anchors & Top) && (p.anchors & Bottom)) r.setHeight(r.height() + dy);
  else if (p.anchors & Bottom) r.moveTop(r.top() + dy);
  return r;
}

// The release notes are shown as the page gives them, but nothing they name
// (pictures, style sheets, local files) is ever fetched or read.
class ReleaseNotesView : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  // An invalid QVariant tells the text document that the resource has no content.
  QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Unlike QString::arg, replaces just the first occurrence and takes any placeholder, a bare "%"
// included. A text without the placeholder, such as a translation that drops it, comes back
// unchanged.
QString replaceFirst(QString text, const QString& placeholder, const QString& value) {
  const qsizetype at = text.indexOf(placeholder);
  if (at >= 0) text.replace(at, placeholder.size(), value);
  return text;
}

// Scales in proportion to the font given: 13 points become 11.
QFont smallSystemFont(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
  return font;
}

}  // namespace

// Callers don't own the result and should ask again rather than keep it, since closing the window
// leads to its deletion.
UpdateWindow* UpdateWindow::Instance() {
  // A closed window is only waiting for its deletion; a new offer gets a new one.
  if (!g_window || g_window->isClosed()) g_window = new UpdateWindow();
  return g_window;
}

void UpdateWindow::setQuitHandler(std::function<void()> handler) { quitHandler() = std::move(handler); }

UpdateWindow::UpdateWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  // Deletion follows the close event, which is why the asynchronous handlers below hold a QPointer
  // instead of a plain pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("UpdateWindow"));
  setWindowTitle(kUpdateWindowTitle.text());
  resize(kWidth, kHeight);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);

  Info1 = new QLabel(this);
  Info1->setObjectName(QStringLiteral("Info1"));
  Info1->setTextFormat(Qt::PlainText);
  QFont bold = font();
  bold.setBold(true);
  Info1->setFont(bold);

  Info2 = new QLabel(this);
  Info2->setObjectName(QStringLiteral("Info2"));
  // The version shown here comes from the feed; as plain text, any markup in it appears literally.
  Info2->setTextFormat(Qt::PlainText);
  Info2->setWordWrap(true);
  Info2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Info2->setFont(smallSystemFont(font()));

  ReleaseNotesLabel = new QLabel(kReleaseNotesLabel.text(), this);
  ReleaseNotesLabel->setObjectName(QStringLiteral("ReleaseNotesLabel"));
  ReleaseNotesLabel->setTextFormat(Qt::PlainText);
  ReleaseNotesLabel->setFont(smallSystemFont(font()));

  web = new ReleaseNotesView(this);
  web->setObjectName(QStringLiteral("web"));
  // A clicked link neither replaces the notes in the view nor opens a browser.
  web->setOpenLinks(false);

  SkipButton = new QPushButton(kSkipThisVersion.text(), this);
  SkipButton->setObjectName(QStringLiteral("SkipButton"));
  LaterButton = new QPushButton(kRemindMeLater.text(), this);
  LaterButton->setObjectName(QStringLiteral("LaterButton"));
  InstallButton = new QPushButton(kInstallUpdate.text(), this);
  InstallButton->setObjectName(QStringLiteral("InstallButton"));
  InstallButton->setDefault(true);

  // The progress bar and Cancel stand in the buttons' row, hidden until a download.
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->hide();
  CancelButton = new QPushButton(kCancel.text(), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->hide();

  const int buttonRowTop = 360;
  // These rectangles hold for a window of exactly kWidth by kHeight, the size resizeEvent measures
  // from; changing either constant means revising them too. The last two entries overlap the three
  // buttons, so the two groups must not be visible together.
  placements = {
      {Info1, QRect(20, 14, 560, 20), Left | Top | Right},
      {Info2, QRect(20, 46, 560, 30), Left | Top | Right},
      {ReleaseNotesLabel, QRect(20, 82, 263, 16), Left | Top | Right},
      {web, QRect(20, 110, 560, 238), Left | Top | Right | Bottom},
      {SkipButton, QRect(26, buttonRowTop, 202, 20), Right | Bottom},
      {LaterButton, QRect(240, buttonRowTop, 150, 20), Right | Bottom},
      {InstallButton, QRect(402, buttonRowTop, 178, 20), Right | Bottom},
      {bar, QRect(20, buttonRowTop, 398, 20), Left | Right | Bottom},
      {CancelButton, QRect(430, buttonRowTop, 150, 20), Right | Bottom},
  };
  for (const Placement& p : placements) p.control->setGeometry(p.base);

  // Tab goes from the notes to Install, Later, Skip and Cancel; Qt passes over whichever of them
  // are hidden.
  setTabOrder(web, InstallButton);
  setTabOrder(InstallButton, LaterButton);
  setTabOrder(LaterButton, SkipButton);
  setTabOrder(SkipButton, CancelButton);

  connect(InstallButton, &QPushButton::clicked, this, &UpdateWindow::InstallButton_Action);
  connect(LaterButton, &QPushButton::clicked, this, &UpdateWindow::LaterButton_Action);
  connect(SkipButton, &QPushButton::clicked, this, &UpdateWindow::SkipButton_Action);
  connect(CancelButton, &QPushButton::clicked, this, &UpdateWindow::CancelButton_Action);

  EnableCancelButtonTimer = MsTimer::create();
  EnableCancelButtonTimer->setCallback([this] { EnableCancelButtonTimer_Action(); });

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

// Also covers a window destroyed without a close event; after a normal close this only repeats the
// cancels.
UpdateWindow::~UpdateWindow() {
  if (releaseNotesTransfer) releaseNotesTransfer->cancel();
  if (CURLForDownload) CURLForDownload->cancel();
}

// Must run before Install can be pressed: the download reads DownloadURL and DownloadLength, and
// SockPageReceived tests the body against the length and checksum stored here. The title is looked
// up again so that a reused window follows a change of language.
void UpdateWindow::Init(const QString& version, const QString& releaseNotesURL,
                        const QString& downloadURL, qint64 length, const QString& checksum,
                        const QString& appName) {
  setWindowTitle(kUpdateWindowTitle.text());
  DownloadURL = downloadURL;
  DownloadLength = length;
  DownloadCheckSum = checksum;
  Info1->setText(replaceFirst(kNewUpdateAvailable.text(), QStringLiteral("%"), appName));
  QString available = kXIsAvailable.text();
  // The application's name goes in last, so a "%2" or "%3" inside it is not taken for a
  // placeholder.
  available = replaceFirst(available, QStringLiteral("%3"), App::ShortVersion);
  available = replaceFirst(available, QStringLiteral("%2"), version);
  available = replaceFirst(available, QStringLiteral("%1"), appName);
  Info2->setText(available);
  loadReleaseNotes(releaseNotesURL);
  show();
}

// Any earlier load is cancelled and its page cleared first, so a new offer never stands beside old
// notes. A blank address leaves the view empty.
void UpdateWindow::loadReleaseNotes(const QString& address) {
  if (releaseNotesTransfer) releaseNotesTransfer->cancel();
  releaseNotesTransfer.reset();
  web->clear();
  if (address.trimmed().isEmpty()) return;
  // Fetched as the other update transfers are: https only, verified.
  std::shared_ptr<CurlTransfer> transfer = CurlTransfer::create(address.trimmed());
  transfer->setBodyLimit(kMaxReleaseNotesBytes);
  QPointer<UpdateWindow> self(this);
  transfer->setFinishedHandler([self](CurlTransfer& t, int result) {
    if (!self || self->closed) return;
    self->releaseNotesTransfer.reset();
    if (result != CURLE_OK || t.responseCode() != 200) {
      HalvCore::Log(2, QStringLiteral("Release notes not loaded: result %1, response %2")
                           .arg(result).arg(t.responseCode()));
      return;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // further call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() works lazily: storing its result as a QString is what runs it, so hasError() can
    // only be asked afterwards. A page with a lone byte E9, for example, fails as UTF-8 and is
    // read again as Latin-1, giving "é".
    QString page = utf8.decode(t.body());
    if (utf8.hasError()) page = QString::fromLatin1(t.body());
    self->web->setHtml(page);
  });
  // A holder of its own, apart from sock, which is filled when the installer download begins.
  UpdaterEngine::ProxyHolder proxy;
  UpdaterEngine::SetSocketProxy(proxy);
  UpdaterEngine::ApplyProxyHolder(proxy, *transfer);
  UpdaterEngine::CURLConfigure(*transfer);
  UpdaterEngine::CURLRun(transfer);
  releaseNotesTransfer = transfer;
}

void UpdateWindow::InstallButton_Action() {
  InstallButton->hide();
  LaterButton->hide();
  SkipButton->hide();
  bar->show();
  // Cancel appears disabled at first; the timer started below enables it after
  // kEnableCancelAfterMs.
  CancelButton->setEnabled(false);
  CancelButton->show();
  EnableCancelButtonTimer->start(kEnableCancelAfterMs, false);
  // Has to precede CURLStartDownload, as UpdateDownload::start applies sock to the transfer.
  UpdaterEngine::SetSocketProxy(sock);
  CURLStartDownload();
}

// Differs from Skip only in passing an empty version to SetLastUpdateVersion before closing.
void UpdateWindow::LaterButton_Action() {
  UpdaterEngine::SetLastUpdateVersion(QString());
  close();
}

void UpdateWindow::SkipButton_Action() { close(); }
void UpdateWindow::CancelButton_Action() { close(); }
void UpdateWindow::EnableCancelButtonTimer_Action() { CancelButton->setEnabled(true); }

void UpdateWindow::CURLStartDownload() {
  // Must be owned by a shared_ptr before start() runs, because start() calls shared_from_this().
  CURLForDownload = std::make_shared<UpdateDownload>(this);
  CURLForDownload->start();
}

// Called by UpdateDownload after a result of CURLE_OK with status 200. The tests run before
// anything is written, so a body that fails one leaves no file behind; after any failure the
// window stays open and the program keeps running.
void UpdateWindow::SockPageReceived(const QByteArray& content) {
  // The sizes must match exactly. A feed without a length was read as 0, which no non-empty body
  // equals.
  if (content.size() != DownloadLength) {
    HalvCore::Log(2, QStringLiteral("Update download has %1 bytes, the feed gives %2")
                         .arg(content.size())
                         .arg(DownloadLength));
    Dialogs::message(kFailedToDownloadFile.text());
    return;
  }
  // The checksum is optional in the feed; without one the length alone decides. Case is ignored
  // because toHex() gives lower-case digits while a feed may use capitals.
  if (!DownloadCheckSum.isEmpty()) {
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    if (digest.compare(DownloadCheckSum, Qt::CaseInsensitive) != 0) {
      HalvCore::Log(2, QStringLiteral("Update download's MD5 %1 differs from the feed's").arg(digest));
      Dialogs::message(kFailedToDownloadFile2.text());
      return;
    }
  }
  const QString folder = installerFolder();
  const QString installer = folder.isEmpty() ? QString() : FindTempFile(folder);
  // Logged when there is no folder: installer is then empty and the || skips the write that would
  // be given this string.
  QString error = QStringLiteral("no private folder in %1").arg(QDir::tempPath());
  if (installer.isEmpty() || !HalvCore::WriteFileWhole(installer, content, &error)) {
    HalvCore::Log(3, QStringLiteral("Installer not written: %1").arg(error));
    UpdaterEngine::SetLastUpdateVersion(QString());
    Dialogs::message(kFailedToWriteUpdater.text());
    return;
  }
  // Only the opener's end tells whether the desktop could open the file:
  // its start alone says nothing about it.
  QPointer<UpdateWindow> self(this);
  InstallerOpener::Open(installer, [self, installer](int code) {
    // Once the window has closed, the result is only logged and the program does not quit.
    if (!self || self->closed) {
      HalvCore::Log(2, QStringLiteral("Installer %1 handed over with result %2 after the update window closed")
                           .arg(installer)
                           .arg(code));
      return;
    }
    self->InstallerOpened(installer, code);
  });
}

void UpdateWindow::InstallerOpened(const QString& installer, int code) {
  if (code != 0) {
    HalvCore::Log(3, QStringLiteral("Installer %1 not opened: error %2").arg(installer).arg(code));
    Dialogs::message(replaceFirst(kFailedToLaunchUpdater.text(), QStringLiteral("%"), QString::number(code)));
    return;
  }
  quitProgram();
}

// Tries install.exe, then install1.exe, install2.exe and so on; with the first two present it
// returns install2.exe. A second download from the same window thus never overwrites the first
// one's file.
QString UpdateWindow::FindTempFile(const QString& folder) {
  const QDir dir(folder);
  QString candidate = dir.filePath(QStringLiteral("install.exe"));
  for (qint64 n = 1; QFileInfo::exists(candidate); ++n)
    candidate = dir.filePath(QStringLiteral("install%1.exe").arg(n));
  return candidate;
}

// The folder is made once per window and reused. After a failure privateFolder stays empty, so the
// next call tries again.
QString UpdateWindow::installerFolder() {
  if (privateFolder.isEmpty()) {
    // Made by mkdtemp: a new folder only this user can enter, so no one else
    // can put a file where the installer goes or swap it before it opens.
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("korvel-update-XXXXXX")));
    // mkdtemp writes the chosen name over the X's in place, so the buffer must be writable and is
    // decoded only after success.
    if (mkdtemp(pattern.data())) privateFolder = QFile::decodeName(pattern);
  }
  return privateFolder;
}

// A handler set through setQuitHandler replaces the normal quit entirely; without an App, the
// event loop is ended directly.
void UpdateWindow::quitProgram() {
  if (quitHandler()) {
    quitHandler()();
    return;
  }
  if (App* app = theApp()) app->Quit();
  else QCoreApplication::exit(0);
}

void UpdateWindow::Event_Close() {
  // Set before the cancels, so a transfer handler that they trigger finds the window closed and
  // shows no message.
  closed = true;
  if (CURLForDownload) CURLForDownload->cancel();
  if (releaseNotesTransfer) releaseNotesTransfer->cancel();
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
  Event_Close();
  event->accept();
}

// Return and Escape are consumed even when no button applies, for instance Escape while Cancel is
// still disabled.
void UpdateWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (InstallButton->isVisible() && InstallButton->isEnabled()) InstallButton->click();
      return;
    case Qt::Key_Escape:
      // The cancel button of the moment: Remind Me Later in the offer, Cancel
      // (once enabled) during the download.
      if (LaterButton->isVisible()) LaterButton->click();
      else if (CancelButton->isVisible() && CancelButton->isEnabled()) CancelButton->click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void UpdateWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measured from the original size, not the previous one, so repeated resizing adds up no error;
  // both differences are negative in a smaller window.
  const int dx = width() - kWidth;
  const int dy = height() - kHeight;
  for (const Placement& p : placements) p.control->setGeometry(placed(p, dx, dy));
}
