#include "ControlScreenSelectionInd.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "device/model/KVControl.h"
#include "widgets/ControlAccess.h"

namespace {
constexpr int kCaptionPoints = 10;
const QRect kCanvasPlace(8, 22, 320, 201);
const QRect kLoadingPlace(-19, 105, 374, 20);
constexpr int kLoadingPoints = 14;
constexpr QRgb kLoadingInk = 0x494949;

constexpr QRgb kNoInputFill = 0xC7C7C7;
constexpr QRgb kScreenFill = 0x628BB6;
constexpr QRgb kOutlineInk = 0x000000;
constexpr QRgb kTextInk = 0xFEFFFE;
constexpr int kNoInputWidth = 320;
constexpr int kNoInputHeight = 180;
constexpr int kNoInputUnits = 14;
constexpr int kNoInputCentreX = 160;
constexpr int kNoInputBaseline = 100;
constexpr int kTextUnits = 11;
// The selection's two lines start this far inside its left edge, and need
// twice that room beside the size text to stay there.
constexpr int kTextInset = 5;
constexpr int kTextRoom = 10;
constexpr int kFirstLineDrop = 14;
constexpr int kSecondLineDrop = 28;
constexpr int kScreenTextLift = 8;

// The canvas takes the input's proportions when they are one of these;
// ratios are compared exactly, as the picture sizes are whole numbers.
struct Proportion {
  double ratio;
  int width;
  int height;
};
const Proportion kProportions[] = {
    {16.0 / 9.0, 320, 180},
    {1.6, 320, 200},
    {4.0 / 3.0, 268, 201},
    {1.25, 250, 200},
};

class SelectionCanvas : public QWidget {
 public:
  SelectionCanvas(ControlScreenSelectionInd* indicator, QWidget* parent) : QWidget(parent), indicator(indicator) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    indicator->sdCanvas_Paint(g);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { indicator->sdCanvas_DoubleClick(); }

 private:
  ControlScreenSelectionInd* indicator;
};

QFont boldFont(int points) {
  QFont font = ControlAccess::SystemFont(points);
  font.setBold(true);
  return font;
}

// The picture has a fixed size in pixels: its texts are set in pixels too,
// one layout unit one pixel, so they fit the places drawn for them whatever
// the screen's dpi.
QFont pictureFont(int units) {
  QFont font;
  font.setPixelSize(units);
  font.setBold(true);
  return font;
}

// A 1-pixel line just inside the rectangle (x, y, w, h).
void outline(QPainter& g, qint64 x, qint64 y, qint64 w, qint64 h) {
  if (w <= 0 || h <= 0) return;
  g.drawRect(QRect(int(x), int(y), int(w - 1), int(h - 1)));
}

void fill(QPainter& g, qint64 x, qint64 y, qint64 w, qint64 h, QRgb colour) {
  if (w <= 0 || h <= 0) return;
  g.fillRect(QRect(int(x), int(y), int(w), int(h)), QColor(colour));
}

// Input pixels to canvas pixels: the quotient first, then the product cut
// toward zero.
qint64 scaled(qint64 value, int canvasSize, qint64 inputSize) {
  return qint64(double(value) * (double(canvasSize) / double(inputSize)));
}

QString pixels(qint64 width, qint64 height) {
  return QString::number(width) + QStringLiteral("px by ") + QString::number(height) + QStringLiteral("px");
}
}  // namespace

