#include "ControlAudLevelBase.h"

#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

#include "core/HalvCore.h"
#include "widgets/ControlAccess.h"
#include "widgets/KeyText.h"
#include "widgets/MyUpDown.h"
#include "widgets/NumberField.h"
#include "widgets/NumberFormat.h"
#include "widgets/PictureButton.h"
#include "widgets/SelfBuiltBlocks.h"
#include "widgets/kvSlider.h"

namespace {
constexpr int kCaptionPoints = 10;
constexpr int kAssignTextPoints = 9;
constexpr int kToggleTextPoints = 10;
constexpr qreal kSmallestFittedPoints = 6;
constexpr qreal kFitStepPoints = 0.5;
constexpr int kFaderLineStep = 1;
constexpr int kFaderPageStep = 20;
// The marks stand level with where the thumb's centre can go: inset from the
// fader's top and bottom edges.
constexpr int kMarkInsetTop = 9;
constexpr int kMarkInsetBottom = 11;
constexpr int kMarkLeft = 42;
constexpr int kEndMarkRight = 48;
constexpr int kDefaultMarkRight = 50;
constexpr QRgb kEndMarkColour = 0x777777;
constexpr QRgb kDefaultMarkColour = 0x000000;

constexpr QRgb kToggleOn = 0x009701;
constexpr QRgb kToggleOnText = 0xFFFFFF;
constexpr QRgb kToggleOff = 0xD8D8D8;
constexpr QRgb kToggleOffText = 0x000000;
constexpr QRgb kToggleEdge = 0x555555;
constexpr int kToggleCaptionDeltaY = 2;

void SetToggleLook(ToggleButton* toggle, const QString& caption, const QRect& geometry) {
  toggle->Text = caption;
  toggle->setGeometry(geometry);
  toggle->ActiveColor = QColor::fromRgb(kToggleOn);
  toggle->ActiveTextColor = QColor::fromRgb(kToggleOnText);
  toggle->InactiveColor = QColor::fromRgb(kToggleOff);
  toggle->InactiveTextColor = QColor::fromRgb(kToggleOffText);
  toggle->TopLeftColor = QColor::fromRgb(kToggleEdge);
  toggle->BottomRightColor = QColor::fromRgb(kToggleEdge);
  toggle->CaptionDeltaX = 0;
  toggle->CaptionDeltaY = kToggleCaptionDeltaY;
  toggle->TextSize = kToggleTextPoints;
  toggle->SetValue(false);
  toggle->setFocusPolicy(Qt::NoFocus);
}

// The label's font at its designed size, or smaller where this system's font
// runs wider than the one the layout was drawn with and the wrapped text
// would be cut off at the label's bottom.
QFont FittingFont(const QLabel* label, qreal points) {
  QFont font = ControlAccess::SystemFont(points);
  for (qreal size = points; size >= kSmallestFittedPoints; size -= kFitStepPoints) {
    font.setPointSizeF(size);
    const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(0, 0, label->width(), 1e6),
                                                           Qt::TextWordWrap | label->alignment(), label->text());
    if (needed.height() <= label->height() && needed.width() <= label->width()) break;
  }
  return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry, int points,
                  Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Device texts (the unit) are shown as they are, never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setGeometry(geometry);
  label->setFont(ControlAccess::SystemFont(points));
  label->setAlignment(alignment);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(colours);
  return label;
}
}  // namespace

OutputBusAssign::OutputBusAssign(qint64 index, QWidget* parent) : ToggleButton(parent), index(index) {}

