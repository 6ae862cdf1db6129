/*
 * Checks the screen, window frame, toolbar and frontmost helpers against made-up desktops, so the
 * results do not depend on the machine. A test sets a fake screen list, title bar height or input
 * state, calls the helper and compares plain numbers or pointers. The fakes are shared by the
 * process, so the fixture removes them after each test. Screen numbers are positions in the fake
 * list, starting at 0.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>
#include <QWidget>

#include "core/Exceptions.h"
#include "core/HalvCoreGUI.h"
#include "core/WindowExtensions.h"
#include "platform/InputState.h"
#include "platform/Screens.h"
#include "platform/WindowFrame.h"

namespace {
// Full and usable area are the same here. A test that needs them to differ has to build the Screen
// from two rectangles itself.
Screens::Screen screen(int x, int y, int w, int h) { return {QRect(x, y, w, h), QRect(x, y, w, h)}; }

class ScreenHelpersTest : public ::testing::Test {
 protected:
  // Also runs after a failed ASSERT or an exception, so a fake does not leak into the next test.
  // For screens, nullopt ends the fake, while an empty list means a desktop without screens.
  void TearDown() override {
    Screens::setFake(std::nullopt);
    WindowFrame::setFakeTitleBarHeight(std::nullopt);
    InputState::clearFake();
  }
};

// The box always includes the point 0,0, and the offsets say how far it reaches left of and above
// that point. With the second screen up and left, x runs from -1280 to 1920, giving width 3200 and
// offset 1280; y runs from -200 to 1080, giving height 1280 and offset 200. A single screen at
// 100,50 sized 800 by 600 gives 900 by 650, as the gap to the origin counts.
TEST_F(ScreenHelpersTest, ScreenLayoutIsTheBoxAroundAllScreensAndTheOrigin) {
  struct Case {
    const char* name;
    QVector<Screens::Screen> screens;
    HalvCoreGUI::ScreenLayout layout;
  };
  const Case cases[] = {
      {"no screens", {}, {0, 0, 0, 0}},
      {"one screen", {screen(0, 0, 1920, 1080)}, {1920, 1080, 0, 0}},
      {"second up and left",
       {screen(0, 0, 1920, 1080), screen(-1280, -200, 1280, 1024)},
       {3200, 1280, 1280, 200}},
      {"second right and below", {screen(0, 0, 1920, 1080), screen(1920, 500, 1280, 1024)},
       {3200, 1524, 0, 0}},
      {"screen away from the origin", {screen(100, 50, 800, 600)}, {900, 650, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screens::setFake(c.screens);
    const HalvCoreGUI::ScreenLayout got = HalvCoreGUI::GetScreenLayout();
    EXPECT_EQ(got.totalWidth, c.layout.totalWidth);
    EXPECT_EQ(got.totalHeight, c.layout.totalHeight);
    EXPECT_EQ(got.offsetX, c.layout.offsetX);
    EXPECT_EQ(got.offsetY, c.layout.offsetY);
  }
}

// The right and bottom edges are x + width and y + height, one more than the last pixel of a
// QRect. On a 1920 by 1080 screen the point 1920,1080 is therefore inside and 1921,1080 is not. A
// point on no screen gives -1.
TEST_F(ScreenHelpersTest, WhatScreenCountsAllFourEdgesAsInside) {
  struct Case {
    qint64 x, y, screen;
  };
  Screens::setFake(QVector<Screens::Screen>{screen(0, 0, 1920, 1080)});
  for (const Case& c : {Case{0, 0, 0}, Case{1920, 1080, 0}, Case{1921, 1080, -1},
                        Case{1920, 1081, -1}, Case{-1, 0, -1}})
    EXPECT_EQ(HalvCoreGUI::WhatScreen(c.x, c.y, false), c.screen) << c.x << "," << c.y;

  Screens::setFake(QVector<Screens::Screen>{screen(0, 0, 1920, 1080), screen(1920, 0, 1280, 1024),
                                            screen(-1280, -200, 1280, 1024)});
  // The shared edge belongs to the lower-numbered screen.
  for (const Case& c : {Case{1920, 500, 0}, Case{1921, 500, 1}, Case{3200, 1024, 1},
                        Case{-1280, -200, 2}, Case{-10, -10, 2}, Case{2500, 1050, -1}})
    EXPECT_EQ(HalvCoreGUI::WhatScreen(c.x, c.y, false), c.screen) << c.x << "," << c.y;

  // The explicit type makes this an empty list rather than an empty optional, which would end the
  // fake.
  Screens::setFake(QVector<Screens::Screen>{});
  EXPECT_EQ(HalvCoreGUI::WhatScreen(0, 0, false), -1);
}

// The usable area runs from y 25 to 1025. The point at y 10 is on the screen but above that area,
// and y 1025 still counts as its bottom edge.
TEST_F(ScreenHelpersTest, WhatScreenCanUseTheUsableArea) {
  Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1000)}});
  EXPECT_EQ(HalvCoreGUI::WhatScreen(10, 10, false), 0);
  EXPECT_EQ(HalvCoreGUI::WhatScreen(10, 10, true), -1);
  EXPECT_EQ(HalvCoreGUI::WhatScreen(10, 1025, true), 0);
}

// Each screen is 1000 wide, so a window from x 900 to 1300 has 100 on the first and 300 on the
// second, which wins. From 800 to 1200 both get 200 and the higher index is taken. Where no screen
// qualifies the answer is 0, not the -1 of WhatScreen, so the result alone does not tell whether
// the window is on that screen or whether there are screens at all.
TEST_F(ScreenHelpersTest, FindBestScreenPicksTheLargestOverlapOfScreensHoldingTheTop) {
  const QVector<Screens::Screen> sideBySide{screen(0, 0, 1000, 800), screen(1000, 0, 1000, 800)};
  struct Case {
    const char* name;
    QVector<Screens::Screen> screens;
    QRect content;
    qint64 best;
  };
  const Case cases[] = {
      {"one screen, whatever the window", {screen(0, 0, 1000, 800)}, QRect(5000, 5000, 10, 10), 0},
      {"no screens", {}, QRect(0, 0, 10, 10), 0},
      {"mostly on the second", sideBySide, QRect(900, 100, 400, 300), 1},
      {"mostly on the first", sideBySide, QRect(700, 100, 400, 300), 0},
      {"equal overlap goes to the higher index", sideBySide, QRect(800, 100, 400, 300), 1},
      {"top on the bottom edge does not qualify",
       {screen(0, 0, 1000, 800), screen(0, 800, 1000, 800)}, QRect(0, 800, 400, 300), 1},
      {"top on no screen", sideBySide, QRect(100, 900, 400, 300), 0},
      {"touching but not overlapping", sideBySide, QRect(2000, 100, 400, 300), 0},
  };
  // The widget is never shown; setting its geometry is enough for the helper to read it.
  QWidget window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screens::setFake(c.screens);
    window.setGeometry(c.content);
    EXPECT_EQ(WindowExtensions::FindBestScreen(&window), c.best);
  }
}

// Qt's geometry describes the content, the True functions the frame around it. A title bar of 28
// puts the outer top at 228 - 28 = 200 and the outer height at 400 + 28 = 428. The left edge and
// the width are the same for both.
TEST_F(ScreenHelpersTest, OuterFrameAddsTheTitleBarAboveTheContent) {
  WindowFrame::setFakeTitleBarHeight(28);
  QWidget window;
  window.setGeometry(100, 228, 640, 400);
  EXPECT_EQ(WindowExtensions::TrueLeft(&window), 100);
  EXPECT_EQ(WindowExtensions::TrueTop(&window), 200);
  EXPECT_EQ(WindowExtensions::TrueWidth(&window), 640);
  EXPECT_EQ(WindowExtensions::TrueHeight(&window), 428);

  // Setting a value to what it reads leaves the window where it is.
  WindowExtensions::SetTrueTop(&window, WindowExtensions::TrueTop(&window));
  WindowExtensions::SetTrueHeight(&window, WindowExtensions::TrueHeight(&window));
  EXPECT_EQ(window.geometry(), QRect(100, 228, 640, 400));

  // An outer top of 0 puts the content at y 28 and keeps its height.
  WindowExtensions::SetTrueTop(&window, 0);
  EXPECT_EQ(window.geometry(), QRect(100, 28, 640, 400));
  // The outer height includes the title bar, so 300 leaves 300 - 28 = 272 for the content. The top
  // stays in place.
  WindowExtensions::SetTrueHeight(&window, 300);
  EXPECT_EQ(window.geometry(), QRect(100, 28, 640, 272));
  WindowExtensions::SetTrueLeft(&window, -50);
  WindowExtensions::SetTrueWidth(&window, 500);
  EXPECT_EQ(window.geometry(), QRect(-50, 28, 500, 272));

  EXPECT_THROW(WindowExtensions::TrueTop(nullptr), NilObjectException);
  EXPECT_THROW(WindowExtensions::FindBestScreen(nullptr), NilObjectException);
}

// A missing name gives nullptr, but a name that belongs to a separator or an embedded widget
// raises TypeMismatchException. Callers have to allow for both.
TEST_F(ScreenHelpersTest, GetToolButtonFindsTheFirstItemByNameIgnoringCase) {
  QToolBar toolbar;
  const char* names[] = {"RebuildList", "SaveSettings", "ScreenSelectTB", "Info"};
  QList<QAction*> actions;
  for (const char* name : names) {
    QAction* action = toolbar.addAction(QString::fromLatin1(name));
    // The lookup goes by object name. The second "Info" below has another visible text, which
    // plays no part in the match.
    action->setObjectName(QString::fromLatin1(name));
    actions.append(action);
  }
  // Added after actions[3], which has the same name, so the search for "INFO" shows that the
  // earlier item wins.
  QAction* second = toolbar.addAction(QStringLiteral("again"));
  second->setObjectName(QStringLiteral("Info"));
  toolbar.addSeparator()->setObjectName(QStringLiteral("SpacerTB1"));
  // The name goes on the action that addWidget returns, not on the label. The toolbar takes
  // ownership of the label.
  toolbar.addWidget(new QLabel(QStringLiteral("label")))->setObjectName(QStringLiteral("FlexSpace"));

  EXPECT_EQ(HalvCoreGUI::GetToolButton(&toolbar, QStringLiteral("ScreenSelectTB")), actions[2]);
  EXPECT_EQ(HalvCoreGUI::GetToolButton(&toolbar, QStringLiteral("screenselecttb")), actions[2]);
  EXPECT_EQ(HalvCoreGUI::GetToolButton(&toolbar, QStringLiteral("INFO")), actions[3]);
  EXPECT_EQ(HalvCoreGUI::GetToolButton(&toolbar, QStringLiteral("Missing")), nullptr);
  EXPECT_THROW(HalvCoreGUI::GetToolButton(&toolbar, QStringLiteral("SpacerTB1")), TypeMismatchException);
  EXPECT_THROW(HalvCoreGUI::GetToolButton(&toolbar, QStringLiteral("FlexSpace")), TypeMismatchException);
  EXPECT_THROW(HalvCoreGUI::GetToolButton(nullptr, QStringLiteral("Info")), NilObjectException);
}

// Both states are faked in turn, so the answer does not depend on whether the test program really
// has the focus.
TEST_F(ScreenHelpersTest, FrontmostFollowsTheApplicationsActiveState) {
  for (bool frontmost : {true, false}) {
    InputState::Fake fake;
    fake.frontmost = frontmost;
    InputState::setFake(fake);
    EXPECT_EQ(HalvCoreGUI::FrontmostZTR(qApp), frontmost);
  }
  EXPECT_THROW(HalvCoreGUI::FrontmostZTR(nullptr), NilObjectException);
}
}  // namespace
