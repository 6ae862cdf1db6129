#include "ControlPullDown.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>

#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kPopupLeft = 8;
constexpr int kPopupTop = 30;
constexpr int kPopupWidth = 149;
constexpr int kPopupHeight = 20;
constexpr int kCaptionPoints = 10;

// A pop-up whose presses are shown to its owner first. It takes no focus and
// ignores the wheel: a choice is made from its menu.
class DevicePopup : public QComboBox {
 public:
  explicit DevicePopup(QWidget* parent) : QComboBox(parent) {}
  std::function<bool(int x, int y)> onMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onMouseDown) {
      const QPoint p = event->position().toPoint();
      if (onMouseDown(p.x(), p.y())) {
        event->accept();
        return;
      }
    }
    QComboBox::mousePressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};
}  // namespace

ControlPullDown::ControlPullDown() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  auto* popup = new DevicePopup(mControlBox);
  popup->setObjectName(QStringLiteral("PopupMenu"));
  popup->setGeometry(kPopupLeft, kPopupTop, kPopupWidth, kPopupHeight);
  popup->setFont(QFont());
  popup->setFocusPolicy(Qt::NoFocus);
  popup->onMouseDown = [this](int x, int y) { return PopupMenu_MouseDown(x, y); };
  connect(popup, &QComboBox::currentIndexChanged, this, [this] { PopupMenu_Change(); });
  mPopupMenu = popup;
}

void ControlPullDown::Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  // One row per counted entry. A list shorter than its count gets empty rows
  // for the missing texts, so every row index still matches the device's value.
  // The rows go in together: the list's model then announces one insertion
  // instead of one per row.
  QStringList rows;
  rows.reserve(int(control->controlValueListCount));
  for (int i = 0; i < int(control->controlValueListCount); ++i)
    rows.append(i < control->controlValueList.size() ? control->controlValueList.at(i) : QString());
  mPopupMenu->addItems(rows);
  UpdateDisplay();
}

void ControlPullDown::UpdateDisplay() {
  if (userInput) return;
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // A value that is no row index selects nothing rather than a wrong row.
  const int row = control->controlValueCurrent;
  mPopupMenu->setCurrentIndex(row >= 0 && row < mPopupMenu->count() ? row : -1);
  mControlBox->setEnabled(control->controlEnabled);
}

bool ControlPullDown::PopupMenu_MouseDown(int, int) {
  userInput = true;
  return false;
}

void ControlPullDown::PopupMenu_Change() {
  if (!userInput) return;
  const int row = mPopupMenu->currentIndex();
  // Clearing the selection is no choice of the user's: nothing to send.
  if (row >= 0)
    SelfBuiltBlocks::Queue(*this, SelfBuiltBlocks::SetValueBlock(controlNumber, row, SelfBuiltBlocks::kModeNormal));
  userInput = false;
}