ControlAudLevelBase::ControlAudLevelBase(const Layout& layout) {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);

  ControlBox = new QGroupBox(layout.captionBeforeOpen, this);
  ControlBox->setObjectName(QStringLiteral("ControlBox"));
  ControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  ControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  DefaultButton = new PictureButton(ControlBox);
  DefaultButton->setObjectName(QStringLiteral("DefaultButton"));
  DefaultButton->setText(QStringLiteral("Default"));
  DefaultButton->setFont(ControlAccess::SystemFont(kCaptionPoints));
  DefaultButton->setGeometry(5, 206, 52, 18);
  DefaultButton->ButtonType = 0;
  DefaultButton->MacButtonType = PictureButton::kFrameBevel;
  DefaultButton->CaptionAlign = PictureButton::kAlignCentre;
  DefaultButton->CaptionPlacement = PictureButton::kCaptionOverIcon;
  DefaultButton->Transparent = true;
  DefaultButton->SetAcceptFocus(false);

  Slider = new kvSlider(ControlBox);
  Slider->setObjectName(QStringLiteral("Slider"));
  Slider->setGeometry(21, 54, 21, 139);
  Slider->SetMinMax(0, 100);
  Slider->SetActualValue(0);
  Slider->setSingleStep(kFaderLineStep);
  Slider->setPageStep(kFaderPageStep);
  Slider->userInput = false;
  // The value is reported when the user lets go of the thumb, not while
  // dragging: one level goes to the device per move.
  Slider->setTracking(false);
  Slider->setTickPosition(QSlider::NoTicks);
  // Reachable by Tab; a click on it leaves the focus where it was.
  Slider->setFocusPolicy(Qt::TabFocus);

  ValueField = new NumberField(ControlBox);
  ValueField->setObjectName(QStringLiteral("ValueField"));
  ValueField->setGeometry(8, 21, 39, 22);
  ValueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ShowBlackOnWhite(*ValueField);

  UnitLabel = MakeLabel(ControlBox, QStringLiteral("UnitLabel"), QStringLiteral("Units"), QRect(70, 22, 41, 20),
                        kCaptionPoints, Qt::AlignLeft | Qt::AlignVCenter);
  UnitLabel->setWordWrap(false);

  // Channel 1 comes before Tie, the label and the other channels, as the
  // sub-controls were always made in that order.
  const auto makeChannel = [this, &layout](int i) {
    const ChannelToggle& c = layout.channels[i];
    auto* toggle = new ::OutputBusAssign(i + 1, ControlBox);
    toggle->setObjectName(QStringLiteral("OutputBusAssign%1").arg(i + 1));
    SetToggleLook(toggle, c.caption, QRect(c.position, layout.toggleSize));
    connect(toggle, &ToggleButton::Action, this, [this, toggle] { OutputBusAssign_Action(toggle); });
    channels.push_back(toggle);
    weights.push_back(c.weight);
  };
  makeChannel(0);

  OutputTie = new ToggleButton(ControlBox);
  OutputTie->setObjectName(QStringLiteral("OutputTie"));
  SetToggleLook(OutputTie, QStringLiteral("Tie"), QRect(66, 171, 43, 20));

  OutputBusAssignText = MakeLabel(ControlBox, QStringLiteral("OutputBusAssignText"),
                                  QStringLiteral("Output Bus Ch Assign"), QRect(61, 50, 53, 27), kAssignTextPoints,
                                  Qt::AlignHCenter | Qt::AlignTop);
  OutputBusAssignText->setWordWrap(true);
  OutputBusAssignText->setFont(FittingFont(OutputBusAssignText, kAssignTextPoints));

  for (int i = 1; i < layout.channels.size(); ++i) makeChannel(i);

  MyUpDownAdj = new MyUpDown(ControlBox);
  MyUpDownAdj->setObjectName(QStringLiteral("MyUpDownAdj"));
  MyUpDownAdj->setGeometry(51, 18, MyUpDown::kDesignWidth, MyUpDown::kDesignHeight);
  MyUpDownAdj->activeDirection = MyUpDown::kDown;
  MyUpDownAdj->repeatRate = 0;

  NewInvertButton = new ToggleButton(ControlBox);
  NewInvertButton->setObjectName(QStringLiteral("NewInvertButton"));
  SetToggleLook(NewInvertButton, QStringLiteral("Invert"), QRect(66, 197, 43, 20));

  setTabOrder(Slider, ValueField);

  DefaultButton->MouseDown = [this](int x, int y) { return DefaultButton_MouseDown(x, y); };
  connect(DefaultButton, &PictureButton::Action, this, [this] { DefaultButton_Action(); });
  Slider->installEventFilter(this);
  connect(Slider, &QAbstractSlider::valueChanged, this, [this] { Slider_ValueChanged(); });
  connect(Slider, &QAbstractSlider::sliderReleased, this, [this] {
    // A thumb let go where it was taken reports no change.
    if (Slider->sliderPosition() == Slider->value()) EndFaderPress();
  });
  ValueField->KeyDown = [this](const QString& key) { return ValueField_KeyDown(key); };
  ValueField->LostFocus = [this] { ValueField_LostFocus(); };
  ValueField->FocusWithdrawn = [this] { ControlAccess::DropUnfinishedEntry(*this); };
  ValueField->MouseDown = [this](int x, int y) { return ValueField_MouseDown(x, y); };
  connect(OutputTie, &ToggleButton::Action, this, [this] { OutputTie_Action(); });
  connect(MyUpDownAdj, &MyUpDown::ValueChange, this, [this](int direction) { MyUpDownAdj_ValueChange(direction); });
  connect(NewInvertButton, &ToggleButton::Action, this, [this] { NewInvertButton_Action(); });
}

ControlAudLevelBase::~ControlAudLevelBase() {
  // The sub-controls go after this part of the widget: nothing they do on
  // the way out may reach its handlers.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  ValueField->DetachHandlers();
  DefaultButton->MouseDown = nullptr;
  Slider->removeEventFilter(this);
}

