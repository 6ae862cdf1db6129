/*
 * Checks the About window: its fixed layout, the version line for each release stage, and its life
 * from menu command to deletion. The window is reached through the app's aboutWin pointer, which a
 * second open leaves unchanged and a close resets to null. Deletion is deferred, so the tests
 * flush those events before checking that the object is gone.
 */
#include <QPointer>

#include "WindowsTestSupport.h"
#include "app/MainMenu.h"
#include "windows/AboutWindow.h"

namespace {
using windowtest::WindowsTest;

TEST_F(WindowsTest, AboutControlsAsLaidOut) {
  AboutWindow w;
  EXPECT_EQ(w.windowTitle(), QString());
  EXPECT_EQ(w.size(), QSize(300, 262));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w.StaticText1->text().isEmpty()) << "the maker's notice";
  // The StaticText1 row compares the label's text with itself, so it pins only the geometry; the
  // check above ensures that the text isn't empty.
  windowtest::expectLayout(
      {
          {"StaticText1", w.StaticText1, {0, 224, 300, 32}, w.StaticText1->text()},
          {"KVIcon", w.KVIcon, {86, 21, 128, 128}, ""},
          {"AppNameStatic", w.AppNameStatic, {0, 158, 300, 36}, QString::fromUtf8("Korvel\u2122 Control")},
          {"VersionString", w.VersionString, {20, 197, 260, 24},
           AboutWindow::VersionText(App::ShortVersion, App::NonReleaseVersion, App::StageCode)},
      },
      &w);
  EXPECT_TRUE(w.AppNameStatic->font().bold());
  EXPECT_EQ(w.AppNameStatic->font().pixelSize(), 24);
  EXPECT_TRUE(w.VersionString->font().bold());
  EXPECT_EQ(w.VersionString->font().pixelSize(), 11);
  EXPECT_EQ(w.StaticText1->font().pixelSize(), 11);
  EXPECT_FALSE(w.KVIcon->isEnabled());
  EXPECT_EQ(w.KVIcon->focusPolicy(), Qt::NoFocus);
  // The icon is painted at the canvas origin.
  const QImage painted = w.KVIcon->grab().toImage();
  // A blank canvas would give the same colour at the centre and the corner.
  EXPECT_NE(painted.pixelColor(64, 64), painted.pixelColor(0, 0));
}

TEST_F(WindowsTest, VersionTextByStage) {
  struct Case {
    qint64 stage;
    const char* text;
  };
  // Only stage 3 gives the bare version; stages 0 to 2 add " Beta".
  const Case cases[] = {
      {3, "Version 3.2.1 (v849)"},
      {2, "Version 3.2.1 (v849) Beta"},
      {1, "Version 3.2.1 (v849) Beta"},
      {0, "Version 3.2.1 (v849) Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    EXPECT_EQ(AboutWindow::VersionText(QStringLiteral("3.2.1"), 849, c.stage), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(AboutWindow::VersionText(QStringLiteral("3.2.1"), 12849, 3), QStringLiteral("Version 3.2.1 (v12849)"))
      << "no digit grouping";
}

TEST_F(WindowsTest, AboutOpensOnceClosesForGoodAndIsNeverListed) {
  App* app = theApp();
  MainMenu::Dispatch(QStringLiteral("MenuItemAbout"));
  // QPointer turns null when the window is destroyed, so it can be tested safely after the close.
  QPointer<AboutWindow> first = app->aboutWin;
  ASSERT_TRUE(first);
  windowtest::activate(first);
  EXPECT_FALSE(listed(first));
  MainMenu::Dispatch(QStringLiteral("MenuItemAbout"));
  EXPECT_EQ(app->aboutWin, first.data()) << "one About window at a time";

  EXPECT_TRUE(MainMenu::Dispatch(QStringLiteral("CloseWindow")));
  EXPECT_EQ(app->aboutWin, nullptr);
  // Deferred deletes normally wait for the event loop, which doesn't run here, so they are
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first) << "closing releases it";

  MainMenu::Dispatch(QStringLiteral("MenuItemAbout"));
  ASSERT_NE(app->aboutWin, nullptr);
  QPointer<AboutWindow> second = app->aboutWin;
  // Closing the window directly must end the same way as the menu command did above.
  second->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second);
  EXPECT_EQ(app->aboutWin, nullptr);
}

}  // namespace
