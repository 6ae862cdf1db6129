// The value and string replies: initial values during discovery, the steady
// refresh, and the echoes of user and batch changes.
#include "KVMessageReader.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "core/HalvCore.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"

namespace {
// Passed only to LogShortMessage to label a reply too short for its fields; the handlers do not
// test the command byte themselves.
constexpr quint8 kCmdValue = 25;
constexpr quint8 kCmdString = 28;
// A value reply of this length carries a display byte.
constexpr quint8 kValueWithDisplayLength = 7;
// String replies carry a display byte from this protocol version on.
constexpr quint8 kProtocolWithStringDisplay = 3;
// Any other display byte means enabled, including the 0 that stands in when the reply carries
// none.
constexpr qint64 kDisplayDisabled = 1;

QString number(qint64 value) { return QString::number(value); }
}  // namespace

// Null comes back for a number outside 0 to kControlSlots - 1 and also for a slot that holds no
// control, so a valid number is no guarantee and callers test the result. The range check has to
// precede the cast, which would turn a negative number into a huge index.
std::shared_ptr<KVControl> Korvel::ControlAt(qint64 controlNumber) const {
  if (controlNumber < 0 || controlNumber >= kControlSlots) return nullptr;
  return KVControls[static_cast<size_t>(controlNumber)];
}

// batchState is the state to enter while user changes are still queued; 0 means go on to the
// status or refresh request even if the queue is not empty. HandleValue passes 0 after the echo of
// a user change, so a request comes before the next queued change, whereas the batch reply names
// its own send state and returns to it until the queue is empty.
qint64 Korvel::NextStateAfterRefresh(qint64 batchState) const {
  if (batchState != 0 && !userSetControlQueue.isEmpty()) return batchState;
  return myTavi ? kStateAskTaviStatus : kStateRefresh;
}

void Korvel::RefreshWidgets(const std::shared_ptr<KVControl>& control) {
  if (!control->controlInstances.empty()) Host().RefreshWidgets(*control);
}

// Runs after every complete value or string reply, even one that arrived in an unexpected state:
// the control stops being dirty and the selected menu is updated if the panel shows pages.
void Korvel::ConfirmControl(quint8 controlNumber) {
  const std::shared_ptr<KVControl> control = ControlAt(controlNumber);
  if (!control) return;
  control->dirty = false;
  if (menuContainer.isNull() || !Host().PanelShowsPages(*this)) return;
  // menuSelected may be negative or past the end of the menus, so it is tested before it becomes
  // an index.
  if (menuSelected < 0 || menuSelected >= static_cast<qint64>(KVMenus.size())) return;
  if (const std::shared_ptr<KVMenu> menu = KVMenus[static_cast<size_t>(menuSelected)]) menu->Update();
}

