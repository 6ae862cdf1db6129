// The description replies: menu count, menu headers, control definitions and
// value-list items build the device model and keep the requests going.
#include <QStringList>

#include "KVMessageReader.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "core/HalvCore.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"

namespace {
// These codes serve only to name the command in LogShortMessage; the dispatch uses the Command
// values in ParseIncoming, which must agree with them.
constexpr quint8 kCmdMenuCount = 17;
constexpr quint8 kCmdMenuHeader = 19;
constexpr quint8 kCmdControlDef = 21;
constexpr quint8 kCmdValListItem = 23;
// Widget codes of controls the program cannot change.
constexpr quint8 kPuiReadOnlyText = 1;
constexpr quint8 kPuiIndicator = 17;
// Widget codes of the text controls.
constexpr quint8 kPuiText = 10;
constexpr quint8 kPuiTextAlt = 19;
constexpr qint64 kTypeValue = 0;
constexpr qint64 kTypeText = 1;

QString state(qint64 value) { return QString::number(value); }

void updateListItem(const std::shared_ptr<Korvel>& device) {
  if (device) Host().UpdateKVListItem(device);
}
}  // namespace

// Sizes the model for the header replies: one empty KVMenu for each announced menu, filled later
// by HandleMenuHeader in request order. The old menus are dropped only after the count has been
// read, so a short message does not lose them.
void Korvel::HandleMenuCount(const QByteArray& message) {
  if (commControlState != kStateWaitMenuCount) {
    HalvCore::Log(3, QStringLiteral("KV Unexpected Menu Count Response, current CCS:") + state(commControlState));
    return;
  }
  KVMessageReader reader(message);
  const quint8 count = reader.GetByte();
  if (!reader.ok()) return LogShortMessage(kCmdMenuCount, message);

  menuCount = count;
  // shared_from_this() needs the device to be owned by a shared_ptr already.
  const std::shared_ptr<Korvel> self = shared_from_this();
  KVMenus.clear();
  KVMenus.reserve(count);
  // The counter is as wide as the count and still ends at the largest value: with 255 menus m runs
  // from 0 to 254 and stops at 255 before it could wrap.
  for (quint8 m = 0; m < count; ++m) KVMenus.push_back(std::make_shared<KVMenu>(self));
  HalvCore::Log(1, QStringLiteral("Menu Count Response: ") + QString::number(count) + QStringLiteral(" Menu(s)"));
  menuReqNumber = 0;
  updateListItem(self);
  if (count == 0) {
    // A device without menus is described at once; asking for menu 0 would
    // never be answered usefully.
    controlDefReqNum = -1;
    commControlState = kStateNextControlDef;
  } else {
    commControlState = kStateAskMenuHeader;
  }
}

// The reply fills the slot that was asked for, menuReqNumber; the number inside the reply is only
// stored as menuNumber and never used as an index.
void Korvel::HandleMenuHeader(const QByteArray& message) {
  // The range is tested before the slot is read, so the order of these conditions matters.
  if (commControlState != kStateWaitMenuHeader || menuReqNumber < 0 ||
      menuReqNumber >= static_cast<qint64>(KVMenus.size()) || !KVMenus[static_cast<size_t>(menuReqNumber)]) {
    HalvCore::Log(3, QStringLiteral("KV Unexpected Menu Header Response, current CCS:") + state(commControlState));
    return;
  }
  KVMessageReader reader(message);
  const quint8 number = reader.GetByte();
  const quint8 entryCount = reader.GetByte();
  std::vector<qint64> entries;
  entries.reserve(entryCount);
  // Stops at the first failed read, so a large entryCount in a short frame does not fill the list
  // with bytes that were not there. Nothing reaches the menu until the name has been read too.
  for (quint8 i = 0; i < entryCount && reader.ok(); ++i) entries.push_back(reader.GetByte());
  const QString menuName = reader.GetString();
  if (!reader.ok()) return LogShortMessage(kCmdMenuHeader, message);

  const std::shared_ptr<KVMenu>& menu = KVMenus[static_cast<size_t>(menuReqNumber)];
  menu->menuNumber = number;
  for (const qint64 entry : entries) {
    menu->controlNumbers.push_back(entry);
    // A larger number stays in the menu's controlNumbers but gets no KVControl, because KVControls
    // has no slot for it.
    if (entry <= kHighestControlNumber) {
      auto control = std::make_shared<KVControl>();
      control->controlNumber = static_cast<quint8>(entry);
      // A control listed twice gets a fresh object that replaces the earlier one. No definition is
      // lost, since definitions are requested only after the last menu header.
      KVControls[static_cast<size_t>(entry)] = std::move(control);
    }
  }
  menu->menuName = menuName;
  HalvCore::Log(1, QStringLiteral("Menu Header Response: #: ") + QString::number(number) + QStringLiteral(" ") +
                       menuName + QStringLiteral(" ControlCount: ") + QString::number(entryCount));
  // With menuCount 3, the replies for menus 0 and 1 ask for the next header, and the one for menu
  // 2 (2 >= 3 - 1) starts the control definitions. The -1 stands before slot 0, and
  // HandleControlDef refuses replies while it is set.
  if (menuReqNumber >= static_cast<qint64>(menuCount) - 1) {
    controlDefReqNum = -1;
    commControlState = kStateNextControlDef;
  } else {
    ++menuReqNumber;
    commControlState = kStateAskMenuHeader;
  }
}

