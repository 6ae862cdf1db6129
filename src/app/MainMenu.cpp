/*
 * Builds the application's menu bar from static tables and carries out chosen items by name.
 * Triggering an item calls Dispatch, which tries the front window's handler, then the
 * application's, then the built-in Edit commands. UpdateMenus uses the same three sources to
 * enable items and finishes with the front window's own pass; here it runs when a menu opens,
 * before a shortcut of the bar is looked up and when Alt changes under an open menu. Handlers live
 * in a registry separate from the bar, so they can be bound before the bar exists, and a window's
 * entries go when it is destroyed.
 */
#include "MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTextEdit>

#include "App.h"

namespace {

constexpr char kAutoEnabledProperty[] = "korvelAutoEnabled";
// Also marks an action as the bar's own: isBarItem tests for its presence, so actions added
// without it are passed over.
constexpr char kKindProperty[] = "korvelItemKind";
constexpr char kShortcutProperty[] = "korvelShortcut";

struct ItemDef {
  const char* name;
  const char* text;  // UTF-8; "-" makes a separator
  const char* shortcut;
  // True lets UpdateMenus enable the item whenever a handler or a possible Edit command exists for
  // it. False means that each update disables it first, and the front window's enabling pass has
  // to turn it on again.
  bool autoEnabled;
  MainMenu::ItemKind kind;
  bool visible;
};

using Kind = MainMenu::ItemKind;

// The items of each menu, in menu order.
const ItemDef kFileItems[] = {
    {"CloseWindow", "Close Window", "Cmd+W", true, Kind::Ordinary, true},
    {"UntitledSeparator3", "-", "", true, Kind::Ordinary, true},
    {"RebuildListMenuItem", "Rebuild List\u2026", "Cmd+R", true, Kind::Ordinary, true},
    {"UntitledSeparator", "-", "", true, Kind::Ordinary, true},
    {"Rename", "Rename\u2026", "Cmd+Option+R", false, Kind::Ordinary, true},
    {"GetInfo", "Get Info\u2026", "Cmd+I", false, Kind::Ordinary, true},
    {"MI_OpenConsoleWin", "Open Console\u2026", "Cmd+Shift+O", false, Kind::Ordinary, true},
    {"MI_ShowFramepicker", "Show Framepicker", "", false, Kind::Ordinary, true},
    {"UntitledSeparator2", "-", "", true, Kind::Ordinary, true},
    {"SaveKorvelSettingstoFile", "Save Korvel Settings to File\u2026", "Cmd+S", false, Kind::Ordinary,
     true},
    {"LoadKorvelSettingsfromFile", "Load Korvel Settings from File\u2026", "Cmd+O", false,
     Kind::Ordinary, true},
    {"MI_SetDefaults", "Reset Korvel Settings to Default", "", false, Kind::Ordinary, true},
    {"UntitledSeparator1", "-", "", true, Kind::Ordinary, true},
    {"UpdateSoftware", "Update Korvel Software\u2026", "", false, Kind::Ordinary, true},
    {"GetSoftwareUpdates", "Get Korvel Software Updates\u2026", "", false, Kind::Ordinary, true},
    {"UntitledSeparator4", "-", "", true, Kind::Ordinary, true},
    {"OpenPrefWin", "Preferences\u2026", "Cmd+,", true, Kind::Preferences, true},
    {"LoadSimulated", "Load Simulated Korvels", "", true, Kind::Ordinary, true},
    {"UntitledSeparator0", "-", "", true, Kind::Ordinary, true},
    {"FileQuit", "&Quit", "Cmd+Q", true, Kind::Quit, true},
};

// These names are tied to editCommandOf; an item renamed here loses its built-in command unless
// the table there changes too.
const ItemDef kEditItems[] = {
    {"EditUndo", "&Undo", "Cmd+Z", true, Kind::Ordinary, true},
    {"UntitledMenu1", "-", "", true, Kind::Ordinary, true},
    {"EditCut", "Cu&t", "Cmd+X", true, Kind::Ordinary, true},
    {"EditCopy", "&Copy", "Cmd+C", true, Kind::Ordinary, true},
    {"EditPaste", "&Paste", "Cmd+V", true, Kind::Ordinary, true},
    {"EditClear", "&Delete", "", true, Kind::Ordinary, true},
    {"UntitledMenu0", "-", "", true, Kind::Ordinary, true},
    {"EditSelectAll", "Select &All", "Cmd+A", true, Kind::Ordinary, true},
};

const ItemDef kWindowItems[] = {
    {"MinimizeWindow", "Minimize", "Cmd+M", true, Kind::Ordinary, true},
    // The open windows' items follow this separator.
    {"UntitledSeparator5", "-", "", true, Kind::Ordinary, true},
};

const ItemDef kHelpItems[] = {
    {"MenuItemAbout", "About Korvel Control\u2026", "", true, Kind::ApplicationMenu, true},
    {"AppleMenuSep1", "-", "", true, Kind::ApplicationMenu, true},
    {"CheckForUpdates", "Check for Updates\u2026", "", true, Kind::Ordinary, true},
    {"HelpMenuSep2", "-", "", true, Kind::Ordinary, true},
    {"MI_GetSupport", "Get Korvel Support Online\u2026", "", true, Kind::Ordinary, true},
    {"MI_TaviMagic", "Get TaviMagic Bookmarklet\u2026", "", false, Kind::Ordinary, false},
};

QString key(const QString& name) { return name.toLower(); }

// ---- Handler registry -------------------------------------------------------

struct Registry {
  QHash<QString, MainMenu::Handler> application;
  // Keyed by address, so entries must go when the window does; otherwise a later window created at
  // the same address would inherit its handlers.
  QHash<const QObject*, QHash<QString, MainMenu::Handler>> windows;
  QHash<const QObject*, MainMenu::EnableMenuItems> passes;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Must be called before the window's first entry is inserted. An existing entry is taken as proof
// that the cleanup is already connected, so a call after the insert would connect nothing and the
// entry would stay behind.
void forgetWithWindow(QWidget* window) {
  Registry& r = registry();
  if (r.windows.contains(window) || r.passes.contains(window)) return;
  // The signal is sent when the widget part is already gone, so the pointer serves as a hash key
  // and nothing more.
  QObject::connect(window, &QObject::destroyed, [](QObject* gone) {
    registry().windows.remove(gone);
    registry().passes.remove(gone);
  });
}

// ---- The Edit commands, carried out on the focused text field ------------------

struct TextField {
  QLineEdit* line = nullptr;
  QTextEdit* rich = nullptr;
  QPlainTextEdit* plain = nullptr;
  explicit operator bool() const { return line || rich || plain; }
};

TextField focusedTextField() {
  QWidget* w = QApplication::focusWidget();
  if (!w) return {};
  for (QWidget* candidate : {w, w->parentWidget()}) {
    if (!candidate) continue;
    if (auto* line = qobject_cast<QLineEdit*>(candidate)) return {line, nullptr, nullptr};
    if (auto* rich = qobject_cast<QTextEdit*>(candidate)) return {nullptr, rich, nullptr};
    if (auto* plain = qobject_cast<QPlainTextEdit*>(candidate)) return {nullptr, nullptr, plain};
  }
  // Spin boxes and editable pop-ups edit through a line edit of their own.
  if (auto* line = w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
    return {line, nullptr, nullptr};
  return {};
}

enum class EditCommand { None, Undo, Cut, Copy, Paste, Clear, SelectAll };

// The keys are in the lower-case form that key() gives. None tells the caller that the name is not
// an Edit command.
EditCommand editCommandOf(const QString& name) {
  static const QHash<QString, EditCommand> commands = {
      {QStringLiteral("editundo"), EditCommand::Undo},   {QStringLiteral("editcut"), EditCommand::Cut},
      {QStringLiteral("editcopy"), EditCommand::Copy},   {QStringLiteral("editpaste"), EditCommand::Paste},
      {QStringLiteral("editclear"), EditCommand::Clear},
      {QStringLiteral("editselectall"), EditCommand::SelectAll}};
  return commands.value(key(name), EditCommand::None);
}

// A template because QTextEdit and QPlainTextEdit offer the same calls without a common base class
// that has them. Copy and Select All stay possible in a read-only field.
template <typename Edit>
bool canDoOnDocumentEdit(Edit* edit, EditCommand command) {
  const bool selection = edit->textCursor().hasSelection();
  const bool writable = !edit->isReadOnly();
  switch (command) {
    case EditCommand::Undo: return writable && edit->document()->isUndoAvailable();
    case EditCommand::Cut:
    case EditCommand::Clear: return writable && selection;
    case EditCommand::Copy: return selection;
    case EditCommand::Paste: return writable;
    case EditCommand::SelectAll: return !edit->document()->isEmpty();
    case EditCommand::None: break;
  }
  return false;
}

template <typename Edit>
void doOnDocumentEdit(Edit* edit, EditCommand command) {
  switch (command) {
    case EditCommand::Undo: edit->undo(); break;
    case EditCommand::Cut: edit->cut(); break;
    case EditCommand::Copy: edit->copy(); break;
    case EditCommand::Paste: edit->paste(); break;
    // textCursor() returns a copy, but its edits act on the shared document. Unlike cut, this
    // leaves the clipboard alone.
    case EditCommand::Clear: edit->textCursor().removeSelectedText(); break;
    case EditCommand::SelectAll: edit->selectAll(); break;
    case EditCommand::None: break;
  }
}

bool canDoEdit(EditCommand command) {
  const TextField field = focusedTextField();
  if (!field) return false;
  if (field.rich) return canDoOnDocumentEdit(field.rich, command);
  if (field.plain) return canDoOnDocumentEdit(field.plain, command);
  QLineEdit* line = field.line;
  const bool writable = !line->isReadOnly();
  switch (command) {
    case EditCommand::Undo: return writable && line->isUndoAvailable();
    case EditCommand::Cut:
    case EditCommand::Clear: return writable && line->hasSelectedText();
    case EditCommand::Copy: return line->hasSelectedText();
    case EditCommand::Paste: return writable;
    case EditCommand::SelectAll: return !line->text().isEmpty();
    case EditCommand::None: break;
  }
  return false;
}

bool doEdit(EditCommand command) {
  // Checked again at the moment of use, because focus and selection may have changed since the
  // last UpdateMenus. It also guarantees a field, so the last branch below can rely on field.line.
  if (!canDoEdit(command)) return false;
  const TextField field = focusedTextField();
  if (field.rich) {
    doOnDocumentEdit(field.rich, command);
  } else if (field.plain) {
    doOnDocumentEdit(field.plain, command);
  } else {
    QLineEdit* line = field.line;
    switch (command) {
      case EditCommand::Undo: line->undo(); break;
      case EditCommand::Cut: line->cut(); break;
      case EditCommand::Copy: line->copy(); break;
      case EditCommand::Paste: line->paste(); break;
      // Without a selection, del() would remove the character after the cursor; canDoEdit has
      // already made sure that something is selected.
      case EditCommand::Clear: line->del(); break;
      case EditCommand::SelectAll: line->selectAll(); break;
      case EditCommand::None: break;
    }
  }
  return true;
}

// ---- Shared instance and its watcher -------------------------------------------

QPointer<MainMenu>& sharedBar() {
  // Turns null by itself when the bar is deleted, after which instance() builds a new one. Unlike
  // instance(), reading it creates nothing.
  static QPointer<MainMenu> bar;
  return bar;
}

bool isBarItem(const QAction* item) { return item && item->property(kKindProperty).isValid(); }

// Holding Alt must not take the keyboard into the bar: here it is the key
// that reveals the service entries and changes the save command.
class NoAltNavigationStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QStyle* barStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    // The proxy owns the fresh base style made here, so the application's own style is not taken
    // over. A widget's setStyle does not take ownership, hence the parent set next.
    style = new NoAltNavigationStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  return style;
}

// Runs the enabling pass right before one of the bar's shortcuts is looked
// up, so a shortcut works without its menu having been opened first; and
// again while a menu of the bar is open and Alt goes down or up, so the
// open menu shows the Alt variants.
class MenuWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Watches without consuming: false is returned on every path, so the event goes on and the
  // shortcut lookup that follows meets the freshly enabled items.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
      return false;
    // The event also reaches the window before its widget; one pass is enough.
    if (!watched->isWidgetType()) return false;
    MainMenu* bar = sharedBar();
    if (!bar) return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
      if (matchesBarShortcut(bar, keyEvent)) MainMenu::UpdateMenus();
    } else if (keyEvent->key() == Qt::Key_Alt) {
      auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // The menu's own action carries the kind property from buildMenu, which tells a menu of the
      // bar from a context menu.
      if (open && isBarItem(open->menuAction())) MainMenu::UpdateMenus();
    }
    return false;
  }

 private:
  // Disabled items match as well, and must: Qt does not fire a disabled item's shortcut, and the
  // update that follows a match is what may enable it.
  static bool matchesBarShortcut(MainMenu* bar, const QKeyEvent* keyEvent) {
    const QKeySequence pressed(keyEvent->keyCombination());
    for (QAction* menuAction : bar->actions()) {
      QMenu* menu = menuAction->menu();
      if (!menu) continue;
      for (QAction* item : menu->actions())
        if (!item->shortcut().isEmpty() && item->shortcut() == pressed) return true;
    }
    return false;
  }
};

