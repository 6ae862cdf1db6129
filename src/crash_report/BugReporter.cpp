/*
 * Builds the crash report dialog, keeps its controls in place as it is resized, and routes clicks
 * to sending, saving or closing. The constructor creates the controls first and fills some of them
 * afterwards. createControls only records a start rectangle and anchors for its controls;
 * placeControls turns these into real geometry, at construction and again on show and resize. Alt
 * and HaveInternet together decide whether the send button sends or saves, and a timer keeps its
 * caption in step. The class-level capture code sets the reason and the classification rows before
 * it runs the dialog.
 */
#include "BugReporter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "BugReporterConfiguration.h"
#include "app/App.h"
#include "platform/Backtrace.h"
#include "platform/HttpsTransfer.h"
#include "platform/InputState.h"
#include "platform/SystemFacts.h"

namespace {
// The rectangles in createControls are drawn for a window of this size and placeControls measures
// growth against it, so changing it means redoing those rectangles.
constexpr int kWidth = 600;
constexpr int kHeight = 420;
constexpr int kLargest = 32000;
constexpr int kCaptionTimerMs = 500;

// One bit per window edge to which a control keeps its distance; kLeft | kRight is 5 and makes the
// width grow with the window.
enum Anchor { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

QLabel* label(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  // Exception class names and device texts are shown as they are, never as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QPlainTextEdit* textArea(QWidget* parent) {
  auto* area = new QPlainTextEdit(parent);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return area;
}

// Works on its own copy of the font, so the caller must set the result on the widget.
QFont bold(QFont font) {
  font.setBold(true);
  return font;
}
}  // namespace

BugReporter::BugReporter() : QDialog(nullptr) {
  setWindowTitle(BugReporterConfiguration::kBugReporterTitle());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setModal(true);
  setSizeGripEnabled(false);
  resize(kWidth, kHeight);
  // The minimum equals the design size, which keeps dw and dh in placeControls at zero or above,
  // so no rectangle shrinks.
  setMinimumSize(kWidth, kHeight);
  setMaximumSize(kLargest, kLargest);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  // Must come before the three Open calls and the timer start, which use control pointers that are
  // null until here.
  createControls();
  iComputer_Open();
  iProduct_Open();
  Tab_Open();
  placeControls();
  Timer1->start();
}

// The controls are deleted by Qt as children of the window; the anchored list only borrows their
// pointers.
BugReporter::~BugReporter() = default;

void BugReporter::createControls() {
  using namespace BugReporterConfiguration;
  // Records where a control belongs without moving it. The position is in window coordinates even
  // for a control on a tab page; placeControls converts it.
  auto add = [this](QWidget* control, int left, int top, int width, int height, int anchors) {
    anchored.push_back({control, QRect(left, top, width, height), bool(anchors & kLeft), bool(anchors & kTop),
                        bool(anchors & kRight), bool(anchors & kBottom)});
  };

  Status = label(this, QString());
  QFont small = Status->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  Status->setFont(small);
  Status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The rectangle ends at y = -12, above the window, and without anchors it never moves, so this
  // label stays out of sight at every window size.
  add(Status, 796, -32, 346, 20, 0);

  // This caption lasts until the first timer tick, when Timer1_Action replaces it with the send or
  // save text.
  SendButton = new QPushButton(QStringLiteral("Send and Quit"), this);
  SendButton->setDefault(true);
  connect(SendButton, &QPushButton::clicked, this, [this] { SendButton_Action(); });
  add(SendButton, 460, 380, 120, 20, kRight | kBottom);

  Timer1 = new QTimer(this);
  Timer1->setInterval(kCaptionTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });

  sock = new HttpsTransfer(this);
  connect(sock, &HttpsTransfer::connected, this, [this] { sock_Connected(); });
  connect(sock, &HttpsTransfer::replied, this,
          [this](const QString& url, int status, const QByteArray& headers, const QByteArray& body) {
            sock_PageReceived(url, status, headers, body);
          });
  // A failed name lookup is mapped to the one number that stands for it in sock_Error, while other
  // failures pass their code through. The log line is written first, so the original code is kept
  // there.
  connect(sock, &HttpsTransfer::failed, this, [this](HttpsTransfer::Failure failure, int code, const QString& text) {
    log(QStringLiteral("BugReporter.sock: %1 (%2)").arg(text).arg(code));
    sock_Error(failure == HttpsTransfer::Failure::HostNotFound ? kErrorNameResolution : code);
  });