ToggleButton* ControlAudLevelBase::OutputBusAssign(qint64 index) const {
  if (index < 1 || index > channels.size()) return nullptr;
  return channels[index - 1];
}

int ControlAudLevelBase::ChannelWeight(qint64 index) const {
  if (index < 1 || index > weights.size()) return 0;
  return weights[index - 1];
}

// ---- Open, refresh and painting

void ControlAudLevelBase::Open() { Event_Open(); }

void ControlAudLevelBase::Event_Open() {
  // The controls inside open before their container.
  Slider->Event_Open();
  MyUpDownAdj_Open();
  userInput = false;
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  ControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  // The fader works in the device's raw units; only the field is scaled.
  {
    const QSignalBlocker quiet(Slider);
    Slider->SetMinMax(control->controlValueMin, control->controlValueMax);
  }
  UnitLabel->setText(control->controlUnitName);
  UpdateDisplay();
}

void ControlAudLevelBase::MyUpDownAdj_Open() { MyUpDownAdj->repeatRate = kArrowRepeatMs; }

void ControlAudLevelBase::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  ControlBox->setEnabled(control->controlEnabled);
  SetFader(control->controlValueCurrent);
  if (!userInput) ValueField->ShowRaw(control->controlValueCurrent, control->controlDecimalPlaces);

  // Every toggle mirrors the device's last report, set or clear, whatever
  // the user clicked meanwhile.
  const qint64 flags = AssignmentValue();
  for (int i = 0; i < channels.size(); ++i)
    channels[i]->SetValue((flags & weights[i]) != 0);
  OutputTie->SetValue((flags & kTieWeight) != 0);
  NewInvertButton->SetValue((flags & kInvertWeight) != 0);
  // The default mark follows the model.
  update();
}

qint64 ControlAudLevelBase::AssignmentValue() {
  const std::shared_ptr<Korvel> device = owner.lock();
  const qint64 n = controlNumber + 1;
  const std::shared_ptr<KVControl> assignment =
      device && n >= 0 && n < Korvel::kControlSlots ? device->KVControls[size_t(n)] : nullptr;
  if (assignment) return assignment->controlValueCurrent;
  if (!reportedMissingAssignment) {
    reportedMissingAssignment = true;
    HalvCore::Log(3, QStringLiteral("ControlAudLevel.UpdateDisplay(): No assignment control ") + QString::number(n) +
                         QStringLiteral(" after level control ") + QString::number(controlNumber) +
                         QStringLiteral("; its toggles show 0"));
  }
  return 0;
}

ControlAudLevelBase::Marks ControlAudLevelBase::MarkPositions() const {
  Marks marks;
  marks.top = Slider->y() + kMarkInsetTop;
  marks.bottom = Slider->y() + Slider->height() - kMarkInsetBottom;
  const auto control = ControlAccess::ControlOf(*this);
  // An empty range has no share to place the default at.
  if (!control || control->controlValueMax == control->controlValueMin) return marks;
  const double share = double(control->controlValueDefault - control->controlValueMin) /
                       double(control->controlValueMax - control->controlValueMin);
  // The fader has its minimum at the bottom, so the share is mirrored.
  const double fromTop = std::trunc(marks.top + share * (marks.bottom - marks.top));
  marks.defaultMark = int(marks.top + marks.bottom - 1 - fromTop);
  return marks;
}

void ControlAudLevelBase::paintEvent(QPaintEvent*) { Event_Paint(); }

void ControlAudLevelBase::Event_Paint() {
  if (ControlBox->isHidden()) return;
  const Marks marks = MarkPositions();
  QPainter g(this);
  g.setPen(QPen(QColor::fromRgb(kEndMarkColour), 1));
  g.drawLine(kMarkLeft, marks.top, kEndMarkRight, marks.top);
  if (marks.defaultMark) {
    g.setPen(QPen(QColor::fromRgb(kDefaultMarkColour), 1));
    g.drawLine(kMarkLeft, *marks.defaultMark, kDefaultMarkRight, *marks.defaultMark);
  }
  g.setPen(QPen(QColor::fromRgb(kEndMarkColour), 1));
  g.drawLine(kMarkLeft, marks.bottom, kEndMarkRight, marks.bottom);
}

// ---- Typed entry

bool ControlAudLevelBase::ValueField_MouseDown(int, int) {
  userInput = true;
  return false;
}

bool ControlAudLevelBase::ValueField_KeyDown(const QString& key) {
  if (!KeyText::IsCommit(key)) return false;
  Commit(true);
  return true;
}

void ControlAudLevelBase::ValueField_LostFocus() {
  if (!ControlAccess::OwnerAlive(*this)) return;
  Commit(false);
}