void installWatcher() {
  static bool installed = false;
  // One filter serves the whole program, even if the bar is built again; a second would run each
  // update twice. Without an application nothing is marked, so a later call can still install it.
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new MenuWatcher(qApp));
}

// Separators get a name and properties too, so Item() can find them, but no shortcut or trigger.
QAction* makeItem(QMenu* menu, const ItemDef& def) {
  const QString name = QString::fromLatin1(def.name);
  const QString text = QString::fromUtf8(def.text);
  QAction* item = text == QLatin1String("-") ? menu->addSeparator() : menu->addAction(text);
  item->setObjectName(name);
  item->setProperty(kAutoEnabledProperty, def.autoEnabled);
  item->setProperty(kKindProperty, int(def.kind));
  item->setVisible(def.visible);
  // Nothing may move an item into another menu: every item stays where it is declared.
  item->setMenuRole(QAction::NoRole);
  if (!item->isSeparator()) {
    const QString shortcut = QString::fromLatin1(def.shortcut);
    item->setProperty(kShortcutProperty, shortcut);
    item->setShortcut(MainMenu::ShortcutFromNotation(shortcut));
    item->setShortcutContext(Qt::ApplicationShortcut);
    // Items whose flag is off wait for an enabling pass.
    item->setEnabled(def.autoEnabled);
    QObject::connect(item, &QAction::triggered, item, [name] { MainMenu::Dispatch(name); });
  }
  return item;
}

