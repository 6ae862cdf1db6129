/*
 * Builds the toolbar from one table, so the order on screen, the captions and the initial enabled
 * states are settled in one place. The constructor walks the table once, turns each row into an
 * action and stores that action in the member the row points to. The object name given there is
 * what the main window later uses to route a click or to enable an item.
 */
#include "MainToolbar.h"

#include <QAction>
#include <QIcon>
#include <QWidget>

#include "AppImages.h"

namespace {

enum class ToolKind { Button, FixedSpace, FlexibleSpace };

struct ToolDef {
  // Says which public member of the toolbar receives the action. The constructor writes through
  // it, so a new row needs a matching member.
  QAction* MainToolbar::*property;
  const char* name;
  ToolKind kind;
  const char* caption;
  const char* icon;  // nullptr for the spaces
  bool enabled;
};

constexpr int kFixedSpaceWidth = 16;
constexpr int kIconSize = 32;

// Left to right.
const ToolDef kTools[] = {
    {&MainToolbar::RebuildList, "RebuildList", ToolKind::Button, "Rebuild List", "Toolbar_Icon_Refresh", true},
    {&MainToolbar::SpacerTB1, "SpacerTB1", ToolKind::FixedSpace, "Untitled", nullptr, true},
    {&MainToolbar::SaveSettings, "SaveSettings", ToolKind::Button, "Save KV Settings", "Toolbar_Icon_KVSave",
     false},
    {&MainToolbar::LoadSettings, "LoadSettings", ToolKind::Button, "Load KV Settings", "Toolbar_Icon_KVLoad",
     false},
    {&MainToolbar::FlexSpaceToolItem1, "FlexSpaceToolItem1", ToolKind::FlexibleSpace, "Untitled", nullptr,
     true},
    {&MainToolbar::ScreenSelectTB, "ScreenSelectTB", ToolKind::Button, "Framepicker",
     "Toolbar_Icon_Framepicker", false},
    {&MainToolbar::Info, "Info", ToolKind::Button, "KV Info", "Toolbar_Icon_Info", false},
};

}  // namespace

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("myToolbar"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(kIconSize, kIconSize));
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Nothing offers to hide the toolbar.
  setContextMenuPolicy(Qt::PreventContextMenu);
  toggleViewAction()->setVisible(false);

  for (const ToolDef& def : kTools) {
    QAction* item = nullptr;
    if (def.kind == ToolKind::Button) {
      item = addAction(QIcon(AppImages::Get(QString::fromLatin1(def.icon))), QString::fromUtf8(def.caption));
    } else {
      // A toolbar has no stretch of its own, so an empty widget does the spacing. The expanding
      // one takes the spare width and pushes the items after it to the right edge.
      auto* space = new QWidget(this);
      if (def.kind == ToolKind::FixedSpace)
        space->setFixedWidth(kFixedSpaceWidth);
      else
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      item = addWidget(space);
      item->setText(QString::fromUtf8(def.caption));
    }
    item->setObjectName(QString::fromLatin1(def.name));
    item->setEnabled(def.enabled);
    item->setToolTip(QString());
    this->*def.property = item;
  }
}
