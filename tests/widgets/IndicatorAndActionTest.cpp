// The colour indicator and the action buttons: the colour table and its rule
// for values without an entry, the blocks a press queues, and the centred
// screen selection.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "DeviceWidgetFixture.h"
#include "device/link/Tavi.h"
#include "widgets/ControlDoIt.h"
#include "widgets/ControlMedDoIt.h"
#include "widgets/ControlMedFullCent.h"
#include "widgets/ControlWideColorBox.h"
#include "widgets/IndicatorColors.h"
#include "widgets/PictureButton.h"
#include "widgets/Shapes.h"

namespace {

// Drops the alpha byte, so opaque red, 0xFFFF0000, compares equal to 0xFF0000 as the table writes
// it.
QRgb rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

TEST(IndicatorColors, TableHasElevenCodes) {
  const std::vector<std::pair<qint64, QRgb>> table{
      {0, 0xE3E3E3}, {1, 0x000000}, {2, 0xFFFFFF}, {3, 0xA7A7A7}, {4, 0xFF0000},  {5, 0xFF8000},
      {6, 0xFFFF00}, {7, 0x00BB00}, {8, 0x0092D2}, {9, 0x0062FF}, {10, 0xCB006B},
  };
  for (const auto& [code, colour] : table) EXPECT_EQ(IndicatorColors::ColorFor(code), colour) << code;
  // -1 and 11 lie just outside the codes, 65 is the letter "A" as a first character, and -32768 is
  // the lowest value a report can carry.
  for (qint64 code : {-1LL, 11LL, 65LL, 255LL, -32768LL}) EXPECT_FALSE(IndicatorColors::ColorFor(code)) << code;
}

class ColorBoxTest : public DeviceWidgetFixture {};

TEST_F(ColorBoxTest, DotFollowsValueAndKeepsColourForCodesWithoutEntry) {
  auto control = addControl(40, 17, QStringLiteral("Signal"), 4);
  // Set before embedding, because the widget opens there and fills its labels from the control.
  control->controlUnitName = QStringLiteral("Lock");
  auto* box = embed<ControlWideColorBox>(40);
  EXPECT_EQ(box->ControlBox()->title(), QStringLiteral("Signal"));
  EXPECT_EQ(box->UnitLabel()->text(), QStringLiteral("Lock"));
  EXPECT_EQ(box->ControlBox()->geometry(), QRect(0, 0, 120, 70));
  EXPECT_EQ(rgb(box->Indicator()->FillColor()), 0xFF0000u);

  struct Step {
    qint16 value;
    QRgb shown;
  };
  // The steps depend on their order: 11 has no entry and keeps the red of code 4, 7 turns the dot
  // green, -3 keeps that green, and 0 has an entry again.
  for (const Step s : {Step{11, 0xFF0000}, Step{7, 0x00BB00}, Step{-3, 0x00BB00}, Step{0, 0xE3E3E3}}) {
    echo(40, s.value);
    EXPECT_EQ(rgb(box->Indicator()->FillColor()), s.shown) << s.value;
  }
  // Reports from the device must not be answered with blocks of our own.
  EXPECT_TRUE(queue().isEmpty());
}

// There is no earlier colour to keep, so the dot falls back to the colour of code 0.
TEST_F(ColorBoxTest, FirstValueWithoutEntryShowsLightGrey) {
  addControl(41, 17, QStringLiteral("Signal"), -1);
  auto* box = embed<ControlWideColorBox>(41);
  EXPECT_EQ(rgb(box->Indicator()->FillColor()), 0xE3E3E3u);
}

TEST_F(ColorBoxTest, DisabledFrameStillShowsTheColour) {
  addControl(42, 17, QStringLiteral("Signal"), 0);
  auto* box = embed<ControlWideColorBox>(42);
  // One report brings both the new value and the disabled state, and the value must still be
  // shown.
  echo(42, 9, false);
  EXPECT_FALSE(box->ControlBox()->isEnabled());
  EXPECT_EQ(rgb(box->Indicator()->FillColor()), 0x0062FFu);
}

TEST_F(ColorBoxTest, LongUnitNameDoesNotWidenTheLabel) {
  auto control = addControl(43, 17, QStringLiteral("Signal"), 0);
  control->controlUnitName = QStringLiteral("A very long unit name indeed");
  auto* box = embed<ControlWideColorBox>(43);
  // The label keeps its 77 pixels whatever the text needs, so the indicator's place is not
  // affected by the name.
  EXPECT_EQ(box->UnitLabel()->geometry(), QRect(9, 30, 77, 20));
  EXPECT_TRUE(box->UnitLabel()->alignment() & Qt::AlignRight);
}

class DoItTest : public DeviceWidgetFixture {
 protected:
  // The list and its count are separate fields of the control and must agree. The count is one
  // byte, so at most 255 items fit.
  std::shared_ptr<KVControl> addDoIt(qint64 number, QStringList items, qint16 value) {
    auto control = addControl(number, 9, QStringLiteral("Store"), value);
    control->controlValueList = items;
    control->controlValueListCount = quint8(items.size());
    return control;
  }
  // The first character of an item is its colour code: code(4) is the character with number 4
  // followed by " state".
  static QString code(int byte) { return QString(QChar(byte)) + QStringLiteral(" state"); }
};

TEST_F(DoItTest, PressQueuesValueZero) {
  addDoIt(200, {}, 0);
  auto* doIt = embed<ControlDoIt>(200);
  click(doIt->DoItButton());
  click(doIt->DoItButton());
  // Equal blocks are not merged: two presses are two actions.
  ASSERT_EQ(queue().size(), 2);
  EXPECT_EQ(queue().at(0), bytes({26, 200, 0, 0, 0}));
  EXPECT_EQ(queue().at(1), bytes({26, 200, 0, 0, 0}));
  // 200 is 0xC8. The bytes before the last add up to 7 + 26 + 200 = 233, and 256 - 233 = 23, or
  // 0x17, is the checksum.
  EXPECT_EQ(sendNextBlock(), bytes({0x07, 0x1A, 0xC8, 0x00, 0x00, 0x00, 0x17}));
}

TEST_F(DoItTest, SquareShowsTheCodeOfTheCurrentItem) {
  addDoIt(30, {code(4), code(7), QStringLiteral("A state")}, 0);
  auto* doIt = embed<ControlDoIt>(30);
  EXPECT_EQ(doIt->ControlBox()->title(), QStringLiteral("Store"));
  EXPECT_TRUE(doIt->Indicator()->isVisibleTo(doIt));
  EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0xFF0000u);
  // The value is an index into the list, not a colour code: 1 picks the second item, whose first
  // character is 7, green.
  echo(30, 1);
  EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0x00BB00u);
  echo(30, 2);  // 'A' is 65: no entry, the colour stays
  EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0x00BB00u);
}