template <size_t N>
void buildMenu(MainMenu* bar, const char* menuName, const char* menuText, const ItemDef (&items)[N]) {
  auto* menu = new QMenu(QString::fromUtf8(menuText), bar);
  menu->setObjectName(QString::fromLatin1(menuName));
  menu->setStyle(barStyle());
  QAction* top = menu->menuAction();
  top->setObjectName(QString::fromLatin1(menuName));
  top->setProperty(kAutoEnabledProperty, true);
  top->setProperty(kKindProperty, int(Kind::Ordinary));
  top->setProperty(kShortcutProperty, QString());
  top->setVisible(true);
  bar->addMenu(menu);
  for (const ItemDef& def : items) makeItem(menu, def);
  // Comes before the menu is shown, so it opens with its items up to date.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [] { MainMenu::UpdateMenus(); });
}

}  // namespace

// The shared pointer is not set until construction ends. Code called from here,
// _ApplicationAddMenuHandlers included, must therefore not ask for instance(), Item() or Menu(),
// which would start building another bar; binding handlers needs just the registry.
MainMenu::MainMenu() {
  setObjectName(QStringLiteral("MainMenu"));
  setNativeMenuBar(false);
  setStyle(barStyle());
  FileMenu();
  EditMenu();
  WindowMenu();
  HelpMenu();
  installWatcher();
  // The application's commands are bound as soon as there is a bar to choose them from.
  if (App* app = theApp()) app->_ApplicationAddMenuHandlers();
}

