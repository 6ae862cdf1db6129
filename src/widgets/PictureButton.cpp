/*
 * A button that paints its own picture and caption and handles the mouse in one of two ways. When
 * MouseDown returns true the press is claimed: its moves go to MouseDrag, its end goes to MouseUp,
 * and it raises no Action. Otherwise the events go on to QAbstractButton, whose clicked signal is
 * passed on as Action. A claimed press ends through finishPress, whether by release, disabling or
 * hiding.
 */
#include "PictureButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace {
// Space between a picture and a caption placed under it.
constexpr int kCaptionGapPx = 2;
// Inner margin of a left- or right-aligned picture or caption.
constexpr int kSideMarginPx = 2;
constexpr qreal kBevelRadiusPx = 3;
}  // namespace

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  connect(this, &QAbstractButton::clicked, this, [this] { emit Action(); });
}

void PictureButton::SetAcceptFocus(bool accept) { setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus); }

QSize PictureButton::sizeHint() const {
  const QSize picture = Icon.isNull() ? QSize() : Icon.deviceIndependentSize().toSize();
  const QSize caption = text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextSingleLine, text());
  if (CaptionPlacement == kCaptionBelowIcon)
    return {std::max(picture.width(), caption.width()) + 8, picture.height() + kCaptionGapPx + caption.height() + 4};
  // A missing caption has the size -1 by -1, which becomes 7 by 3 here, so a picture of 16 by 16
  // decides and gives 20 by 20.
  return (caption + QSize(8, 4)).expandedTo(picture + QSize(4, 4));
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
  lastPosition = event->position().toPoint();
  if (event->button() == Qt::LeftButton && MouseDown) {
    // The handler may delete this button; the pointer is then null and no member may be touched.
    const QPointer<PictureButton> self(this);
    const bool claimed = MouseDown(lastPosition.x(), lastPosition.y());
    if (!self) return;
    if (claimed) {
      pressClaimed = true;
      // QAbstractButton does not see a claimed press, so the pressed look is set here and cleared
      // in finishPress.
      setDown(true);
      event->accept();
      return;
    }
  }
  QAbstractButton::mousePressEvent(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
  lastPosition = event->position().toPoint();
  if (pressClaimed) {
    if (MouseDrag) MouseDrag(lastPosition.x(), lastPosition.y());
    event->accept();
    return;
  }
  QAbstractButton::mouseMoveEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
  lastPosition = event->position().toPoint();
  if (pressClaimed) {
    // Releasing another mouse button leaves the claimed press running.
    if (event->button() == Qt::LeftButton) finishPress(true);
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void PictureButton::finishPress(bool released) {
  if (!pressClaimed) return;
  // Cleared before MouseUp runs, so a handler that disables or hides the button comes back here
  // and returns at once, without a second MouseUp.
  pressClaimed = false;
  // Set before MouseUp, so the handler can already tell a release from a press cut short by
  // disabling or hiding.
  pressEndedByRelease = released;
  setDown(false);
  if (MouseUp) MouseUp(lastPosition.x(), lastPosition.y());
}

void PictureButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // A disabled button gets no release: its press ends here.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) finishPress(false);
}

void PictureButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  finishPress(false);
}

QRect PictureButton::pictureRect(const QRect& area, const QSize& size) const {
  int x = area.left() + (area.width() - size.width()) / 2;
  if (IconAlign == kAlignLeft) x = area.left() + kSideMarginPx;
  // QRect::right() is one less than left plus width, hence the 1: in an area from 0 to 99, a
  // picture 16 wide starts at 82.
  if (IconAlign == kAlignRight) x = area.right() + 1 - size.width() - kSideMarginPx;
  const int y = area.top() + (area.height() - size.height()) / 2;
  return {QPoint(x + IconDeltaX, y + IconDeltaY), size};
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool down = isDown();
  // A transparent button still gets the full bevel while it is down, so the press can be seen.
  if (!Transparent || down) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
  } else if (MacButtonType == kFrameBevel) {
    // A bevel button at rest: its outline only, the page showing through.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Mid));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the thin line on the pixels; on whole coordinates antialiasing
    // would spread it over two rows.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBevelRadiusPx, kBevelRadiusPx);
  }

  // The content sinks by a pixel while pressed.
  const QRect area = rect().translated(down ? 1 : 0, down ? 1 : 0);
  const bool hasCaption = !text().isEmpty();
  QRect pictureArea = area;
  QRect captionArea = area;
  if (!Icon.isNull() && hasCaption && CaptionPlacement == kCaptionBelowIcon) {
    const int pictureHeight = Icon.deviceIndependentSize().toSize().height();
    // Picture, gap and caption are centred as one block: a 32-pixel picture and a 14-pixel font
    // make 48, which starts 6 down in a height of 60.
    const int stack = pictureHeight + kCaptionGapPx + fontMetrics().height();
    const int top = area.top() + (area.height() - stack) / 2;
    pictureArea = QRect(area.left(), top, area.width(), pictureHeight);
    captionArea = QRect(area.left(), top + pictureHeight + kCaptionGapPx, area.width(), fontMetrics().height());
  }

  if (!Icon.isNull()) {
    QPixmap picture = Icon;
    if (!isEnabled()) {
      QStyleOption option;
      option.initFrom(this);
      picture = style()->generatedIconPixmap(QIcon::Disabled, Icon, &option);
    }
    p.drawPixmap(pictureRect(pictureArea, Icon.deviceIndependentSize().toSize()), picture);
  }
  if (hasCaption) {
    Qt::Alignment align = Qt::AlignVCenter | Qt::AlignHCenter;
    if (CaptionAlign == kAlignLeft) align = Qt::AlignVCenter | Qt::AlignLeft;
    if (CaptionAlign == kAlignRight) align = Qt::AlignVCenter | Qt::AlignRight;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect textArea =
        captionArea.adjusted(kSideMarginPx, 0, -kSideMarginPx, 0).translated(CaptionDeltaX, CaptionDeltaY);
    p.drawText(textArea, align | Qt::TextSingleLine, text());
  }
}