// Fills the control named by controlDefReqNum, then chooses the next request by widget code: text
// controls ask for a string, the others for a value.
void Korvel::HandleControlDef(const QByteArray& message) {
  // Both bounds come before the slot lookup, which also rejects numbers that no menu listed.
  const bool known = controlDefReqNum >= 0 && controlDefReqNum < kControlSlots &&
                     KVControls[static_cast<size_t>(controlDefReqNum)];
  if (commControlState != kStateWaitControlDef || !known) {
    HalvCore::Log(3, QStringLiteral("KV Unexpected Control Def Response, current CCS:") + state(commControlState));
    return;
  }
  HalvCore::Log(1, QStringLiteral("Control Def Received"));
  KVMessageReader reader(message);
  // These two bytes are passed over, not checked against the requested control. The fields have
  // fixed places, so each skip must stay where it is for the later reads to line up.
  reader.Skip(2);
  const QString controlName = reader.GetString();
  const qint16 minimum = reader.GetShort();
  const qint16 maximum = reader.GetShort();
  const qint16 defaultValue = reader.GetShort();
  const quint8 pui = reader.GetByte();
  reader.Skip(1);
  const quint8 decimals = reader.GetByte();
  const QString unitName = reader.GetString();
  const quint8 listCount = reader.GetByte();
  if (!reader.ok()) return LogShortMessage(kCmdControlDef, message);

  KVControl& control = *KVControls[static_cast<size_t>(controlDefReqNum)];
  control.controlName = controlName;
  control.controlValueMin = minimum;
  control.controlValueMax = maximum;
  control.controlValueDefault = defaultValue;
  control.controlPUI = pui;
  // Codes 1 and 17 give false; any other code counts as modifiable.
  control.controlModifiable = pui != kPuiReadOnlyText && pui != kPuiIndicator;
  control.controlDecimalPlaces = decimals;
  control.controlUnitName = unitName;
  control.controlValueListCount = listCount;
  control.controlValueList = QStringList();
  // Makes empty places that HandleValListItem fills by index. With listCount 3 it may store at 0,
  // 1 and 2; without them its size check would reject every item.
  for (quint8 i = 0; i < listCount; ++i) control.controlValueList.append(QString());
  if (pui == kPuiText || pui == kPuiTextAlt) {
    control.controlType = kTypeText;
    commControlState = kStateAskControlString;
  } else {
    control.controlType = kTypeValue;
    commControlState = kStateAskControlValue;
  }
  updateListItem(shared_from_this());
}

// Stores one list entry per reply and asks for the next until the list is full.
void Korvel::HandleValListItem(const QByteArray& message) {
  HalvCore::Log(0, QStringLiteral("Val List Item Received"));
  // The control is checked before its list is measured, so an empty slot is never dereferenced.
  const bool known = controlDefReqNum >= 0 && controlDefReqNum < kControlSlots &&
                     KVControls[static_cast<size_t>(controlDefReqNum)] &&
                     controlValListItemReqNum >= 0 &&
                     controlValListItemReqNum <
                         KVControls[static_cast<size_t>(controlDefReqNum)]->controlValueList.size();
  if (commControlState != kStateWaitValListItem || !known) {
    HalvCore::Log(3, QStringLiteral("KV Unexpected Val List Response, current CCS:") + state(commControlState));
    return;
  }
  KVMessageReader reader(message);
  reader.Skip(2);
  const QString item = reader.GetString();
  if (!reader.ok()) return LogShortMessage(kCmdValListItem, message);

  KVControl& control = *KVControls[static_cast<size_t>(controlDefReqNum)];
  control.controlValueList[controlValListItemReqNum] = item;
  ++controlValListItemReqNum;
  // With three entries, storing index 1 raises the number to 2 and asks again; storing index 2
  // raises it to 3, and 3 < 3 fails, so the next control follows.
  commControlState = controlValListItemReqNum < control.controlValueListCount ? kStateAskValListItem
                                                                              : kStateNextControlDef;
}