void Korvel::HandleValue(const QByteArray& message) {
  KVMessageReader reader(message);
  const quint8 c = reader.GetByte();
  const qint16 v = reader.GetShort();
  // The first byte is the frame length. Length, command, control number, two value bytes, display
  // byte and checksum make 7; without the display byte the reply has 6 and d stays 0.
  const quint8 d = static_cast<quint8>(message.at(0)) == kValueWithDisplayLength ? reader.GetByte() : 0;
  // Tested after the last read and before the first store, so a short reply changes no control.
  if (!reader.ok()) return LogShortMessage(kCmdValue, message);
  const bool e = d != kDisplayDisabled;

  // The steady states store only a change; the echo of the user's own change
  // refreshes the widgets in any case, so a widget that already shows the
  // user's value returns to the device's when the device refused it.
  const auto applyChange = [&](bool alwaysRefresh) {
    const std::shared_ptr<KVControl> control = ControlAt(c);
    if (!control) return;
    const bool changed = control->controlValueCurrent != v || control->controlEnabled != e;
    if (changed) {
      control->controlValueCurrent = v;
      control->controlEnabled = e;
    }
    if (changed || alwaysRefresh) RefreshWidgets(control);
  };

  switch (commControlState) {
    case kStateWaitControlValue: {
      HalvCore::Log(0, QStringLiteral("Initial Control Val Received"));
      const std::shared_ptr<KVControl> requested = ControlAt(controlDefReqNum);
      // A reply for another control is logged and its value dropped, but the discovery still moves
      // on below.
      if (c == controlDefReqNum && requested) {
        requested->controlValueCurrent = v;
        requested->controlDisplay = d;
        requested->controlEnabled = e;
      } else {
        HalvCore::Log(3, QStringLiteral("Received bogus Control Value on initial request."));
      }
      // The requested control decides the next step, not the reply: one with a value list has its
      // items asked for from number 0, any other leads to the next control definition.
      if (requested && requested->controlValueListCount > 0) {
        controlValListItemReqNum = 0;
        commControlState = kStateAskValListItem;
      } else {
        commControlState = kStateNextControlDef;
      }
      break;
    }
    case kStateWaitRefresh:
      HalvCore::Log(0, QStringLiteral("Refreshed Value for Control: ") + number(c));
      applyChange(false);
      commControlState = NextStateAfterRefresh(kStateSendUserChange);
      waitCycleCount = 0;
      break;
    case kStateWaitUserChange:
      HalvCore::Log(0, QStringLiteral("User Changed Value for Control: ") + number(c));
      applyChange(true);
      commControlState = NextStateAfterRefresh(0);
      waitCycleCount = 0;
      break;
    case kStateWaitBatchChange:
      HalvCore::Log(0, QStringLiteral("Changed Value for Control: ") + number(c));
      applyChange(false);
      commControlState = NextStateAfterRefresh(kStateSendBatchChange);
      waitCycleCount = 0;
      break;
    default:
      HalvCore::Log(3, QStringLiteral("Unexpected Control Value Received, current CCS:") + number(commControlState));
      break;
  }
  ConfirmControl(c);
}

void Korvel::HandleString(const QByteArray& message) {
  KVMessageReader reader(message);
  const quint8 c = reader.GetByte();
  const QString t = reader.GetString();
  // The display byte follows the text, so the string must be read first. At protocol version 2 the
  // byte is not read and d is 0; at version 3 it is.
  const quint8 d = protocolVersion >= kProtocolWithStringDisplay ? reader.GetByte() : 0;
  if (!reader.ok()) return LogShortMessage(kCmdString, message);
  HalvCore::Log(0, QStringLiteral("Control String Received: ") + t);

  // Case is ignored: "Main" and "MAIN" count as the same text, and the stored spelling stays.
  const auto textDiffers = [&t](const KVControl& control) {
    return control.controlString.compare(t, Qt::CaseInsensitive) != 0;
  };

  switch (commControlState) {
    case kStateWaitControlString: {
      const std::shared_ptr<KVControl> requested = ControlAt(controlDefReqNum);
      if (c == controlDefReqNum && requested) {
        requested->controlString = t;
        requested->controlDisplay = d;
      } else {
        HalvCore::Log(3, QStringLiteral("Received wrong Control String on initial request."));
      }
      // Discovery asks for the value next whether or not the string belonged to the requested
      // control.
      commControlState = kStateAskControlValue;
      break;
    }
    case kStateWaitRefresh: {
      if (const std::shared_ptr<KVControl> control = ControlAt(c)) {
        HalvCore::Log(0, QStringLiteral("Updating string display from ") + control->controlString +
                             QStringLiteral(" to ") + t);
        // A new display byte alone is enough to store and redraw, even when the text is the same.
        if (textDiffers(*control) || control->controlDisplay != d) {
          control->controlString = t;
          control->controlDisplay = d;
          RefreshWidgets(control);
        }
      }
      commControlState = NextStateAfterRefresh(kStateSendUserChange);
      waitCycleCount = 0;
      break;
    }
    case kStateWaitUserChange: {
      HalvCore::Log(0, QStringLiteral("User Changed Value for Control: ") + number(c));
      if (const std::shared_ptr<KVControl> control = ControlAt(c)) {
        if (textDiffers(*control)) {
          control->controlString = t;
          control->controlDisplay = d;
        }
        // The echo of the user's own change always redraws (see the value reply).
        RefreshWidgets(control);
      }
      commControlState = NextStateAfterRefresh(0);
      waitCycleCount = 0;
      break;
    }
    // Nothing is stored and the state stays as it is, but ConfirmControl below still runs for the
    // control.
    default:
      HalvCore::Log(3, QStringLiteral("KV Unexpected Control String Response, in CCS:") + number(commControlState));
      break;
  }
  ConfirmControl(c);
}
