// The screen-selection indicator: opening and registering, the canvas size
// by the input's proportions, the selection rectangle and the texts as drawn.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include "device/interface/DeviceFixture.h"
#include "device/link/Tavi.h"
#include "selection_link/ControlScreenSelectionInd.h"

namespace {

constexpr quint8 kIndicatorCode = 23;
constexpr qint64 kControl = 10;
const QRgb kScreen = 0xFF628BB6;
const QRgb kSelection = 0xFF426A94;
const QRgb kBlack = 0xFF000000;
const QRgb kNoInput = 0xFFC7C7C7;

bool bright(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200; }
bool dark(QRgb pixel) { return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }

// The first and last columns of [x0, x1) holding a pixel the test accepts in
// the rows [y0, y1); -1 when none.
std::pair<int, int> inkColumns(const QImage& picture, int x0, int x1, int y0, int y1, bool (*ink)(QRgb)) {
  int first = -1, last = -1;
  for (int x = std::max(0, x0); x < std::min(picture.width(), x1); ++x)
    for (int y = std::max(0, y0); y < std::min(picture.height(), y1); ++y)
      if (ink(picture.pixel(x, y))) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The pictures' bold system font, its size in pixels: the picture has a
// fixed size, so its texts keep their size in it whatever the screen's dpi.
QFont pictureFont(int pixels) {
  QFont font;
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

// The width of a text in the pictures' 11-pixel font.
int textWidth(const QString& text) {
  QImage picture(1, 1, QImage::Format_RGB32);
  QPainter g(&picture);
  g.setFont(pictureFont(11));
  return g.fontMetrics().horizontalAdvance(text);
}

// The rows [first, last] holding ink of the test's kind in the columns
// [x0, x1) and rows [y0, y1); -1 when none.
std::pair<int, int> inkRows(const QImage& picture, int x0, int x1, int y0, int y1, bool (*ink)(QRgb)) {
  const QImage turned = picture.transformed(QTransform().rotate(90).scale(1, -1));
  return inkColumns(turned, y0, y1, x0, x1, ink);
}

// The ink rows of a text as the pictures draw it on its baseline.
std::pair<int, int> referenceRows(const QString& text, int pixels, int baseline, QRgb ink) {
  QImage picture(320, 201, QImage::Format_RGB32);
  picture.fill(kScreen);
  QPainter g(&picture);
  g.setFont(pictureFont(pixels));
  g.setPen(QColor(ink));
  g.drawText(10, baseline, text);
  g.end();
  return inkRows(picture, 0, 320, 0, 201, qRed(ink) > 128 ? bright : dark);
}

class IndicatorTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    kv->myTavi = std::make_shared<Tavi>(kv);
    addControl(kControl, kIndicatorCode, QStringLiteral("Input"));
  }

  // Made and embedded as the panel builder does it.
  ControlScreenSelectionInd* open(const std::shared_ptr<Korvel>& owner) {
    auto* widget = new ControlScreenSelectionInd();
    widget->owner = owner;
    widget->controlNumber = kControl;
    widget->EmbedWithin(&page, 0, 0, widget->width(), widget->height());
    return widget;
  }

  void status(qint64 width, qint64 height, qint64 left, qint64 right, qint64 top, qint64 bottom) {
    Tavi& tavi = *kv->myTavi;
    tavi.screenWidth = width, tavi.screenHeight = height;
    tavi.cropLeft = left, tavi.cropRight = right, tavi.cropTop = top, tavi.cropBottom = bottom;
  }

  QWidget page;
};

TEST_F(IndicatorTest, OpeningNamesTheBoxAndRegistersWithTheDevice) {
  ControlScreenSelectionInd* first = open(kv);
  EXPECT_EQ(first->ControlBox()->title(), "Input");
  EXPECT_EQ(kv->myTavi->myControlScreenSelectionInd(), first);
  EXPECT_EQ(first->LoadingStatic()->text(), "Loading…");
  EXPECT_EQ(first->geometry(), QRect(0, 0, 336, 230));
  EXPECT_EQ(first->sdCanvas()->geometry(), QRect(8, 22, 320, 201));
  EXPECT_EQ(first->LoadingStatic()->geometry(), QRect(-19, 105, 374, 20));
  // the last one opened is the registered one
  ControlScreenSelectionInd* second = open(kv);
  EXPECT_EQ(kv->myTavi->myControlScreenSelectionInd(), second);

  const auto simulated = makeDevice();
  simulated->simulated = true;
  addControlTo(simulated, kControl, kIndicatorCode, QStringLiteral("Input"));
  EXPECT_EQ(open(simulated)->LoadingStatic()->text(), "Simulated Korvel");

  ControlScreenSelectionInd* ownerless = open(nullptr);
  EXPECT_EQ(ownerless->ControlBox()->title(), "Control Name");
  releaseDevice(simulated);
}

TEST_F(IndicatorTest, ThePanelBuilderMakesAndRegistersIt) {
  addMenu(QStringLiteral("Picture"), {kControl});
  kv->BuildInterface();
  ASSERT_EQ(kv->KVControls[kControl]->controlInstances.size(), 1u);
  auto* widget = qobject_cast<ControlScreenSelectionInd*>(kv->KVControls[kControl]->controlInstances[0].data());
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(kv->myTavi->myControlScreenSelectionInd(), widget);
}

TEST_F(IndicatorTest, CanvasTakesTheInputsProportions) {
  const struct {
    int width, height;
    QSize canvas;
  } cases[] = {
      {1366, 768, {320, 201}},  // none: the layout's size on a first update
      {1920, 1080, {320, 180}}, {1280, 720, {320, 180}},  {3840, 2160, {320, 180}},
      {1366, 768, {320, 180}},  // none: the size the last update gave
      {1920, 1200, {320, 200}}, {1680, 1050, {320, 200}}, {1024, 768, {268, 201}},
      {1600, 1200, {268, 201}}, {1280, 1024, {250, 200}},
  };
  ControlScreenSelectionInd* widget = open(kv);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    status(c.width, c.height, 0, c.width - 1, 0, c.height - 1);
    widget->SpecialUpdateDisplay();
    EXPECT_EQ(widget->sdCanvas()->size(), c.canvas);
    EXPECT_EQ(widget->sdBuffer.size(), c.canvas);
    EXPECT_EQ(widget->sdCanvas()->pos(), QPoint(8, 22));
  }
}

