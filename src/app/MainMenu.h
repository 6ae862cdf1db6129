#pragma once
#include <QMenuBar>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The program's menu bar: File, Edit, Window and Help. Here every window has
// its own bar, so the one bar lives on the main window and its shortcuts are
// application-wide: they reach the bar's commands from any window of the
// program.
//
// Items are addressed by name (the action's objectName, letter case ignored).
// A chosen item is routed by its name: the front window's handler of that
// name first, then the application's; the Edit items go to the focused text
// field. Items whose auto-enable flag is off are enabled only by an enabling
// pass; the bar runs one whenever a menu opens, whenever one of its shortcuts
// is about to fire, and when asked (after a selection change).
class MainMenu : public QMenuBar {
  Q_OBJECT
 public:
  using Handler = std::function<bool()>;
  using EnableMenuItems = std::function<void()>;

  // The item kinds of the bar. Here every item stays in the menu that
  // declares it; the kind is kept for what it says about the item.
  enum class ItemKind { Ordinary, ApplicationMenu, Preferences, Quit };

  // The shared bar, built on the first request. The main window installs it
  // as its own and then owns it; a later request after that window is gone
  // builds a new one.
  static MainMenu* instance();
  // The item of that name in any menu of the shared bar, or a top-level
  // menu's own item ("FileMenu", …); nullptr when none matches.
  static QAction* Item(const QString& name);
  // The menu of a top-level item ("FileMenu", "EditMenu", "WindowMenu", "HelpMenu").
  static QMenu* Menu(const QString& name);

  // Every item of the bar with the flags it was declared with.
  static bool AutoEnabled(const QAction* item);
  static ItemKind Kind(const QAction* item);
  // The declared shortcut in the program's notation ("Cmd+Option+R");
  // Command is Ctrl and Option is Alt here.
  static QString DeclaredShortcut(const QAction* item);
  // "Cmd+Option+R" -> Ctrl+Alt+R.
  static QKeySequence ShortcutFromNotation(const QString& notation);

  // Handlers. A window's handlers apply while it is the front window; the
  // application's whatever window is in front. Binding a name again replaces
  // the handler; a window's bindings go with the window.
  static void AddMenuHandler(QWidget* window, const QString& name, Handler handler);
  static void AddApplicationMenuHandler(const QString& name, Handler handler);
  static void SetEnableMenuItems(QWidget* window, EnableMenuItems pass);

  // Carries out the command of that name as if its item had been chosen.
  // The result is the handler's (false when nothing handled it).
  static bool Dispatch(const QString& name);
  // Brings every item up to date: auto-enabled items by whether their command
  // can be carried out, all others disabled, then the front window's pass.
  static void UpdateMenus();

  // The program's front window: the active window, else the main window.
  static QWidget* FrontWindow();

 private:
  MainMenu();
  void FileMenu();
  void EditMenu();
  void WindowMenu();
  void HelpMenu();
};
