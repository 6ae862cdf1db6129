// The panel builder of the device object: one page per menu, one widget per
// listed control, placed by the layout codes of the menu's control list.
#include <QStackedWidget>

#include "KVControlContainer.h"
#include "KorvelPanel.h"
#include "MenuContainer.h"
#include "WidgetFactory.h"
#include "app/App.h"
#include "app/MainWindow.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "widgets/MenuContent.h"

namespace {

// Layout codes among a menu's control numbers, and how they move the cursor.
constexpr qint64 kCodeNewRow = 255;
constexpr qint64 kCodeSkip40 = 254;
constexpr qint64 kCodeSkip80 = 253;
constexpr qint64 kCodeSkip172 = 252;
constexpr qint64 kRowStep = 80;
constexpr qint64 kSkip40 = 40;
constexpr qint64 kSkip80 = 80;
constexpr qint64 kSkip172 = 172;

// Moves the cursor for a layout code; false when n is no layout code.
bool applyLayoutCode(qint64 n, qint64& x, qint64& y) {
  switch (n) {
    case kCodeNewRow:
      y += kRowStep;
      x = 0;
      return true;
    case kCodeSkip40:
      x += kSkip40;
      return true;
    case kCodeSkip80:
      x += kSkip80;
      return true;
    case kCodeSkip172:
      x += kSkip172;
      return true;
    default:
      return false;
  }
}

// A menu's page container stands on its page, out of view until its menu is clean.
void embedPage(QWidget* content, QWidget* page) {
  content->setParent(page);
  content->setGeometry(0, KVMenu::kPageParkedTop, content->width(), content->height());
  content->show();
}

}  // namespace

void KorvelPanel::BuildInterface(Korvel& device) {
  if (!device.menuContainer) {
    HalvCore::Log(3, QStringLiteral("BuildInterface() No panel for ") + device.name);
    return;
  }
  QStackedWidget* tabPanel = device.menuContainer->MenuTabPanel();

  qint64 menuIndex = 0;
  for (const std::shared_ptr<KVMenu>& menu : device.KVMenus) {
    qint64 x = 0;
    qint64 y = 0;
    // Page i is the page of menu i, so every entry gets its page.
    auto* page = new QWidget;
    tabPanel->addWidget(page);
    if (menu && menu->content) embedPage(menu->content, page);

    if (menu) {
      for (const qint64 n : menu->controlNumbers) {
        if (applyLayoutCode(n, x, y)) continue;
        const std::shared_ptr<KVControl> control =
            n >= 0 && n < Korvel::kControlSlots ? device.KVControls[static_cast<size_t>(n)] : nullptr;
        if (!control) {
          HalvCore::Log(3, QStringLiteral("BuildInterface() No control def for ") + QString::number(n) +
                               QLatin1Char(' ') + device.modelNumber + QLatin1Char(' ') + device.swVersion);
          continue;
        }
        device.BuildInterfaceControl(x, y, menuIndex, n, control->controlPUI);
        menu->controls.push_back(control);
      }
    }
    ++menuIndex;

    // A simulated device reports no values, so its pages are shown at once.
    if (device.simulated && menu) {
      menu->dirty = false;
      if (menu->content) menu->content->move(menu->content->x(), KVMenu::kPageShownTop);
    }
  }

  device.interfaceStatus = Korvel::kInterfaceBuilt;
  App* app = theApp();
  if (app && app->mainWin) app->mainWin->UpdateKVListItem(device.shared_from_this());
  device.menuContainer->setVisible(false);
  device.menuContainer->UpdateDisplay();
  if (app && app->selectedKV().get() == &device) device.Selected(true);
}

void KorvelPanel::BuildInterfaceControl(Korvel& device, qint64& x, qint64& y, qint64 menuIndex, qint64 controlNumber,
                                        qint64 controlPUI) {
  if (menuIndex < 0 || menuIndex >= static_cast<qint64>(device.KVMenus.size())) return;
  if (controlNumber < 0 || controlNumber >= Korvel::kControlSlots) return;
  const std::shared_ptr<KVMenu>& menu = device.KVMenus[static_cast<size_t>(menuIndex)];
  const std::shared_ptr<KVControl>& control = device.KVControls[static_cast<size_t>(controlNumber)];
  if (!menu || !control) return;

  if (controlPUI == WidgetFactory::kCompanionCode) {
    // The control after an audio level control carries its channel
    // assignment: the level widget refreshes on changes of either control.
    const std::shared_ptr<KVControl> previous =
        controlNumber > 0 ? device.KVControls[static_cast<size_t>(controlNumber - 1)] : nullptr;
    KVControlContainer* shared =
        previous && !previous->controlInstances.empty() ? previous->controlInstances.front().data() : nullptr;
    if (!shared) {
      HalvCore::Log(3, QStringLiteral("BuildInterfaceControl() No widget to share with control ") +
                           QString::number(controlNumber) + QLatin1Char(' ') + device.modelNumber + QLatin1Char(' ') +
                           device.swVersion);
      return;
    }
    control->controlInstances.emplace_back(shared);
    return;
  }

  const WidgetFactory::WidgetKind* kind = WidgetFactory::Find(controlPUI);
  if (!kind || !menu->content) return;

  KVControlContainer* widget = kind->create({device.modelNumber, *control});
  // Owner and number first: the widget reads its control while it is embedded.
  widget->owner = device.weak_from_this();
  widget->controlNumber = controlNumber;
  const int width = WidgetFactory::EmbeddedWidth(*kind, *widget);
  const int height = WidgetFactory::EmbeddedHeight(*kind, *widget);
  const int advance = WidgetFactory::Advance(*kind, *widget);
  widget->EmbedWithin(menu->content, static_cast<int>(x), static_cast<int>(y), width, height);
  x += advance;
  menu->controlContainers.emplace_back(widget);
  control->controlInstances.emplace_back(widget);
}