TEST_F(IndicatorTest, SelectionInCanvasPixelsAndItsTexts) {
  const struct {
    const char* name;
    int width, height, left, right, top, bottom;
    QRect rectangle;
    const char* selText;
  } cases[] = {
      {"a quarter in the middle", 1920, 1080, 480, 1439, 270, 809, {80, 45, 160, 90}, "960px by 540px"},
      {"the whole input", 1920, 1080, 0, 1919, 0, 1079, {0, 0, 320, 180}, "1920px by 1080px"},
      {"cut, not rounded", 1680, 1050, 100, 199, 0, 261, {19, 0, 19, 49}, "100px by 262px"},
  };
  ControlScreenSelectionInd* widget = open(kv);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status(c.width, c.height, c.left, c.right, c.top, c.bottom);
    widget->SpecialUpdateDisplay();
    EXPECT_EQ(QRect(widget->selLeft, widget->selTop, widget->selWidth, widget->selHeight), c.rectangle);
    EXPECT_EQ(widget->selText, c.selText);
    EXPECT_EQ(widget->scrnText, QString("Screen: %1px by %2px").arg(c.width).arg(c.height));
  }
}

// The worked example, pixel by pixel where nothing is written over it.
TEST_F(IndicatorTest, DrawsTheSelectionAndItsTextsWhereTheyBelong) {
  ControlScreenSelectionInd* widget = open(kv);
  status(1920, 1080, 480, 1439, 270, 809);
  widget->SpecialUpdateDisplay();
  const QImage& picture = widget->sdBuffer;
  ASSERT_EQ(picture.size(), QSize(320, 180));
  EXPECT_TRUE(widget->LoadingStatic()->isHidden());

  const struct {
    int x, y;
    QRgb colour;
  } pixels[] = {
      {0, 0, kBlack},       {319, 179, kBlack},    {1, 1, kScreen},       {79, 44, kScreen},
      {80, 45, kBlack},     {81, 46, kBlack},      {82, 47, kSelection},  {239, 134, kBlack},
      {238, 133, kBlack},   {237, 132, kSelection}, {240, 135, kScreen},  {160, 100, kSelection},
      {80, 134, kBlack},    {239, 45, kBlack},
  };
  for (const auto& p : pixels) EXPECT_EQ(picture.pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;

  // "Selection:" and the size text start 5 in from the selection's left
  // edge (glyphs may start a pixel or two in); the screen text ends at 315.
  const auto [selectionStart, selectionEnd] = inkColumns(picture, 82, 238, 48, 60, bright);
  const auto [sizeStart, sizeEnd] = inkColumns(picture, 82, 238, 62, 74, bright);
  EXPECT_GE(selectionStart, 85);
  EXPECT_LE(selectionStart, 87);
  EXPECT_GE(sizeStart, 85);
  EXPECT_LE(sizeStart, 87);
  const auto [screenStart, screenEnd] = inkColumns(picture, 1, 319, 160, 173, bright);
  EXPECT_LE(screenEnd, 315);
  EXPECT_GE(screenEnd, 312);
  EXPECT_GE(screenStart, 315 - textWidth(widget->scrnText));
}

TEST_F(IndicatorTest, SizeTextWithoutRoomMovesToTheRightEdge) {
  ControlScreenSelectionInd* widget = open(kv);
  status(1920, 1080, 1700, 1919, 0, 539);
  widget->SpecialUpdateDisplay();
  EXPECT_EQ(widget->selLeft, 283);
  const int width = textWidth(widget->selText);
  // selTop is 0: the size text sits on the baseline 28
  const auto [start, end] = inkColumns(widget->sdBuffer, 1, 319, 17, 29, bright);
  EXPECT_GE(start, 320 - 5 - width);
  EXPECT_LE(start, 320 - 5 - width + 2);
  EXPECT_LE(end, 315);
}

TEST_F(IndicatorTest, NoInputPicture) {
  ControlScreenSelectionInd* widget = open(kv);
  status(1920, 1080, 480, 1439, 270, 809);
  widget->SpecialUpdateDisplay();
  status(0, 0, 0, 0, 0, 0);
  widget->SpecialUpdateDisplay();
  const QImage& picture = widget->sdBuffer;
  ASSERT_EQ(picture.size(), QSize(320, 180));
  EXPECT_EQ(picture.pixel(0, 0), kBlack);
  EXPECT_EQ(picture.pixel(1, 1), kNoInput);
  EXPECT_EQ(picture.pixel(319, 179), kBlack);
  // "No Input" centred at 160, sitting on the baseline 100.
  const auto [start, end] = inkColumns(picture, 1, 319, 80, 101, dark);
  ASSERT_GT(start, 0);
  EXPECT_NEAR((start + end) / 2.0, 160, 2);
  EXPECT_EQ(inkColumns(picture, 1, 319, 1, 80, dark).first, -1);
  // the selection and its texts stay as the last picture left them
  EXPECT_EQ(widget->selLeft, 80);
  EXPECT_EQ(widget->selText, "960px by 540px");
}

// An input with one side 0 has no scale: the input and its sizes only.
TEST_F(IndicatorTest, OneSideZeroShowsNoSelection) {
  ControlScreenSelectionInd* widget = open(kv);
  status(1920, 0, 10, 100, 0, 0);
  widget->SpecialUpdateDisplay();
  EXPECT_EQ(widget->sdCanvas()->size(), QSize(320, 201));
  EXPECT_EQ(widget->scrnText, "Screen: 1920px by 0px");
  EXPECT_EQ(widget->selText, "91px by 1px");
  EXPECT_EQ(widget->sdBuffer.pixel(100, 60), kScreen);
}

// Before its first update the canvas shows nothing; a hidden box is not updated.
TEST_F(IndicatorTest, PaintsOnlyOnceUpdatedAndVisible) {
  ControlScreenSelectionInd* widget = open(kv);
  status(1920, 1080, 0, 1919, 0, 1079);
  QImage canvas(320, 201, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter g(&canvas);
    widget->sdCanvas_Paint(g);
  }
  EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFFF);
  widget->ControlBox()->hide();
  widget->SpecialUpdateDisplay();
  EXPECT_FALSE(widget->LoadingStatic()->isHidden());
  widget->ControlBox()->show();
  widget->SpecialUpdateDisplay();
  {
    QPainter g(&canvas);
    widget->sdCanvas_Paint(g);
  }
  EXPECT_EQ(canvas.pixel(0, 0), kBlack);
  EXPECT_EQ(canvas.pixel(150, 100), kSelection);
}


