// The check box and the pop-up: the blocks they build themselves, how they
// follow the device's echo, and the pop-up's choosing state.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListView>

#include "DeviceWidgetFixture.h"
#include "widgets/ControlCheckBox.h"
#include "widgets/ControlPullDown.h"

namespace {

class CheckBoxTest : public DeviceWidgetFixture {};

TEST_F(CheckBoxTest, OpenShowsNameUnitAndValue) {
  struct Case {
    qint16 value;
    bool checked;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{255, true}, Case{-1, true}}) {
    auto control = addControl(7, 2, QStringLiteral("Phantom & Power"), c.value);
    control->controlUnitName = QStringLiteral("48 V");
    auto* box = embed<ControlCheckBox>(7);
    EXPECT_EQ(box->CheckBox()->isChecked(), c.checked) << c.value;
    EXPECT_EQ(box->ControlBox()->title(), QStringLiteral("Phantom && Power"));
    EXPECT_EQ(box->CheckBox()->text(), QStringLiteral("48 V"));
    EXPECT_EQ(box->ControlBox()->geometry(), QRect(0, 0, 164, 70));
    EXPECT_EQ(box->CheckBox()->geometry(), QRect(8, 30, 149, 20));
    EXPECT_TRUE(queue().isEmpty());
    delete box;
  }
}

TEST_F(CheckBoxTest, ClickSendsTheOppositeAndWaitsForTheEcho) {
  addControl(7, 2, QStringLiteral("Mute"), 0);
  auto* box = embed<ControlCheckBox>(7);

  click(box->CheckBox());
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 7, 0, 1, 0}));
  EXPECT_FALSE(box->CheckBox()->isChecked()) << "the box waits for the device";

  // On the wire the 5-byte block is framed with its own length.
  EXPECT_EQ(sendNextBlock(), bytes({0x07, 0x1A, 0x07, 0x00, 0x01, 0x00, 0xD7}));

  echo(7, 1);
  EXPECT_TRUE(box->CheckBox()->isChecked());

  click(box->CheckBox());
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 7, 0, 0, 0}));
  EXPECT_TRUE(box->CheckBox()->isChecked());
}

TEST_F(CheckBoxTest, RefusedChangeLeavesTheBoxAsTheDeviceSays) {
  addControl(9, 2, QStringLiteral("Mute"), 0);
  auto* box = embed<ControlCheckBox>(9);
  click(box->CheckBox());
  // The device answers with its unchanged value: the echo still refreshes.
  echo(9, 0);
  EXPECT_FALSE(box->CheckBox()->isChecked());
}

TEST_F(CheckBoxTest, ReleaseOutsideStillSendsAndTwoClicksSendTwice) {
  addControl(12, 2, QStringLiteral("Mute"), 0);
  auto* box = embed<ControlCheckBox>(12);

  press(box->CheckBox());
  release(box->CheckBox(), QPoint(400, 300));
  click(box->CheckBox());
  ASSERT_EQ(queue().size(), 2);
  EXPECT_EQ(queue().at(0), bytes({26, 12, 0, 1, 0}));
  EXPECT_EQ(queue().at(1), bytes({26, 12, 0, 1, 0}));
}

TEST_F(CheckBoxTest, RefreshBetweenPressAndReleaseDecidesTheValueSent) {
  addControl(3, 2, QStringLiteral("Mute"), 0);
  auto* box = embed<ControlCheckBox>(3);
  press(box->CheckBox());
  kv->KVControls[3]->controlValueCurrent = 1;
  box->UpdateDisplay();
  release(box->CheckBox());
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 3, 0, 0, 0}));
}

TEST_F(CheckBoxTest, EnabledStateFollowsEveryRefresh) {
  addControl(4, 2, QStringLiteral("Mute"), 1);
  auto* box = embed<ControlCheckBox>(4);
  EXPECT_TRUE(box->CheckBox()->isEnabled());

  echo(4, 1, false);
  EXPECT_FALSE(box->ControlBox()->isEnabled());
  EXPECT_FALSE(box->CheckBox()->isEnabled());
  click(box->CheckBox());
  EXPECT_TRUE(queue().isEmpty()) << "a disabled box takes no click";

  echo(4, 0, true);
  EXPECT_TRUE(box->CheckBox()->isEnabled());
  EXPECT_FALSE(box->CheckBox()->isChecked());
}

TEST_F(CheckBoxTest, WithoutOwnerNothingIsQueued) {
  addControl(5, 2, QStringLiteral("Mute"), 0);
  auto* box = embedWithoutOwner<ControlCheckBox>(5);
  click(box->CheckBox());
  EXPECT_TRUE(queue().isEmpty());
}

class PopupTest : public DeviceWidgetFixture {
 protected:
  std::shared_ptr<KVControl> addList(qint64 number, QStringList items, qint16 value) {
    auto control = addControl(number, 3, QStringLiteral("Input"), value);
    control->controlValueList = items;
    control->controlValueListCount = quint8(items.size());
    return control;
  }
  // The user's choice of a row from the open menu.
  static void choose(ControlPullDown* popup, int row) {
    press(popup->PopupMenu());
    popup->PopupMenu()->setCurrentIndex(row);
    popup->PopupMenu()->hidePopup();
  }
};

