#include "app/IdleAccessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {

// A control's usual parts, each announcing a text as it is filled in.
struct AnnouncingWidgets {
  std::unique_ptr<QGroupBox> box = std::make_unique<QGroupBox>();
  QPointer<QLabel> label = new QLabel(box.get());
  QPointer<QLineEdit> field = new QLineEdit(box.get());
  QPointer<QPushButton> button = new QPushButton(box.get());
  void fill(const QString& text) {
    box->setTitle(text);
    label->setText(text);
    field->setText(text);
    button->setText(text);
  }
};

TEST(IdleAccessibility, WithNoListenerWidgetsKeepStandInsThatGoWithThem) {
  ASSERT_FALSE(QAccessible::isActive());
  const int before = IdleAccessibility::standInCount();
  {
    AnnouncingWidgets widgets;
    widgets.fill(QStringLiteral("Gain"));
    EXPECT_GE(IdleAccessibility::standInCount(), before + 4);
    // What Qt finds for the widget reports itself invalid, so the
    // announcement went no further, and it belongs to the right widget.
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(widgets.label);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->isValid());
    EXPECT_EQ(found->object(), widgets.label.data());
    // Announcing again finds the same one instead of making another.
    const int filled = IdleAccessibility::standInCount();
    widgets.fill(QStringLiteral("Trim"));
    EXPECT_EQ(IdleAccessibility::standInCount(), filled);
  }
  EXPECT_EQ(IdleAccessibility::standInCount(), before);
}

TEST(IdleAccessibility, ListeningStartsDropsEveryStandInAndLeavesTheWidgets) {
  AnnouncingWidgets widgets;
  widgets.fill(QStringLiteral("Gain"));
  ASSERT_GT(IdleAccessibility::standInCount(), 0);
  QAccessible::setActive(true);
  EXPECT_EQ(IdleAccessibility::standInCount(), 0);
  // The widgets stay whole and go on announcing; the cache holds nothing
  // stale for them.
  widgets.fill(QStringLiteral("Trim"));
  ASSERT_FALSE(widgets.label.isNull());
  QAccessibleInterface* found = QAccessible::queryAccessibleInterface(widgets.field);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->object(), widgets.field.data());
  QAccessible::setActive(false);
}

int askedOfLateFactory = 0;
QAccessibleInterface* lateFactory(const QString&, QObject*) {
  ++askedOfLateFactory;
  return nullptr;
}

TEST(IdleAccessibility, InstalledAgainItIsAskedFirstOnceMore) {
  // A factory installed after ours (as Qt's own is by another application
  // object) is asked first...
  QAccessible::installFactory(lateFactory);
  {
    AnnouncingWidgets widgets;
    widgets.fill(QStringLiteral("Gain"));
  }
  EXPECT_GT(askedOfLateFactory, 0);
  // ...until ours is installed again.
  IdleAccessibility::install();
  askedOfLateFactory = 0;
  {
    const int before = IdleAccessibility::standInCount();
    AnnouncingWidgets widgets;
    widgets.fill(QStringLiteral("Gain"));
    EXPECT_GT(IdleAccessibility::standInCount(), before);
  }
  EXPECT_EQ(askedOfLateFactory, 0);
  QAccessible::removeFactory(lateFactory);
}

}  // namespace