// The picture's texts stand as tall as the layout drew them, one unit one
// pixel, and clear of the selection's frame lines above them.
TEST_F(IndicatorTest, TheTextsAreSetInPixelsOfThePicture) {
  ControlScreenSelectionInd* widget = open(kv);
  status(1920, 1080, 480, 1439, 270, 809);
  widget->SpecialUpdateDisplay();
  const QImage& picture = widget->sdBuffer;
  // selTop 45: the frame lines are the rows 45 and 46, the baselines 59 and 73.
  EXPECT_EQ(inkRows(picture, 82, 238, 47, 60, bright), referenceRows("Selection:", 11, 59, 0xFEFFFE));
  EXPECT_EQ(inkRows(picture, 82, 238, 61, 78, bright), referenceRows(widget->selText, 11, 73, 0xFEFFFE));
  EXPECT_EQ(inkRows(picture, 240, 319, 150, 179, bright), referenceRows(widget->scrnText, 11, 172, 0xFEFFFE));
  EXPECT_GT(inkRows(picture, 82, 238, 47, 60, bright).first, 47);

  status(0, 0, 0, 0, 0, 0);
  widget->SpecialUpdateDisplay();
  EXPECT_EQ(inkRows(widget->sdBuffer, 1, 319, 1, 179, dark), referenceRows("No Input", 14, 100, 0x000000));
}

}  // namespace