void MainMenu::FileMenu() { buildMenu(this, "FileMenu", "&File", kFileItems); }
void MainMenu::EditMenu() { buildMenu(this, "EditMenu", "&Edit", kEditItems); }
void MainMenu::WindowMenu() { buildMenu(this, "WindowMenu", "Window", kWindowItems); }
void MainMenu::HelpMenu() { buildMenu(this, "HelpMenu", "Help", kHelpItems); }

MainMenu* MainMenu::instance() {
  QPointer<MainMenu>& bar = sharedBar();
  if (!bar) bar = new MainMenu();
  return bar;
}

// Finds menus as well as items, ignoring case, and tries a menu's name before its contents. The
// bar is built if there is none yet; an unknown name gives null.
QAction* MainMenu::Item(const QString& name) {
  MainMenu* bar = instance();
  for (QAction* menuAction : bar->actions()) {
    if (menuAction->objectName().compare(name, Qt::CaseInsensitive) == 0) return menuAction;
    QMenu* menu = menuAction->menu();
    if (!menu) continue;
    for (QAction* item : menu->actions())
      if (isBarItem(item) && item->objectName().compare(name, Qt::CaseInsensitive) == 0) return item;
  }
  return nullptr;
}

QMenu* MainMenu::Menu(const QString& name) {
  QAction* top = Item(name);
  return top ? top->menu() : nullptr;
}