  Tab = new QTabWidget(this);
  auto* description = new QWidget(Tab);
  auto* details = new QWidget(Tab);
  // The page titles stay empty here and are set by Tab_Open.
  Tab->addTab(description, QString());
  Tab->addTab(details, QString());
  Tab->setCurrentIndex(0);
  // The left edge at 763 lies beyond the 600 wide start size, so the panel and the controls on its
  // pages are outside the window when it opens.
  add(Tab, 763, 7, 560, 354, kLeft | kTop | kRight | kBottom);

  iCompany = new QLineEdit(details);
  add(iCompany, 930, 82, 373, 22, kLeft | kTop | kRight);
  LabelCompany = label(details, kCompanyLabel());
  add(LabelCompany, 783, 83, 135, 20, kLeft | kTop);
  iComputer = new QLineEdit(details);
  add(iComputer, 930, 148, 373, 22, kLeft | kTop | kRight);
  LabelComputer = label(details, kComputer());
  add(LabelComputer, 783, 149, 135, 20, kLeft | kTop);
  iProduct = new QLineEdit(details);
  add(iProduct, 930, 181, 373, 22, kLeft | kTop | kRight);
  LabelProduct = label(details, kProduct());
  add(LabelProduct, 783, 182, 135, 20, kLeft | kTop);
  iClassification = new QComboBox(details);
  add(iClassification, 930, 214, 373, 20, kLeft | kTop | kRight);
  LabelClassification = label(details, kClassification());
  add(LabelClassification, 783, 215, 135, 20, kLeft | kTop);
  LabelComment = label(details, kCommentLabel());
  add(LabelComment, 783, 248, 135, 20, kLeft | kTop);
  iComment = textArea(details);
  add(iComment, 930, 247, 373, 97, kLeft | kTop | kRight | kBottom);

  CancelButton = new QPushButton(kCancel(), this);
  // Push buttons in a dialog are auto-default, so with the focus here this one would otherwise
  // take over Enter from SendButton.
  CancelButton->setAutoDefault(false);
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
  add(CancelButton, 911, 380, 95, 20, kRight | kBottom);

  StepLabel = label(this, kReproduce());
  add(StepLabel, 796, 75, 520, 20, kLeft | kRight | kBottom);
  iSteps = textArea(this);
  add(iSteps, 796, 107, 520, 117, kLeft | kRight | kBottom);

  iEmail = new QLineEdit(this);
  add(iEmail, 139, 339, 245, 22, kLeft | kBottom);
  LabelEmail = label(this, kEmailLabel());
  LabelEmail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  add(LabelEmail, 20, 341, 107, 20, kLeft | kBottom);
  LabelName = label(this, kNameLabel());
  LabelName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  add(LabelName, 20, 309, 108, 20, kLeft | kBottom);
  iName = new QLineEdit(this);
  add(iName, 139, 307, 245, 22, kLeft | kBottom);

  Reason = label(this, QStringLiteral("Reason..."));
  Reason->setWordWrap(true);
  Reason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  add(Reason, 20, 20, 520, 35, kLeft | kTop | kRight);
  iDescription = textArea(this);
  // Takes up the extra height among the controls visible at the start size. It ends at 263, 12
  // above ContactInfo at 275; with the window 80 taller it ends at 343 and ContactInfo moves to
  // 355, so the gap holds.
  add(iDescription, 20, 103, 560, 160, kLeft | kTop | kRight | kBottom);
  StaticText4 = label(this, QStringLiteral("What were you trying to do when this happened? (Optional)"));
  StaticText4->setFont(bold(StaticText4->font()));
  add(StaticText4, 20, 67, 560, 24, kLeft | kTop | kRight);
  ContactInfo = label(this, QStringLiteral("Contact information so we can follow up on this bug. (Optional)"));
  ContactInfo->setFont(bold(ContactInfo->font()));
  ContactInfo->setWordWrap(true);
  add(ContactInfo, 20, 275, 567, 20, kLeft | kRight | kBottom);
  THanks = label(this, QStringLiteral("Thank you for helping us make better software!"));
  THanks->setWordWrap(true);
  add(THanks, 20, 381, 370, 18, kLeft | kBottom);

