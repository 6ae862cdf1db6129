/*
 * Lays the Settings window out at fixed positions, fills its controls from the stored preferences
 * and writes each change back through PrefManager as it is made. A toolbar click travels by the
 * action's object name to ShowPrefSection, which picks the page and the pushed button. The frame
 * colour is shared through FramepickerIPC::selectionFrameColor: the swatch and the colour panel
 * are filled from it, and a pick updates it before it is stored and sent. The screen chooser comes
 * from outside through PlaceScreenChooser, and a timer started by the show event and stopped by
 * the hide event refreshes it.
 */
#include "PreferenceWindow.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/App.h"
#include "app/AppImages.h"
#include "app/MainWindow.h"
#include "core/HalvCore.h"
#include "core/HalvCoreGUI.h"
#include "core/PrefManager.h"
#include "selection_link/FramepickerIPC.h"
#include "widgets/PictureButton.h"

namespace {

// Each name is both the object name of a toolbar action and the name ShowPrefSection compares
// with, so a click finds its page only while both sides use these constants.
const QString kGeneralButton = QStringLiteral("GeneralPrefsTB");
const QString kSelectionButton = QStringLiteral("ScreenSelectionPrefsTB");

// Values are stored under these exact keys; with a changed key, a value stored under the old one
// would no longer be found and the default would apply.
const QString kSortOrderKey = QStringLiteral("KVListSortOrder");
const QString kLoadSimulatedKey = QStringLiteral("LoadSimulatedOnOpen");
const QString kFrameColorKey = QStringLiteral("frameColor");

// These are the stored numbers and also the row indexes of KVListSortSelect, so the items must be
// added in this order.
constexpr int kSortByName = 0;
constexpr int kSortByModel = 1;
constexpr int kLabelPixels = 13;
constexpr int kToolbarIconSize = 32;
// Only the colour counts: the frame is opaque (transparency byte 00).
constexpr quint32 kOpaqueRgbMask = 0xFFFFFF;
// Where the colour panel shows, as the platform is asked for it.
const QRect kColorPanelFrame(0, 0, 230, 415);

// Dark above and left, light below and right: the swatch looks sunk into its button.
const QColor kSwatchTopLeft(0x2B, 0x2A, 0x2A);
const QColor kSwatchBottomRight(0x9C, 0x9C, 0x9C);

// The rectangle is relative to the page, which owns the label. With pixels left at 0 the label
// keeps its default font.
QLabel* label(QWidget* page, const QString& text, QRect at, int pixels = 0) {
  auto* l = new QLabel(text, page);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(at);
  if (pixels > 0) {
    QFont font = l->font();
    font.setPixelSize(pixels);
    l->setFont(font);
  }
  return l;
}

// Drops the top byte, so 0x00FF8000 becomes an opaque colour of red 255, green 128, blue 0.
QColor colorOf(quint32 color) { return QColor::fromRgb(color & kOpaqueRgbMask); }

}  // namespace

// ---- PreferenceToolbar --------------------------------------------------

PreferenceToolbar::PreferenceToolbar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(kToolbarIconSize, kToolbarIconSize));
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Toggle buttons of one group: pushing one releases the other.
  auto* pages = new QActionGroup(this);
  pages->setExclusive(true);
  // The object name set here is what myPreferenceToolbar_Action later hands to ShowPrefSection;
  // the caption is only for display.
  const auto button = [this, pages](const QString& name, const QString& caption, const char* icon, bool pushed) {
    QAction* item = addAction(QIcon(AppImages::Get(QString::fromLatin1(icon))), caption);
    item->setObjectName(name);
    item->setCheckable(true);
    item->setChecked(pushed);
    item->setToolTip(QString());
    pages->addAction(item);
    return item;
  };
  // General starts pushed to agree with the page Event_Open brings to the front.
  GeneralPrefsTB = button(kGeneralButton, QStringLiteral("General"), "Toolbar_Icon_General", true);
  ScreenSelectionPrefsTB = button(kSelectionButton, QStringLiteral("Selection"), "Toolbar_Icon_Framepicker", false);
}

// ---- ColorIndicatorRect -------------------------------------------------

ColorIndicatorRect::ColorIndicatorRect(QWidget* parent) : QWidget(parent) {
  // A click on the swatch is a click on the button around it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorIndicatorRect::SetFillColor(const QColor& color) {
  fill = color;
  update();
}