TEST_F(PopupTest, OpenFillsRowsAndSelectsTheValueWithoutSending) {
  addList(21, {QStringLiteral("Mic"), QStringLiteral("Line"), QStringLiteral("USB")}, 2);
  auto* popup = embed<ControlPullDown>(21);
  ASSERT_EQ(popup->PopupMenu()->count(), 3);
  EXPECT_EQ(popup->PopupMenu()->itemText(0), QStringLiteral("Mic"));
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 2);
  EXPECT_EQ(popup->ControlBox()->title(), QStringLiteral("Input"));
  EXPECT_EQ(popup->PopupMenu()->geometry(), QRect(8, 30, 149, 20));
  EXPECT_FALSE(popup->userInput);
  EXPECT_TRUE(queue().isEmpty());

  echo(21, 0);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 0);
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(PopupTest, ChoosingFromTheMenuSendsTheRow) {
  addList(21, {QStringLiteral("Mic"), QStringLiteral("Line"), QStringLiteral("USB")}, 2);
  auto* popup = embed<ControlPullDown>(21);

  // A real choice: a press opens the menu, the keyboard picks the first row.
  press(popup->PopupMenu());
  EXPECT_TRUE(popup->userInput);
  QAbstractItemView* menu = popup->PopupMenu()->view();
  ASSERT_TRUE(menu->isVisible());
  menu->setCurrentIndex(popup->PopupMenu()->model()->index(0, 0));
  QTest::keyClick(menu, Qt::Key_Return);

  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 21, 0, 0, 0}));
  EXPECT_FALSE(popup->userInput);
  EXPECT_EQ(sendNextBlock(), bytes({0x07, 0x1A, 0x15, 0x00, 0x00, 0x00, 0xCA}));
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 0) << "the pop-up shows the choice at once";

  echo(21, 0);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 0);
}

TEST_F(PopupTest, DeviceValueDuringAChoiceWaitsForTheNextRefresh) {
  addList(22, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 0);
  auto* popup = embed<ControlPullDown>(22);
  press(popup->PopupMenu());
  // A report while the menu is open is not shown, not even the enabled state.
  kv->commControlState = Korvel::kStateWaitRefresh;
  kv->ReceiveData(framed(bytes({25, 22, 0, 2, 1})));
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 0);
  EXPECT_TRUE(popup->ControlBox()->isEnabled());

  popup->PopupMenu()->setCurrentIndex(1);
  popup->PopupMenu()->hidePopup();
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 22, 0, 1, 0}));
  echo(22, 2, false);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 2);
  EXPECT_FALSE(popup->ControlBox()->isEnabled());
}

TEST_F(PopupTest, ChangeThatFollowsNoPressIsNotSent) {
  addList(23, {QStringLiteral("A"), QStringLiteral("B")}, 0);
  auto* popup = embed<ControlPullDown>(23);
  popup->PopupMenu()->setCurrentIndex(1);
  EXPECT_TRUE(queue().isEmpty());
  echo(23, 0);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 0);
}

TEST_F(PopupTest, MenuDismissedWithoutAChoiceKeepsTheWidgetChoosing) {
  addList(24, {QStringLiteral("A"), QStringLiteral("B")}, 0);
  auto* popup = embed<ControlPullDown>(24);
  press(popup->PopupMenu());
  popup->PopupMenu()->hidePopup();
  echo(24, 1);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 0) << "refreshes stay skipped until a choice";
  choose(popup, 1);
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 24, 0, 1, 0}));
  EXPECT_FALSE(popup->userInput);
}

TEST_F(PopupTest, EmptyListHasNoRowsAndSendsNothing) {
  addList(25, {}, 0);
  auto* popup = embed<ControlPullDown>(25);
  EXPECT_EQ(popup->PopupMenu()->count(), 0);
  press(popup->PopupMenu());
  EXPECT_TRUE(popup->userInput);
  popup->PopupMenu()->hidePopup();
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(PopupTest, RowIndexUpTo254GoesInTheLowByte) {
  QStringList items;
  for (int i = 0; i < 255; ++i) items << QStringLiteral("Item %1").arg(i);
  addList(26, items, 0);
  auto* popup = embed<ControlPullDown>(26);
  EXPECT_EQ(popup->PopupMenu()->count(), 255);
  choose(popup, 254);
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), bytes({26, 26, 0, 254, 0}));
}

TEST_F(PopupTest, ValueThatIsNoRowSelectsNothing) {
  addList(27, {QStringLiteral("A"), QStringLiteral("B")}, 5);
  auto* popup = embed<ControlPullDown>(27);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), -1);
  echo(27, -1);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), -1);
  echo(27, 1);
  EXPECT_EQ(popup->PopupMenu()->currentIndex(), 1);
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(PopupTest, ListShorterThanItsCountGetsEmptyRows) {
  auto control = addList(28, {QStringLiteral("A")}, 0);
  control->controlValueListCount = 3;
  auto* popup = embed<ControlPullDown>(28);
  ASSERT_EQ(popup->PopupMenu()->count(), 3);
  EXPECT_EQ(popup->PopupMenu()->itemText(2), QString());
}

TEST_F(PopupTest, WithoutOwnerOpenDoesNothing) {
  addList(29, {QStringLiteral("A")}, 0);
  auto* popup = embedWithoutOwner<ControlPullDown>(29);
  EXPECT_EQ(popup->PopupMenu()->count(), 0);
  EXPECT_EQ(popup->ControlBox()->title(), QString());
}

}  // namespace