  // Each call places its second widget right after its first, so the chain has to be built from
  // front to back.
  QWidget::setTabOrder(SendButton, Tab);
  QWidget::setTabOrder(Tab, iCompany);
  QWidget::setTabOrder(iCompany, iComputer);
  QWidget::setTabOrder(iComputer, iProduct);
  QWidget::setTabOrder(iProduct, iClassification);
  QWidget::setTabOrder(iClassification, iComment);
  QWidget::setTabOrder(iComment, CancelButton);
  QWidget::setTabOrder(CancelButton, iSteps);
  QWidget::setTabOrder(iSteps, iEmail);
  QWidget::setTabOrder(iEmail, iName);
  QWidget::setTabOrder(iName, iDescription);
}

// Computes every rectangle afresh from the recorded one, never from the current geometry, so
// repeated calls do not add up.
void BugReporter::placeControls() {
  const int dw = width() - kWidth;
  const int dh = height() - kHeight;
  // The tab panel goes first: its pages must have their place before the
  // controls on them are placed in page coordinates.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Anchored& a : anchored) {
      const bool onPage = a.control->parentWidget() != this;
      if (onPage != (pass == 1)) continue;
      QRect r = a.initial;
      // Both edges anchored stretches, only the far edge moves, anything else stays. At 700 x 450,
      // dw is 100 and dh is 30: SendButton goes from (460, 380) to (560, 410), and iDescription
      // grows from 560 x 160 to 660 x 190.
      if (a.left && a.right)
        r.setWidth(r.width() + dw);
      else if (a.right)
        r.translate(dw, 0);
      if (a.top && a.bottom)
        r.setHeight(r.height() + dh);
      else if (a.bottom)
        r.translate(0, dh);
      // A child's geometry is relative to its page. If the page starts at (770, 40) in the window,
      // iCompany at (930, 82) becomes (160, 42).
      if (onPage) r.translate(-a.control->parentWidget()->mapTo(this, QPoint(0, 0)));
      a.control->setGeometry(r);
    }
  }
}

void BugReporter::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  placeControls();
}

void BugReporter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A tab widget may lay out its pages only when shown, which shifts the page origin used for the
  // controls on them.
  placeControls();
}

void BugReporter::SetClassificationBugReport() {
  using namespace BugReporterConfiguration;
  // Rows are appended, so call this once per window; a second call would leave 22. The first row
  // is blank and distinct from "Not set".
  iClassification->addItems({QString(), kClassificationNotSet(), kClassificationCrash(),
                             kClassificationApplicationFreezed(), kClassificationDataLoss(),
                             kClassificationSecurityProblem(), kClassificationPerformance(),
                             kClassificationUserInterface(), kClassificationUsability(), kClassificationBug(),
                             kClassificationImportantBug()});
  iClassification->setCurrentIndex(0);
}

QString BugReporter::DateString(const std::optional<QDateTime>& date) {
  // A date that is present but invalid is treated like a missing one.
  if (!date || !date->isValid()) return QStringLiteral("n/a");
  return date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void BugReporter::SendButton_Action() {
  // HaveInternet starts as false, so a click saves until it is set; holding Alt chooses saving
  // even with a connection. Timer1_Action must test the same condition, or the caption would
  // promise the wrong action.
  if (InputState::altDown() || !HaveInternet)
    DoSave();
  else
    DoSend();
}

void BugReporter::Timer1_Action() {
  // Polled every 500 ms, so the caption can trail a press of Alt by up to that long, while a click
  // reads the key itself.
  SendButton->setText(InputState::altDown() || !HaveInternet ? BugReporterConfiguration::kSave()
                                                            : BugReporterConfiguration::kSend());
}

void BugReporter::Tab_Open() {
  Tab->setTabText(0, BugReporterConfiguration::kTabPanelDescription());
  Tab->setTabText(1, BugReporterConfiguration::kTabPanelYourDetails());
}

void BugReporter::iComputer_Open() { iComputer->setText(SystemFacts::machine().computerName); }

void BugReporter::iProduct_Open() { iProduct->setText(App::LongVersion()); }

// Ends exec() through done(). Calling reject() here would recurse without end, since reject()
// calls this method.
void BugReporter::CancelButton_Action() { done(QDialog::Rejected); }

// Escape and the close box end here, as a press of the (hidden) Cancel button.
void BugReporter::reject() { CancelButton_Action(); }

// Lets the GetObjectClassName template in the header demangle type names without the header
// including Backtrace.h.
QString BugReporter::demangledName(const char* name) { return Backtrace::demangle(name); }