TEST_F(DoItTest, ValueOutsideTheListOrEmptyItemIsNoEntry) {
  addDoIt(31, {code(4), QString(), code(9)}, 0);
  auto* doIt = embed<ControlDoIt>(31);
  EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0xFF0000u);
  // Index 1 is the empty item, 3 is one past the end, and the rest lie far outside or are
  // negative. None of them may reach into the list or change the colour.
  for (qint16 value : {qint16(1), qint16(3), qint16(200), qint16(-1), qint16(-32768)}) {
    echo(31, value);
    EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0xFF0000u) << value;
  }
  // A valid index works again after the bad ones: item 2 carries code 9.
  echo(31, 2);
  EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0x0062FFu);
}

// "Z" is 90 and has no entry. With no colour to keep, this square starts black, unlike the colour
// box, which starts light grey.
TEST_F(DoItTest, FirstItemWithoutEntryShowsBlack) {
  addDoIt(32, {QStringLiteral("Z")}, 0);
  auto* doIt = embed<ControlDoIt>(32);
  EXPECT_EQ(rgb(doIt->Indicator()->FillColor()), 0x000000u);
}

TEST_F(DoItTest, EmptyListHidesTheSquareButTheButtonSends) {
  addDoIt(33, {}, 0);
  auto* doIt = embed<ControlDoIt>(33);
  // Asks whether the square would show within its widget, which does not depend on the state of
  // the page.
  EXPECT_FALSE(doIt->Indicator()->isVisibleTo(doIt));
  click(doIt->DoItButton());
  EXPECT_EQ(queue().size(), 1);
}

TEST_F(DoItTest, DisabledControlDisablesTheButton) {
  addDoIt(34, {code(1)}, 0);
  auto* doIt = embed<ControlDoIt>(34);
  echo(34, 0, false);
  EXPECT_FALSE(doIt->DoItButton()->isEnabled());
  click(doIt->DoItButton());
  EXPECT_TRUE(queue().isEmpty());
  echo(34, 0, true);
  EXPECT_TRUE(doIt->DoItButton()->isEnabled());
}

TEST_F(DoItTest, WithoutOwnerAPressIsDropped) {
  addDoIt(35, {}, 0);
  auto* doIt = embedWithoutOwner<ControlDoIt>(35);
  click(doIt->DoItButton());
  EXPECT_TRUE(queue().isEmpty());
  // Control 35 is named "Store", but the name is reached through the owner, so the built-in title
  // stays.
  EXPECT_EQ(doIt->ControlBox()->title(), QStringLiteral("TextBox"));
}

class MedDoItTest : public DeviceWidgetFixture {};

TEST_F(MedDoItTest, ButtonCarriesTheNameAndSendsValueZero) {
  // The current value of 3 must not leak into the block: a press sends 0 whatever the control
  // holds.
  addControl(50, 25, QStringLiteral("Save Preset"), 3);
  auto* doIt = embed<ControlMedDoIt>(50);
  EXPECT_EQ(doIt->DoItPush()->text(), QStringLiteral("Save Preset"));
  EXPECT_EQ(doIt->ControlBox()->title(), QString());
  EXPECT_EQ(doIt->ControlBox()->geometry(), QRect(0, 13, 164, 57));
  // The position is measured from the widget itself, so it holds however the button is nested in
  // the frame.
  EXPECT_EQ(doIt->DoItPush()->mapTo(doIt, QPoint(0, 0)), QPoint(20, 31));
  click(doIt->DoItPush());
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 50, 0, 0, 0}));

  echo(50, 3, false);
  EXPECT_FALSE(doIt->DoItPush()->isEnabled());
}