ControlScreenSelectionInd::ControlScreenSelectionInd(QWidget* parent) : KVControlContainer(parent) {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(QStringLiteral("Control Name"), this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mCanvas = new SelectionCanvas(this, mControlBox);
  mCanvas->setObjectName(QStringLiteral("sdCanvas"));
  mCanvas->setGeometry(kCanvasPlace);

  // Wider than the widget, so that its text stays centred over it.
  mLoadingStatic = new QLabel(QStringLiteral("Loading…"), this);
  mLoadingStatic->setObjectName(QStringLiteral("LoadingStatic"));
  mLoadingStatic->setGeometry(kLoadingPlace);
  mLoadingStatic->setAlignment(Qt::AlignCenter);
  mLoadingStatic->setFont(boldFont(kLoadingPoints));
  mLoadingStatic->setTextFormat(Qt::PlainText);
  QPalette ink = mLoadingStatic->palette();
  ink.setColor(QPalette::WindowText, QColor(kLoadingInk));
  mLoadingStatic->setPalette(ink);
  mLoadingStatic->raise();
}

void ControlScreenSelectionInd::Event_Open() {
  const std::shared_ptr<Korvel> device = owner.lock();
  if (!device) return;
  if (const std::shared_ptr<KVControl> control = ControlAccess::ControlOf(*this))
    mControlBox->setTitle(control->controlName);
  // The last indicator opened is the one the device's status redraws.
  if (device->myTavi) device->myTavi->setMyControlScreenSelectionInd(this);
  if (device->simulated) mLoadingStatic->setText(QStringLiteral("Simulated Korvel"));
}

void ControlScreenSelectionInd::SpecialUpdateDisplay() {
  if (mControlBox->isHidden()) return;
  if (!mLoadingStatic->isHidden()) mLoadingStatic->hide();
  const std::shared_ptr<Korvel> device = owner.lock();
  const std::shared_ptr<Tavi> tavi = device ? device->myTavi : nullptr;
  if (!tavi) return;

  if (tavi->screenWidth == 0 && tavi->screenHeight == 0) {
    DrawNoInput();
  } else {
    DrawSelection(tavi->screenWidth, tavi->screenHeight, tavi->cropLeft, tavi->cropRight, tavi->cropTop,
                  tavi->cropBottom);
  }
  mCanvas->update();
}

void ControlScreenSelectionInd::DrawNoInput() {
  mCanvas->resize(kNoInputWidth, kNoInputHeight);
  sdBuffer = QImage(mCanvas->size(), QImage::Format_RGB32);
  sdBuffer.fill(QColor(kNoInputFill));
  QPainter g(&sdBuffer);
  g.setPen(QColor(kOutlineInk));
  outline(g, 0, 0, sdBuffer.width(), sdBuffer.height());
  g.setFont(pictureFont(kNoInputUnits));
  const QString text = QStringLiteral("No Input");
  g.drawText(kNoInputCentreX - g.fontMetrics().horizontalAdvance(text) / 2, kNoInputBaseline, text);
}

void ControlScreenSelectionInd::DrawSelection(qint64 screenWidth, qint64 screenHeight, qint64 cropLeft,
                                              qint64 cropRight, qint64 cropTop, qint64 cropBottom) {
  const double ratio = double(screenWidth) / double(screenHeight);
  for (const Proportion& p : kProportions) {
    if (ratio != p.ratio) continue;
    if (mCanvas->width() != p.width || mCanvas->height() != p.height) mCanvas->resize(p.width, p.height);
    break;
  }
  const int W = mCanvas->width();
  const int H = mCanvas->height();
  sdBuffer = QImage(W, H, QImage::Format_RGB32);

  // With one side of the input 0 (or below) there is no scale to place a
  // selection by: the picture shows the input and the sizes only.
  const bool scalable = screenWidth > 0 && screenHeight > 0;
  const qint64 inputWidth = cropRight - cropLeft + 1;
  const qint64 inputHeight = cropBottom - cropTop + 1;
  selText = pixels(inputWidth, inputHeight);
  scrnText = QStringLiteral("Screen: ") + pixels(screenWidth, screenHeight);
  if (scalable) {
    selLeft = scaled(cropLeft, W, screenWidth);
    selTop = scaled(cropTop, H, screenHeight);
    selWidth = scaled(inputWidth, W, screenWidth);
    selHeight = scaled(inputHeight, H, screenHeight);
  }

  QPainter g(&sdBuffer);
  sdBuffer.fill(QColor(kScreenFill));
  g.setPen(QColor(kOutlineInk));
  outline(g, 0, 0, W, H);
  g.setFont(pictureFont(kTextUnits));
  const QFontMetrics metrics = g.fontMetrics();
  if (scalable) {
    fill(g, selLeft, selTop, selWidth, selHeight, selActive ? colorSelectionSelected : colorSelection);
    outline(g, selLeft, selTop, selWidth, selHeight);
    outline(g, selLeft + 1, selTop + 1, selWidth - 2, selHeight - 2);
    g.setPen(QColor(kTextInk));
    const qint64 selTextWidth = metrics.horizontalAdvance(selText);
    const qint64 x = selLeft + kTextRoom + selTextWidth < W ? selLeft + kTextInset : W - kTextInset - selTextWidth;
    g.drawText(int(x), int(selTop + kFirstLineDrop), QStringLiteral("Selection:"));
    g.drawText(int(x), int(selTop + kSecondLineDrop), selText);
  }
  g.setPen(QColor(kTextInk));
  g.drawText(W - kTextInset - metrics.horizontalAdvance(scrnText), H - kScreenTextLift, scrnText);
}

void ControlScreenSelectionInd::sdCanvas_Paint(QPainter& g) {
  if (mControlBox->isHidden() || !mLoadingStatic->isHidden()) return;
  g.drawImage(0, 0, sdBuffer);
}

// The device's screen selection keeps its indicator without knowing its type;
// the indicator's accessors live with the indicator.
ControlScreenSelectionInd* Tavi::myControlScreenSelectionInd() const { return mmyControlScreenSelectionInd; }

void Tavi::setMyControlScreenSelectionInd(ControlScreenSelectionInd* indicator) {
  mmyControlScreenSelectionInd = indicator;
}
