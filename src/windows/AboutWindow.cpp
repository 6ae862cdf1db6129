/*
 * Builds a fixed-size, untitled window with the icon, name, version and legal notice at fixed
 * places. The constructor creates the labels first and runs Event_Open last, since that writes
 * into the version label. Closing hides the window and clears the application's pointer to it.
 */
#include "AboutWindow.h"

#include <QLabel>
#include <QPainter>

#include "app/App.h"
#include "app/AppImages.h"

namespace {

constexpr int kNoticePixels = 11;
constexpr int kNamePixels = 24;

const QString kLegalNotice =
    QStringLiteral("Copyright \u00A9 Ostrand Broadcast. All rights reserved.\n"
                   "Korvel is a trademark of Ostrand Broadcast.");

QFont helvetica(int pixels, bool bold) {
  QFont font(QStringLiteral("Helvetica"));
  font.setPixelSize(pixels);
  // Where Helvetica is not installed, the hint steers the substitute towards another sans-serif
  // face.
  font.setStyleHint(QFont::SansSerif);
  font.setBold(bold);
  return font;
}

QLabel* centredLabel(QWidget* parent, const QString& text, QRect at) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(at);
  label->setAlignment(Qt::AlignCenter);
  QPalette palette = label->palette();
  // Fixed black, so the text does not follow the system palette's colour.
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  return label;
}

// The application icon at its own size, drawn from the canvas origin.
class IconCanvas : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { KVIcon_Paint(); }

 private:
  void KVIcon_Paint() {
    QPainter g(this);
    g.drawPixmap(0, 0, AppImages::Get(QStringLiteral("AppIcon128pt")));
  }
};

}  // namespace

AboutWindow::AboutWindow()
    : SecondaryWindow(Lifetime::ClosedForGood, Listing::NotListed, nullptr,
                      Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setWindowTitle(QString());
  setFixedSize(kWidth, kHeight);

  StaticText1 = centredLabel(this, kLegalNotice, {0, 224, 300, 32});
  StaticText1->setWordWrap(true);
  StaticText1->setFont(helvetica(kNoticePixels, false));

  KVIcon = new IconCanvas(this);
  // Centred over the 300-wide labels: (300 - 128) / 2 = 86.
  KVIcon->setGeometry(86, 21, 128, 128);
  KVIcon->setEnabled(false);
  KVIcon->setFocusPolicy(Qt::NoFocus);
  KVIcon->setAttribute(Qt::WA_TranslucentBackground);

  AppNameStatic = centredLabel(this, QStringLiteral("Korvel\u2122 Control"), {0, 158, 300, 36});
  AppNameStatic->setWordWrap(true);
  // Starts from the label's own font, so the name keeps the default family and changes only size
  // and weight.
  QFont nameFont = AppNameStatic->font();
  nameFont.setPixelSize(kNamePixels);
  nameFont.setBold(true);
  AppNameStatic->setFont(nameFont);

  // This text is a placeholder that Event_Open replaces before the constructor returns.
  VersionString = centredLabel(this, QStringLiteral("VersionString"), {20, 197, 260, 24});
  VersionString->setFont(helvetica(kNoticePixels, true));

  AddMenuHandler(QStringLiteral("CloseWindow"), [this] { return _CloseWindow_Action(); });
  CentreOnMainScreen();
  Event_Open();
}

QString AboutWindow::VersionText(const QString& shortVersion, qint64 nonReleaseVersion, qint64 stageCode) {
  QString text = QStringLiteral("Version ") + shortVersion + QStringLiteral(" (v") +
                 QString::number(nonReleaseVersion) + QStringLiteral(")");
  // With "2.1", 57 and a stage below kFinalStage the result is "Version 2.1 (v57) Beta"; from
  // kFinalStage upwards the suffix is left off.
  if (stageCode < App::kFinalStage) text += QStringLiteral(" Beta");
  return text;
}

void AboutWindow::Event_Open() {
  VersionString->setText(VersionText(App::ShortVersion, App::NonReleaseVersion, App::StageCode));
}

bool AboutWindow::_CloseWindow_Action() {
  close();
  return true;
}

void AboutWindow::Event_Close() {
  hide();
  // Cleared only if it still points here, so closing this window cannot drop the pointer to
  // another one.
  if (App* app = theApp(); app && app->aboutWin == this) app->aboutWin = nullptr;
}
