/*
 * Tests how a SecondaryWindow closes, enters the Window menu, receives menu commands, resizes its
 * controls and gives up focus. Probe, a subclass, logs its events as strings, and the tests
 * compare that log with what the window, the menu and the focus show afterwards. The WindowsTest
 * fixture supplies the menu and a switch between running and quitting. Windows are brought to the
 * front with windowtest::activate, since listing and command routing depend on activation.
 */
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "WindowsTestSupport.h"
#include "app/MainMenu.h"
#include "windows/SecondaryWindow.h"

namespace {
using windowtest::WindowsTest;

// A window with one field, recording its events.
class Probe : public SecondaryWindow {
 public:
  Probe(Lifetime lifetime, Listing listing) : SecondaryWindow(lifetime, listing) {
    resize(200, 100);
    field = new QLineEdit(this);
    field->setGeometry(10, 10, 100, 20);
    // Logged before close(), so "CloseWindow" precedes any "Close" that the closing adds to
    // events.
    AddMenuHandler(QStringLiteral("CloseWindow"), [this] {
      events.append(QStringLiteral("CloseWindow"));
      close();
      return true;
    });
  }
  using SecondaryWindow::KeepToEdges;
  using SecondaryWindow::TakeFocusFromControls;

  QStringList events;
  QLineEdit* field = nullptr;

 protected:
  void Event_Activate() override { events.append(QStringLiteral("Activate")); }
  void Event_Close() override { events.append(QStringLiteral("Close")); }
  bool Event_MouseDown(const QPoint&) override {
    events.append(QStringLiteral("MouseDown"));
    TakeFocusFromControls();
    return false;
  }
};

using Lifetime = SecondaryWindow::Lifetime;
using Listing = SecondaryWindow::Listing;

struct CloseCase {
  const char* name;
  Lifetime lifetime;
  bool quitting;
  bool survives;   // the object still exists after the close
  // Differs from survives: a HiddenOnClose window closed while quitting gets Event_Close, yet its
  // object remains.
  bool closed;     // Event_Close ran
};

TEST_F(WindowsTest, ClosingHidesAWindowThatLivesOnUnlessTheProgramQuits) {
  const CloseCase cases[] = {
      {"lives on", Lifetime::HiddenOnClose, false, true, false},
      {"lives on, quitting", Lifetime::HiddenOnClose, true, true, true},
      {"closed for good", Lifetime::ClosedForGood, false, false, true},
      {"closed for good, quitting", Lifetime::ClosedForGood, true, false, true},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Quitting has to be in force before close(), because the same HiddenOnClose window merely
    // hides when the program runs on.
    if (c.quitting) quit();
    auto* window = new Probe(c.lifetime, Listing::Listed);
    // QPointer turns null when the object is destroyed, so the check below never touches a
    // dangling pointer.
    QPointer<Probe> alive(window);
    windowtest::activate(window);
    ASSERT_TRUE(listed(window));
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->events.contains(QStringLiteral("Close")), c.closed);
    if (!c.closed) {
      EXPECT_FALSE(listed(window)) << "a hidden window leaves the Window menu";
    }
    // Deferred deletions wait for the event loop, which doesn't run here, so they are delivered by
    // hand before looking at alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bool(alive), c.survives);
    // Frees a survivor; for a window already gone this deletes null, which does nothing.
    delete alive.data();
    // Undoes quit() and puts the fixture's menu back, so the next row starts with the program
    // running.
    resume();
  }
}

TEST_F(WindowsTest, AListedWindowEntersTheWindowMenuOnEveryActivation) {
  // Windows on the stack must be HiddenOnClose: a ClosedForGood one is deleted on closing, which
  // is only valid for heap objects.
  Probe listedWindow(Lifetime::HiddenOnClose, Listing::Listed);
  Probe unlisted(Lifetime::HiddenOnClose, Listing::NotListed);
  windowtest::activate(&unlisted);
  EXPECT_FALSE(listed(&unlisted));
  EXPECT_EQ(unlisted.events, QStringList{QStringLiteral("Activate")});

  windowtest::activate(&listedWindow);
  EXPECT_TRUE(listed(&listedWindow));
  listedWindow.close();
  EXPECT_FALSE(listed(&listedWindow));
  windowtest::activate(&listedWindow);
  EXPECT_TRUE(listed(&listedWindow));
  // Listed twice over its life but present once: closing removed the first entry, and the unlisted
  // window added none.
  EXPECT_EQ(WindowMenuManager::WindowMenuItems().size(), 1);
}

TEST_F(WindowsTest, WithoutAWindowMenuActivationListsNothingAndFailsNothing) {
  WindowMenuManager::Init(nullptr);
  Probe window(Lifetime::HiddenOnClose, Listing::Listed);
  windowtest::activate(&window);
  window.close();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowsTest, CloseWindowGoesToTheFrontWindowOnly) {
  Probe back(Lifetime::HiddenOnClose, Listing::Listed);
  Probe front(Lifetime::HiddenOnClose, Listing::Listed);
  windowtest::activate(&back);
  windowtest::activate(&front);
  EXPECT_TRUE(MainMenu::Dispatch(QStringLiteral("CloseWindow")));
  EXPECT_TRUE(front.events.contains(QStringLiteral("CloseWindow")));
  EXPECT_FALSE(front.isVisible());
  EXPECT_FALSE(back.events.contains(QStringLiteral("CloseWindow")));
  EXPECT_TRUE(back.isVisible());
}

TEST_F(WindowsTest, ControlsKeepTheirEdgesAsTheWindowGrows) {
  Probe window(Lifetime::HiddenOnClose, Listing::NotListed);
  struct Row {
    const char* name;
    Qt::Edges edges;
    // Right and bottom gaps are measured at 200 x 100. A control at x 10, width 20 leaves 170 on
    // the right; at width 250 its right side moves to 80, so it widens to 70 if the left is held
    // too, or shifts to x 60 if not.
    QRect grown;  // after growing by 50 x 30
  };
  const Row rows[] = {
      {"left and top", Qt::LeftEdge | Qt::TopEdge, {10, 10, 20, 10}},
      {"all four", Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge, {10, 10, 70, 40}},
      {"left, right, bottom", Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge, {10, 40, 70, 10}},
      {"right and bottom", Qt::RightEdge | Qt::BottomEdge, {60, 40, 20, 10}},
  };
  std::vector<QWidget*> controls;
  for (const Row& row : rows) {
    auto* control = new QWidget(&window);
    control->setGeometry(10, 10, 20, 10);
    window.KeepToEdges(control, row.edges);
    controls.push_back(control);
  }
  window.show();
  window.resize(250, 130);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(controls[i]->geometry(), rows[i].grown);
  }
}

TEST_F(WindowsTest, ABackgroundClickCanTakeTheFocusFromEveryControl) {
  Probe window(Lifetime::HiddenOnClose, Listing::NotListed);
  windowtest::activate(&window);
  window.field->setFocus();
  ASSERT_TRUE(window.field->hasFocus());
  // The point lies outside the field, which spans x 10 to 109 and y 10 to 29, so the window itself
  // gets the press.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 80));
  EXPECT_TRUE(window.events.contains(QStringLiteral("MouseDown")));
  EXPECT_FALSE(window.field->hasFocus());
  EXPECT_EQ(window.focusWidget(), &window);
}

}  // namespace
