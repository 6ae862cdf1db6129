// The widget base: the embedding helper opens a widget at once, even on a
// page that is parked out of view or hidden.
#include <gtest/gtest.h>

#include <QWidget>

#include "DeviceFixture.h"

namespace {

class OpeningWidget : public KVControlContainer {
 public:
  int opens = 0;
  int refreshes = 0;
  qint64 numberAtOpen = -1;
  bool ownerAtOpen = false;
  bool visibleAtOpen = true;

  void Open() override {
    ++opens;
    numberAtOpen = controlNumber;
    ownerAtOpen = owner.lock() != nullptr;
    visibleAtOpen = isVisible();
    KVControlContainer::Open();
  }
  void UpdateDisplay() override { ++refreshes; }
};

class KVControlContainerTest : public DeviceFixture {};

TEST_F(KVControlContainerTest, ConstructionClearsTheEditFlag) {
  OpeningWidget widget;
  EXPECT_FALSE(widget.userInput);
  EXPECT_EQ(widget.displayValue, 0);
  EXPECT_EQ(widget.myControl, nullptr);
  EXPECT_TRUE(widget.owner.expired());
}

TEST_F(KVControlContainerTest, EmbeddingOnAHiddenParkedPageOpensAtOnce) {
  QWidget page;  // never shown, as a page of a hidden panel
  auto* widget = new OpeningWidget;
  widget->owner = kv;
  widget->controlNumber = 17;

  widget->EmbedWithin(&page, 172, 10000, 164, 70);

  EXPECT_EQ(widget->opens, 1);
  EXPECT_EQ(widget->refreshes, 1);  // the open step ends with a refresh
  EXPECT_EQ(widget->numberAtOpen, 17);
  EXPECT_TRUE(widget->ownerAtOpen);
  EXPECT_FALSE(widget->visibleAtOpen);
  EXPECT_EQ(widget->parentWidget(), &page);
  EXPECT_EQ(widget->geometry(), QRect(172, 10000, 164, 70));
  EXPECT_FALSE(widget->isHidden());  // shown as soon as its page is

  page.show();
  EXPECT_EQ(widget->opens, 1);  // showing the page does not open it again
}

}  // namespace