class FullCentTest : public DeviceWidgetFixture {
 protected:
  void SetUp() override {
    DeviceWidgetFixture::SetUp();
    kv->modelNumber = QStringLiteral("Tavi 4K");
    addControl(60, 25, QStringLiteral("Full Screen"), 0);
  }
  // Made on first use, so a test that does not call this runs without a Tavi; the test of the
  // centre button without one relies on that.
  Tavi& tavi() {
    if (!kv->myTavi) kv->myTavi = std::make_shared<Tavi>(kv);
    return *kv->myTavi;
  }
  // The selection block that Tavi queues: [64][14][1][1][0][edges][aspect][checksum].
  static std::vector<qint64> selectionOf(const QByteArray& block) {
    // Edges are two bytes, high byte first: 5 and 160 give 5 * 256 + 160 = 1440. The casts to
    // quint8 matter because char may be signed, and 160 would then count as -96.
    auto edge = [&](int at) { return qint64(quint8(block.at(at)) * 256 + quint8(block.at(at + 1))); };
    return {edge(5), edge(7), edge(9), edge(11), quint8(block.at(13))};
  }
};

TEST_F(FullCentTest, FullScreenSendsValueZeroAndCaptionsStay) {
  auto* widget = embed<ControlMedFullCent>(60);
  EXPECT_EQ(widget->myFullscreenButton()->text(), QStringLiteral("Full Screen"));
  EXPECT_EQ(widget->CenterButton()->text(), QStringLiteral("Center"));
  EXPECT_FALSE(widget->myFullscreenButton()->Icon.isNull());
  EXPECT_FALSE(widget->CenterButton()->Icon.isNull());
  EXPECT_EQ(widget->myFullscreenButton()->mapTo(widget, QPoint(0, 0)), QPoint(6, 19));
  EXPECT_EQ(widget->CenterButton()->mapTo(widget, QPoint(0, 0)), QPoint(86, 19));
  click(widget->myFullscreenButton());
  ASSERT_EQ(queue().size(), 1);
  // The full screen button sends an ordinary value block and needs no Tavi, unlike the centre
  // button.
  EXPECT_EQ(queue().at(0), bytes({26, 60, 0, 0, 0}));
}

TEST_F(FullCentTest, CentreWithoutTaviDoesNothing) {
  auto* widget = embed<ControlMedFullCent>(60);
  click(widget->CenterButton());
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(FullCentTest, CentreSendsHalfWidthCentredSelection) {
  struct Case {
    qint64 width, height, aspect;
    std::vector<qint64> sent;
  };
  // Edges are left, right, top, bottom. Left is a quarter of the width rounded down, and right is
  // the width less left: 1366 gives 341 and 1025, so the odd pixel goes to the selection. Bottom
  // is likewise the height less top. The aspect moves only top and bottom; 3 leaves a selection of
  // no height at the middle, 540.
  const Case cases[] = {
      {1920, 1080, 0, {480, 1440, 180, 900, 0}},  {1920, 1080, 1, {480, 1440, 270, 810, 1}},
      {1920, 1080, 2, {480, 1440, 270, 810, 2}},  {1920, 1080, 3, {480, 1440, 540, 540, 3}},
      {1366, 768, 2, {341, 1025, 192, 576, 2}},   {1366, 768, 0, {341, 1025, 128, 640, 0}},
      {1025, 769, 1, {256, 769, 192, 577, 1}},    {0, 0, 2, {0, 0, 0, 0, 2}},
  };
  auto* widget = embed<ControlMedFullCent>(60);
  // One widget serves all cases, so the screen size and the aspect must be read at the click and
  // not when the widget opens.
  for (const Case& c : cases) {
    tavi().screenWidth = c.width;
    tavi().screenHeight = c.height;
    tavi().aspect = c.aspect;
    queue().clear();
    click(widget->CenterButton());
    ASSERT_EQ(queue().size(), 1);
    const QByteArray block = queue().at(0);
    // Stops the test before selectionOf reads up to index 13 of a block that is too short.
    ASSERT_EQ(block.size(), 15);
    EXPECT_EQ(quint8(block.at(0)), 64);
    EXPECT_EQ(selectionOf(block), c.sent) << c.width << "x" << c.height << " aspect " << c.aspect;
  }
}

TEST_F(FullCentTest, DisabledControlDisablesBothButtons) {
  auto* widget = embed<ControlMedFullCent>(60);
  echo(60, 0, false);
  EXPECT_FALSE(widget->myFullscreenButton()->isEnabled());
  EXPECT_FALSE(widget->CenterButton()->isEnabled());
}

}  // namespace