bool MainMenu::AutoEnabled(const QAction* item) {
  return item && item->property(kAutoEnabledProperty).toBool();
}

MainMenu::ItemKind MainMenu::Kind(const QAction* item) {
  return item ? ItemKind(item->property(kKindProperty).toInt()) : ItemKind::Ordinary;
}

QString MainMenu::DeclaredShortcut(const QAction* item) {
  return item ? item->property(kShortcutProperty).toString() : QString();
}

// "Cmd+Option+R" becomes "Ctrl+Alt+R"; Shift needs no change as both notations spell it alike. An
// empty notation gives an empty sequence, which means no shortcut.
QKeySequence MainMenu::ShortcutFromNotation(const QString& notation) {
  if (notation.isEmpty()) return {};
  QString portable = notation;
  portable.replace(QStringLiteral("Cmd+"), QStringLiteral("Ctrl+"));
  portable.replace(QStringLiteral("Option+"), QStringLiteral("Alt+"));
  return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

void MainMenu::AddMenuHandler(QWidget* window, const QString& name, Handler handler) {
  if (!window) return;
  forgetWithWindow(window);
  registry().windows[window].insert(key(name), std::move(handler));
}

void MainMenu::AddApplicationMenuHandler(const QString& name, Handler handler) {
  registry().application.insert(key(name), std::move(handler));
}

void MainMenu::SetEnableMenuItems(QWidget* window, EnableMenuItems pass) {
  if (!window) return;
  forgetWithWindow(window);
  registry().passes.insert(window, std::move(pass));
}

// Without an active window, the window that holds the bar stands in. A bar with no parent gives
// null, and then neither window handlers nor a pass apply.
QWidget* MainMenu::FrontWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  MainMenu* bar = sharedBar();
  if (bar && bar->parentWidget()) return bar->window();
  return nullptr;
}

// A window handler that returns false lets the search go on, whereas the application handler's
// answer is final. For EditCopy with a front handler that declines and no application handler,
// doEdit copies from the focused field; with an application handler, doEdit is not reached.
bool MainMenu::Dispatch(const QString& name) {
  const QString k = key(name);
  // Copies: a handler may close its window and so drop its own binding.
  if (QWidget* front = FrontWindow()) {
    const Handler handler = registry().windows.value(front).value(k);
    if (handler && handler()) return true;
  }
  if (const Handler handler = registry().application.value(k)) return handler();
  if (const EditCommand command = editCommandOf(name); command != EditCommand::None)
    return doEdit(command);
  return false;
}

void MainMenu::UpdateMenus() {
  MainMenu* bar = sharedBar();
  if (!bar) return;
  QWidget* front = FrontWindow();
  const Registry& r = registry();
  const QHash<QString, Handler> frontHandlers = r.windows.value(front);
  for (QAction* menuAction : bar->actions()) {
    QMenu* menu = menuAction->menu();
    if (!menu) continue;
    for (QAction* item : menu->actions()) {
      if (!isBarItem(item) || item->isSeparator()) continue;
      if (!AutoEnabled(item)) {
        item->setEnabled(false);
        continue;
      }
      const QString k = key(item->objectName());
      const EditCommand command = editCommandOf(k);
      // A handler counts by being registered; it is not asked whether it would act. Edit commands
      // depend on the focused field as it is now.
      const bool available = frontHandlers.contains(k) || r.application.contains(k) ||
                             (command != EditCommand::None && canDoEdit(command));
      item->setEnabled(available);
    }
  }
  // Runs last so that its decisions stand: it finds the flag-off items disabled and may also
  // override the items set above. The copy keeps it valid if the pass registers a replacement.
  if (const EnableMenuItems pass = r.passes.value(front)) pass();
}