// The light lines are drawn last, so the two corners they share with the dark ones, bottom left
// and top right, end up light. QRect's corners lie inside the rectangle (0 to 15 for a 16-point
// swatch), so no line is cut off.
void ColorIndicatorRect::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const QRect all = rect();
  g.fillRect(all, fill);
  g.setPen(kSwatchTopLeft);
  g.drawLine(all.topLeft(), all.topRight());
  g.drawLine(all.topLeft(), all.bottomLeft());
  g.setPen(kSwatchBottomRight);
  g.drawLine(all.bottomLeft(), all.bottomRight());
  g.drawLine(all.topRight(), all.bottomRight());
}

// ---- PreferenceWindow ---------------------------------------------------

PreferenceWindow::PreferenceWindow()
    : SecondaryWindow(Lifetime::HiddenOnClose, Listing::Listed, nullptr,
                      Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setWindowTitle(QStringLiteral("Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Not resizable: the window is as large as its toolbar and pages.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  myPreferenceToolbar = new PreferenceToolbar(this);
  layout->addWidget(myPreferenceToolbar);
  // actionTriggered comes from a user's click and not from setChecked, so ShowPrefSection can push
  // a button without being called again.
  connect(myPreferenceToolbar, &QToolBar::actionTriggered, this,
          [this](QAction* item) { myPreferenceToolbar_Action(myPreferenceToolbar, item); });

  auto* content = new QWidget(this);
  // The controls on the pages are placed by hand and give the layout no size to work with, so the
  // fixed size here is what the window's own size is computed from.
  content->setFixedSize(kPageWidth, kPageHeight);
  layout->addWidget(content);
  PrefPagePanel = new QStackedWidget(content);
  PrefPagePanel->setGeometry(0, 0, kPageWidth, kPageHeight);
  auto* general = new QWidget;
  auto* selection = new QWidget;
  // The order of adding gives the page indexes: general must come first to be kGeneralPage (0),
  // selection second to be kSelectionPage (1).
  PrefPagePanel->addWidget(general);
  PrefPagePanel->addWidget(selection);

  StaticText1 = label(general, QStringLiteral("Korvel List:"), {20, 23, 133, 20}, kLabelPixels);
  StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  SimOnOpen = new QCheckBox(QStringLiteral("Load Simulated Korvels on Open"), general);
  SimOnOpen->setGeometry(165, 67, 248, 20);
  QFont checkFont = SimOnOpen->font();
  checkFont.setPixelSize(kLabelPixels);
  SimOnOpen->setFont(checkFont);

  ScreenChooserArea = new QWidget(selection);
  ScreenChooserArea->setGeometry(20, 43, 480, 320);
  ScreenChooserArea->setFocusPolicy(Qt::NoFocus);

  StaticText3 = label(selection, QStringLiteral("Framepicker Color"), {49, 371, 137, 20}, kLabelPixels);
  SelectionScreenLabel = label(selection, QStringLiteral("Click on the display you would like the Framepicker to appear."),
                               {20, 14, 480, 20});

  ChangeColorButton = new PictureButton(selection);
  ChangeColorButton->setGeometry(20, 369, 24, 24);
  ChangeColorButton->SetAcceptFocus(false);
  ChangeColorButton->MacButtonType = PictureButton::kFrameBevel;
  connect(ChangeColorButton, &PictureButton::Action, this, &PreferenceWindow::ChangeColorButton_Action);
  // Inside the button, 4 points from each of its edges.
  ColorIndicator = new ColorIndicatorRect(ChangeColorButton);
  ColorIndicator->setGeometry(4, 4, 16, 16);

  ClearMenuCache = new QPushButton(QStringLiteral("Clear Menu Cache"), general);
  ClearMenuCache->setGeometry(327, 112, 140, 22);
  connect(ClearMenuCache, &QPushButton::clicked, this, &PreferenceWindow::ClearMenuCache_Action);

  KVListSortSelect = new QComboBox(general);
  KVListSortSelect->setGeometry(165, 24, 125, 20);
  KVListSortSelect->addItems({QStringLiteral("Sort by Name"), QStringLiteral("Sort by Model")});
  KVListSortSelect->setCurrentIndex(kSortByName);

  ClearMenuCacheLabel = label(general, QStringLiteral("Clearing the Menu Cache can resolve problems with loading Korvel Menus."),
                              {53, 112, 247, 48});
  ClearMenuCacheLabel->setWordWrap(true);
  ClearMenuCacheLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  setTabOrder(SimOnOpen, ClearMenuCache);
  setTabOrder(ClearMenuCache, KVListSortSelect);

  DisplaySelectionUpdateTimer = new QTimer(this);
  // Only the interval is set here; showEvent starts the timer, so a window that is made but not
  // yet shown refreshes nothing.
  DisplaySelectionUpdateTimer->setInterval(kScreenRefreshMs);
  connect(DisplaySelectionUpdateTimer, &QTimer::timeout, this, &PreferenceWindow::DisplaySelectionUpdateTimer_Action);

  KVListSortSelect_Open();
  SimOnOpen_Open();
  // Connected after the stored values are in: loading them is no user's change.
  connect(KVListSortSelect, &QComboBox::currentIndexChanged, this, &PreferenceWindow::KVListSortSelect_Change);
  connect(SimOnOpen, &QCheckBox::toggled, this, &PreferenceWindow::SimOnOpen_Action);

  AddMenuHandler(QStringLiteral("CloseWindow"), [this] { return _CloseWindow_Action(); });
  // Applies the fixed size now instead of at the first show, so the window already has its final
  // size when it is positioned beforehand.
  layout->activate();
  Event_Open();
}

// Runs once, at the end of the constructor, and not at each show: a window that was hidden and is
// shown again keeps the page it was on. It replaces the constructor's plain title with one that
// carries the program name.
void PreferenceWindow::Event_Open() {
  PrefPagePanel->setCurrentIndex(kGeneralPage);
  setWindowTitle(HalvCore::programName + QStringLiteral(" Settings"));
  ColorIndicator->SetFillColor(colorOf(FramepickerIPC::selectionFrameColor));
}

// The panel becomes a child of ScreenChooserArea and is destroyed with it. Passing the current
// panel again only exchanges its update function, and passing null removes the panel, after which
// the timer finds nothing to refresh.
void PreferenceWindow::PlaceScreenChooser(QWidget* chooser, std::function<void()> update) {
  // Deletion waits for the event loop, so the old panel can be replaced from inside one of its own
  // event handlers.
  if (displaySelector && displaySelector != chooser) displaySelector->deleteLater();
  displaySelector = chooser;
  displaySelectorUpdate = std::move(update);
  if (!chooser) return;
  chooser->setParent(ScreenChooserArea);
  chooser->setGeometry(0, 0, ScreenChooserArea->width(), ScreenChooserArea->height());
  chooser->setFocusPolicy(Qt::NoFocus);
  chooser->setAutoFillBackground(false);
  // Changing a widget's parent hides it, so it has to be shown again explicitly.
  chooser->show();
}

void PreferenceWindow::ShowPrefSection(const QString& name) {
  int page = -1;
  if (name.compare(kGeneralButton, Qt::CaseInsensitive) == 0) page = kGeneralPage;
  if (name.compare(kSelectionButton, Qt::CaseInsensitive) == 0) page = kSelectionPage;
  if (page < 0) {
    HalvCore::Log(3, QStringLiteral("ShowPrefSection(): No settings page named ") + name);
    return;
  }
  PrefPagePanel->setCurrentIndex(page);
  // A call from code has to push the button itself; after a click it is already pushed and this
  // changes nothing. The exclusive group releases the other button.
  if (QAction* button = HalvCoreGUI::GetToolButton(myPreferenceToolbar, name)) button->setChecked(true);
}

// Pads with zeros to eight digits: 0x00FF8000 gives "&h00FF8000". Only the digits are put in upper
// case, the "h" stays small.
QString PreferenceWindow::ColorText(quint32 color) {
  return QStringLiteral("&h") + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

void PreferenceWindow::myPreferenceToolbar_Action(QToolBar*, QAction* item) {
  if (item) ShowPrefSection(item->objectName());
}

// ---- General page -------------------------------------------------------

void PreferenceWindow::KVListSortSelect_Open() {
  // Any stored order but "by model" sorts by name, and shows so.
  const qint64 stored = PrefManager::GetPrefInteger(kSortOrderKey, kSortByName);
  // A stored 7, for example, shows as row 0. The 7 itself stays stored until the user picks
  // another order, because the change signal is not connected yet at this point.
  KVListSortSelect->setCurrentIndex(stored == kSortByModel ? kSortByModel : kSortByName);
}

// The new order is stored before the main window is asked to update its list, so an update that
// reads the preference finds the new value.
void PreferenceWindow::KVListSortSelect_Change() {
  PrefManager::SetPrefInt(kSortOrderKey, KVListSortSelect->currentIndex());
  App* app = theApp();
  if (app && app->mainWin) app->mainWin->UpdateKVList();
}

void PreferenceWindow::SimOnOpen_Open() {
  SimOnOpen->setChecked(PrefManager::GetPrefBool(kLoadSimulatedKey, false));
}

void PreferenceWindow::SimOnOpen_Action() { PrefManager::SetPrefBool(kLoadSimulatedKey, SimOnOpen->isChecked()); }

void PreferenceWindow::ClearMenuCache_Action() {
  const App* app = theApp();
  const QString folder = app ? app->cacheFolderItem : QString();
  // Without an App or a folder path there is nothing to empty, and the click ends without a log
  // line.
  if (folder.isEmpty()) return;
  const QFileInfo info(folder);
  // What the link points at is not ours to empty.
  if (info.isSymLink()) {
    HalvCore::Log(3, QStringLiteral("ClearMenuCache(): The menu cache folder is a symbolic link, left alone: ") + folder);
    return;
  }
  // exists() follows links, so a link whose target is gone would also count as missing here; the
  // link check has to come first to keep such a link from reaching mkpath.
  if (!info.exists()) {
    // The cache folder is expected to exist: an emptied cache is a new empty folder.
    if (!QDir().mkpath(folder))
      HalvCore::Log(3, QStringLiteral("ClearMenuCache(): The menu cache folder could not be made: ") + folder);
    return;
  }
  if (!info.isDir()) {
    HalvCore::Log(3, QStringLiteral("ClearMenuCache(): The menu cache folder is not a folder, left alone: ") + folder);
    return;
  }
  try {
    HalvCore::DeleteFolderContents(folder);
  } catch (const std::exception& error) {
    // Gone or replaced between the checks above and the walk.
    HalvCore::Log(3, QStringLiteral("ClearMenuCache(): ") + QString::fromUtf8(error.what()));
  }
}

// ---- Selection page -----------------------------------------------------

void PreferenceWindow::ChangeColorButton_Action() {
  if (!ColorPicker1) {
    ColorPicker1 = new QColorDialog(this);
    // A panel: every colour picked counts at once, there is nothing to confirm.
    ColorPicker1->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    ColorPicker1->setModal(false);
    connect(ColorPicker1, &QColorDialog::currentColorChanged, this, &PreferenceWindow::ColorPicker1_ColorSelected);
  }
  ColorPicker1->setOption(QColorDialog::ShowAlphaChannel, false);
  // The button works as a toggle: a click while the panel shows closes it.
  if (ColorPicker1->isVisible()) {
    ColorPicker1->close();
    return;
  }
  {
    // The colour the panel opens with is no pick of the user's.
    const QSignalBlocker quiet(ColorPicker1);
    // Unblocked, this could call ColorPicker1_ColorSelected, which would store the colour and send
    // it to a connected Framepicker merely because the panel was opened.
    ColorPicker1->setCurrentColor(colorOf(FramepickerIPC::selectionFrameColor));
  }
  ColorPicker1->setWindowTitle(QString());
  ColorPicker1->setGeometry(kColorPanelFrame);
  ColorPicker1->show();
}

// Runs for every change in the panel, not once at its closing. rgb() carries a full alpha byte, so
// 0xFFFF8000 is masked to 0x00FF8000 before it is shared and stored. SendSelectionPrefs takes no
// colour as an argument, so the shared value is set before that call.
void PreferenceWindow::ColorPicker1_ColorSelected(const QColor& color) {
  const quint32 picked = color.rgb() & kOpaqueRgbMask;
  FramepickerIPC::selectionFrameColor = picked;
  ColorIndicator->SetFillColor(colorOf(picked));
  PrefManager::SetPref(kFrameColorKey, ColorText(picked));
  // Framepicker not running, starting or busy gets the colour when it next connects.
  if (FramepickerIPC::taviAppStatus == FramepickerIPC::kConnected) FramepickerIPC::SendSelectionPrefs();
}

// The update function runs before the repaint is requested, so the panel draws what was just
// reread. It may be empty; then the panel is only redrawn.
void PreferenceWindow::DisplaySelectionUpdateTimer_Action() {
  if (!isVisible() || !displaySelector) return;
  if (displaySelectorUpdate) displaySelectorUpdate();
  displaySelector->update();
}

// ---- Window events ------------------------------------------------------

void PreferenceWindow::showEvent(QShowEvent* event) {
  SecondaryWindow::showEvent(event);
  DisplaySelectionUpdateTimer->start();
}

void PreferenceWindow::hideEvent(QHideEvent* event) {
  // Hidden, the window has no picture of the screens to keep up to date.
  DisplaySelectionUpdateTimer->stop();
  SecondaryWindow::hideEvent(event);
}

// The colour panel is a window of its own and would not be closed by merely hiding this one. It
// goes in both cases, whether the base class then hides the window or lets it close.
bool PreferenceWindow::Event_CancelClose(bool appQuitting) {
  if (ColorPicker1) ColorPicker1->close();
  return SecondaryWindow::Event_CancelClose(appQuitting);
}

// Takes the same path as the close box, through closeEvent and Event_CancelClose, so the command
// normally hides the window. True reports the command as handled.
bool PreferenceWindow::_CloseWindow_Action() {
  close();
  return true;
}