void ControlAudLevelBase::Commit(bool byKey) {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  const qint64 v = NumberFormat::Clamp(ValueField->EntryRaw(control->controlDecimalPlaces),
                                       control->controlValueMin, control->controlValueMax);
  SetFader(v);
  ValueField->ShowRaw(v, control->controlDecimalPlaces);
  // By key the field gives up the focus without the focus-loss commit, which
  // would queue the same value again. On a focus loss the focus has already
  // gone where the user took it, and stays there.
  if (byKey) ValueField->ClearFocusQuietly();
  userInput = false;
  ControlAccess::SendValue(*this, v, kLevelMode);
}

// ---- Fader, arrows and Default

void ControlAudLevelBase::SetFader(qint64 value) {
  const QSignalBlocker quiet(Slider);
  Slider->SetActualValue(int(NumberFormat::Clamp(value, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max())));
}

bool ControlAudLevelBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Slider) return KVControlContainer::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton) {
        faderPressHeld = true;
        const QPoint at = press->position().toPoint();
        return Slider_MouseDown(at.x(), at.y());
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      faderPressHeld = false;
      // A press in the track changed the value at the press and at each
      // repeat; only a held thumb reports at its release.
      if (!Slider->isSliderDown()) EndFaderPress();
      break;
    case QEvent::KeyPress:
      // A key that moves the focused fader is the user's entry as a drag is.
      Slider->userInput = true;
      break;
    default:
      break;
  }
  return false;
}

bool ControlAudLevelBase::Slider_MouseDown(int, int) {
  Slider->userInput = true;
  userInput = true;
  return false;
}

void ControlAudLevelBase::Slider_ValueChanged() {
  if (!Slider->userInput) return;
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  const qint64 v = Slider->ActualValue();
  ValueField->ShowRaw(v, control->controlDecimalPlaces);
  ControlAccess::SendValue(*this, v, kLevelMode);
  // A press held in the track goes on stepping the fader page by page until
  // it is let go: each of those levels is the user's too, and goes as well,
  // so the fader never rests on a level the device was not sent.
  if (!faderPressHeld || Slider->isSliderDown()) Slider->userInput = false;
  // The field shows the value just sent: it follows the device's echoes
  // again, and leaving it must not queue that value a second time.
  userInput = false;
  if (!Slider->hasFocus()) ValueField->ClearFocusQuietly();
}

void ControlAudLevelBase::EndFaderPress() {
  if (!Slider->userInput) return;
  Slider->userInput = false;
  if (!ValueField->hasFocus()) userInput = false;
}

void ControlAudLevelBase::MyUpDownAdj_ValueChange(int direction) {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  userInput = true;
  // One raw unit whatever the decimal places, from what the field shows now:
  // only the device's echo moves the field and the fader.
  qint64 v = ValueField->EntryRaw(control->controlDecimalPlaces);
  if (direction == MyUpDown::kUp) {
    if (v < std::numeric_limits<qint64>::max()) ++v;
  } else if (v > std::numeric_limits<qint64>::min()) {
    --v;
  }
  v = NumberFormat::Clamp(v, control->controlValueMin, control->controlValueMax);
  ControlAccess::SendValue(*this, v, kLevelMode);
  userInput = false;
}

bool ControlAudLevelBase::DefaultButton_MouseDown(int, int) {
  ControlBox->repaint();
  return false;
}

void ControlAudLevelBase::DefaultButton_Action() {
  ControlBox->repaint();
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  SetFader(control->controlValueDefault);
  ValueField->ShowRaw(control->controlValueDefault, control->controlDecimalPlaces);
  // The default goes as the device gave it, inside its range or not.
  ControlAccess::SendValue(*this, control->controlValueDefault, kLevelMode);
}

// ---- Channel assignment, Tie and Invert

void ControlAudLevelBase::OutputBusAssign_Action(::OutputBusAssign* toggle) { SendFlag(ChannelWeight(toggle->Index())); }

void ControlAudLevelBase::OutputTie_Action() { SendFlag(kTieWeight); }

void ControlAudLevelBase::NewInvertButton_Action() { SendFlag(kInvertWeight); }

void ControlAudLevelBase::SendFlag(int weight) {
  // The block names the one flag clicked; the device switches it and echoes
  // the whole assignment, which the refresh then shows.
  const std::shared_ptr<Korvel> device = owner.lock();
  const auto control = ControlAccess::ControlOf(*this);
  if (!device || !control || weight == 0) return;
  const qint64 assignment = controlNumber + 1;
  if (assignment > kLastBlockControl) {
    HalvCore::Log(3, QStringLiteral("ControlAudLevel.SendFlag(): No assignment control can follow level control ") +
                         QString::number(controlNumber) + QStringLiteral("; flag ") + QString::number(weight) +
                         QStringLiteral(" not sent"));
    return;
  }
  device->SetControl(assignment, weight, control->controlString, kFlagMode);
}
