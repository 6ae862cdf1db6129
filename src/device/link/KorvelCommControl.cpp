// The link tick and its state machine: identification, description,
// steady refresh with user changes and screen-selection status.
#include "KVHID.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "Tavi.h"
#include "core/HalvCore.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"

namespace {
// Request commands.
constexpr char kCmdIdle = 1;
constexpr char kCmdHeader = 5;
constexpr char kCmdVersion = 7;
constexpr char kCmdMenuCount = 16;
constexpr char kCmdMenuHeader = 18;
constexpr char kCmdControlDef = 20;
constexpr char kCmdValListItem = 22;
constexpr char kCmdControlValue = 24;
constexpr char kCmdControlString = 27;
constexpr char kCmdSystemInfo = 96;
// Declared quint8 because 128 does not fit a signed char; the commands above stay below 128 and
// convert to the quint8 list of request() without loss.
constexpr quint8 kCmdVantor = 128;
constexpr quint8 kVantorHeaderRequest = 64;
// Widget codes of the text controls, refreshed as text.
constexpr quint8 kPuiText = 10;
constexpr quint8 kPuiTextAlt = 19;
// The menu cache is read after this many state steps in state 46.
constexpr qint64 kRefreshLimit = Korvel::kHighestControlNumber;

// Gives the bare block, command byte first and arguments after it. The length byte and checksum
// are not part of it; they belong to the frame made around a block when it is written.
QByteArray request(std::initializer_list<quint8> bytes) {
  QByteArray block;
  block.reserve(static_cast<qsizetype>(bytes.size()));
  for (quint8 b : bytes) block.append(static_cast<char>(b));
  return block;
}

QString count(qint64 value) { return QString::number(value); }

bool isTextControl(quint8 pui) { return pui == kPuiText || pui == kPuiTextAlt; }
}  // namespace

// The order of the tests sets priorities, and each return ends the tick: reading a report comes
// first, then the queue, then the state machine. A tick spent on reading or on the queue therefore
// does not count towards a wait state's time-out.
void Korvel::KVCommControl() {
  if (!commEnabled) return;
  // With commPeriod 4 a working tick adds (4 - 2) / 2 = 1 here, so the next tick just counts down
  // and the one after works again. With commPeriod 2 or 1 nothing is added.
  if (commSkip > 0) {
    --commSkip;
    return;
  }
  if (kboot) {
    KBootCommControl();
    return;
  }
  // A step may open a modal box whose event loop delivers the next tick.
  if (tickRunning) return;
  // The destructor clears the flag on each of the returns below; a flag left set would stop the
  // link for good.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(tickRunning);

  // Slow devices rest on every other tick.
  if (commPeriod > 2) commSkip += (commPeriod - 2) / 2;
  ++debugCommCycleCount;
  if (sendWaitCycles > 0) {
    --sendWaitCycles;
    return;
  }
  if (!simulated && HIDManager()) return;
  if (PopMsgQueue()) return;
  if (commControlState == kStateNotStarted || commControlState == kStateClosed) return;

  // Noted before the step, because StepRefresh usually leaves the refresh state and the test
  // afterwards would miss it.
  const bool refreshTick = commControlState == kStateRefresh;
  StateStep();
  if (refreshTick) PollFramepicker();
  // A request queued by the state step goes out in the same tick.
  PopMsgQueue();
}

// Ask states queue a request and move to their wait state; replies are handled elsewhere, so
// within this function a wait state ends only by timing out.
void Korvel::StateStep() {
  switch (commControlState) {
    case kStateIdle:
      SendKVMsg(0, request({kCmdIdle}));
      break;
    case kStateAskVantorHeader:
      StepRequest(kStateWaitVantorHeader, request({kCmdVantor, kVantorHeaderRequest}),
                  QStringLiteral("Requesting Vantor Header  waitCycleCount: ") + count(waitCycleCount));
      break;
    case kStateAskSystemInfo:
      StepRequest(kStateWaitSystemInfo, request({kCmdSystemInfo}),
                  QStringLiteral("Requesting system info waitCycleCount: ") + count(waitCycleCount));
      break;
    case kStateAskHeader:
      StepRequest(kStateWaitHeader, request({kCmdHeader}),
                  QStringLiteral("Requesting Header waitCycleCount: ") + count(waitCycleCount));
      break;
    // SendTaviSelectionReq builds and queues its own block, so the bookkeeping of StepRequest is
    // repeated here by hand.
    case kStateAskInitialTavi:
      HalvCore::Log(0, QStringLiteral("Requesting initial screen selection waitCycleCount: ") + count(waitCycleCount));
      SendTaviSelectionReq();
      waitCycleCount = 0;
      commControlState = kStateWaitInitialTavi;
      break;
    case kStateAskVersion:
      StepRequest(kStateWaitVersion, request({kCmdVersion}),
                  QStringLiteral("Requesting Version waitCycleCount: ") + count(waitCycleCount));
      break;
    case kStateAskMenuCount:
      StepRequest(kStateWaitMenuCount, request({kCmdMenuCount}), QString());
      break;
    case kStateAskMenuHeader:
      StepRequest(kStateWaitMenuHeader, request({kCmdMenuHeader, static_cast<quint8>(menuReqNumber)}),
                  QStringLiteral("Requesting Menu #: ") + count(menuReqNumber) + QStringLiteral(" waitCycleCount: ") +
                      count(waitCycleCount));
      break;
    case kStateNextControlDef:
      StepNextControlDef();
      break;
    case kStateAskControlDef:
      StepRequest(kStateWaitControlDef, request({kCmdControlDef, static_cast<quint8>(controlDefReqNum)}),
                  QStringLiteral("Requesting Control #: ") + count(controlDefReqNum) +
                      QStringLiteral(" waitCycleCount: ") + count(waitCycleCount));
      break;
    // Item 3 of control 12 is asked for as the block 22, 12, 3.
    case kStateAskValListItem:
      StepRequest(kStateWaitValListItem,
                  request({kCmdValListItem, static_cast<quint8>(controlDefReqNum),
                           static_cast<quint8>(controlValListItemReqNum)}),
                  QStringLiteral("Requesting Val List, Control #: ") + count(controlDefReqNum) +
                      QStringLiteral(" List Item #: ") + count(controlValListItemReqNum) +
                      QStringLiteral(" waitCycleCount: ") + count(waitCycleCount));
      break;
    case kStateAskControlValue:
      StepRequest(kStateWaitControlValue, request({kCmdControlValue, static_cast<quint8>(controlDefReqNum)}),
                  QStringLiteral("Requesting Control Val #: ") + count(controlDefReqNum) +
                      QStringLiteral(" waitCycleCount: ") + count(waitCycleCount));
      break;
    case kStateAskControlString:
      StepRequest(kStateWaitControlString, request({kCmdControlString, static_cast<quint8>(controlDefReqNum)}),
                  QStringLiteral("Requesting Control string for Control #: ") + count(controlDefReqNum) +
                      QStringLiteral(" waitCycleCount: ") + count(waitCycleCount));
      break;
    case kStateReadMenuCache:
      StepReadMenuCache();
      break;
    case kStateRefresh:
      StepRefresh();
      break;
    case kStateAskTaviStatus:
      StepTaviStatus();
      break;
    case kStateSendUserChange:
      StepPopUserChange(kStateWaitUserChange);
      break;
    case kStateSendBatchChange:
      StepPopUserChange(kStateWaitBatchChange);
      break;
    // The same command as the header request of discovery, but with its own wait state: a time-out
    // here returns to 28 and not to 6, so a rename does not restart identification.
    case kStateAskRenameHeader:
      StepRequest(kStateWaitRenameHeader, request({kCmdHeader}), QStringLiteral("Rename Header Req"));
      break;
    case kStateFirmware:
      Host().FirmwareManager(shared_from_this());
      break;
    // Each wait state counts towards the time-out of its request state.
    case kStateWaitVantorHeader:
    case kStateWaitSystemInfo:
    case kStateWaitHeader:
    case kStateWaitVersion:
    case kStateWaitMenuCount:
    case kStateWaitMenuHeader:
    case kStateWaitControlDef:
    case kStateWaitValListItem:
    case kStateWaitControlValue:
    case kStateWaitRefresh:
    case kStateWaitTaviStatus:
    case kStateWaitControlString:
    case kStateWaitRenameHeader:
    case kStateWaitInitialTavi:
    case kStateWaitUserChange:
    case kStateWaitBatchChange:
      // This relies on the numbering in LinkState, where a wait state is its request state plus
      // one: 7 goes back to 6, 22 to 21. A new pair must keep to that, or a time-out lands in an
      // unrelated state.
      WaitUntilTryingTo(commControlState - 1);
      break;
    default:
      break;
  }
}

// The caller has built logLine before the count is cleared, so the logged waitCycleCount is how
// long the previous wait took.
void Korvel::StepRequest(qint64 nextState, const QByteArray& message, const QString& logLine) {
  if (!logLine.isEmpty()) HalvCore::Log(0, logLine);
  SendKVMsg(0, message);
  waitCycleCount = 0;
  commControlState = nextState;
}

// Start derives the limit as 200 / commPeriod: with commPeriod 2 it is 100, and the 101st wait
// step gives up. There is no limit on retries, so a silent device is asked again and again.
void Korvel::WaitUntilTryingTo(qint64 requestState) {
  ++waitCycleCount;
  ++waitCycleTime;
  if (waitCycleCount <= waitCycleTimeOut) return;
  HalvCore::Log(3, QStringLiteral("Timed out while waiting on CCS: ") + QString::number(requestState));
  // CompleteDiscovery compares this running total with its value at the start of the description,
  // so it must not be reset in between.
  ++waitCycleTimeOutCount;
  ForgetOutstandingAnswer();
  commControlState = requestState;
}

void Korvel::ForgetOutstandingAnswer() {
  // The request is sent again; the answer given up on must not keep the
  // application believing a read is pending, which holds off discovery.
  if (myHID) myHID->ForgetOutstandingAnswers();
}

// The number moves on before the search, so the control just finished is not asked for again. If 5
// is done and slots 6 to 8 are empty, 9 is next. When no filled slot remains the state stays as it
// is and later steps raise the number by one: after control 190, ten steps find nothing and the
// eleventh reaches 201 and completes.
void Korvel::StepNextControlDef() {
  ++controlDefReqNum;
  if (controlDefReqNum > kHighestControlNumber) {
    CompleteDiscovery();
    return;
  }
  for (qint64 n = controlDefReqNum; n <= kHighestControlNumber; ++n) {
    if (KVControls[n]) {
      controlDefReqNum = n;
      commControlState = kStateAskControlDef;
      HalvCore::Log(0, QStringLiteral("Requesting Next Control #: ") + QString::number(n));
      return;
    }
  }
}

void Korvel::CompleteDiscovery() {
  HalvCore::Log(1, name + QStringLiteral(" - All Control Defs received. Wait Timeouts: ") +
                       QString::number(waitCycleTimeOutCount) + QStringLiteral("in: ") +
                       QString::number(Ticks() - loadTimeStartTicks) + QStringLiteral("ticks"));
  // A resend during the description means a late reply may have been stored
  // as the answer to the next request; the panel shows what arrived, but a
  // cache file would repeat that at every later connection.
  if (waitCycleTimeOutCount > discoveryTimeOutsAtStart) {
    HalvCore::Log(1, QStringLiteral("Menu cache not written: the description needed ") +
                         QString::number(waitCycleTimeOutCount - discoveryTimeOutsAtStart) +
                         QStringLiteral(" resend(s)"));
  } else if (const QString file = MenuCacheFilePath(); !file.isEmpty()) {
    // The result is not looked at: a file that cannot be written holds up neither the panel nor
    // the refresh.
    MenuCacheWrite(file);
  }
  BuildInterface();
  if (const auto self = weak_from_this().lock()) Host().UpdateKVListItem(self);
  commControlState = kStateRefresh;
}

// Here waitCycleCount is a countdown set beforehand, not a time-out count. Starting from 3, three
// steps lower it to 0 and the fourth reads the cache.
void Korvel::StepReadMenuCache() {
  if (waitCycleCount < 1) {
    // While this status is set, reports are dropped and queued messages discarded, so nothing from
    // the link mixes with the description being read.
    korvelStatus = kStatusReadingCache;
    // A cache read that fails has sent the link back to discovery (state 10)
    // and emptied the description; then there is no panel to build.
    if (MenuCacheRead(MenuCacheFilePath(), false)) {
      BuildInterface();
      commControlState = kStateRefresh;
    } else if (commControlState == kStateReadMenuCache) {
      // A failed read that left the state alone would otherwise be repeated on the next step; the
      // device is asked for its description instead.
      commControlState = kStateAskMenuCount;
    }
    // Time-outs during identification do not count against the description. With 2 before this
    // point and 3 at the end, one resend happened and no cache is written.
    if (commControlState == kStateAskMenuCount) discoveryTimeOutsAtStart = waitCycleTimeOutCount;
    korvelStatus = kStatusAlive;
  }
  --waitCycleCount;
}

// Layout codes in the list are passed over. For the list 5, 252, 9 a start of 1 gives 2, and a
// start of 3 gives 0, which wraps the refresh round to the beginning. That 0 is returned without
// testing the number stored there, so the caller must test it.
qint64 Korvel::GetNextMenuRefreshIndex(qint64 start, const std::vector<qint64>& controlNumbers) {
  for (qint64 i = std::max<qint64>(start, 0); i < static_cast<qint64>(controlNumbers.size()); ++i) {
    if (controlNumbers[static_cast<size_t>(i)] < kRefreshLimit) return i;
  }
  return 0;
}

void Korvel::StepRefresh() {
  // A description from a damaged cache file may lack the shown menu or its
  // controls; the link then asks for nothing and stays here.
  if (menuSelected < 0 || menuSelected >= static_cast<qint64>(KVMenus.size())) return;
  const std::shared_ptr<KVMenu>& menu = KVMenus[static_cast<size_t>(menuSelected)];
  if (!menu || menu->controlNumbers.empty()) return;

  HalvCore::Log(0, QStringLiteral("Menu Refresh Request - Menu: ") + menu->menuName + QStringLiteral(" (") +
                       QString::number(menuSelected) + QStringLiteral(")"));
  menuRefreshControlIndex = GetNextMenuRefreshIndex(menuRefreshControlIndex + 1, menu->controlNumbers);
  // The index is in range even after a switch to a shorter menu, because the helper returns a
  // position inside this list or 0, and an empty list was ruled out above.
  const qint64 c = menu->controlNumbers[static_cast<size_t>(menuRefreshControlIndex)];
  // Catches a layout code at position 0 after a wrap, and a negative number, which would index
  // outside KVControls. The index has already moved on, so the next refresh step tries the
  // following control.
  if (c >= kRefreshLimit || c < 0) return;
  const std::shared_ptr<KVControl>& control = KVControls[static_cast<size_t>(c)];
  if (!control) return;

  const QString line = QStringLiteral("menuRefreshControlIndex: ") + QString::number(menuRefreshControlIndex) +
                       QStringLiteral(" Control Number: ") + QString::number(c);
  if (isTextControl(control->controlPUI)) {
    HalvCore::Log(0, line + QStringLiteral(" String"));
    SendKVMsg(0, request({kCmdControlString, static_cast<quint8>(c)}));
  } else {
    HalvCore::Log(0, line);
    SendKVMsg(0, request({kCmdControlValue, static_cast<quint8>(c)}));
  }
  // A time-out returns to the refresh state, where the index advances first: an unanswered control
  // is passed over until the round comes back to it.
  commControlState = kStateWaitRefresh;
  waitCycleCount = 0;
}

void Korvel::StepTaviStatus() {
  if (!myTavi) return;
  SendTaviSelectionReq();
  commControlState = kStateWaitTaviStatus;
}

// The block is only moved to messageQueue here; the PopMsgQueue call at the end of the tick can
// send it. Since it has left the user queue, a time-out that returns to the request state takes
// the next waiting block, not the same one.
void Korvel::StepPopUserChange(qint64 nextState) {
  if (PopUserSetCntlQueue()) {
    commControlState = nextState;
    return;
  }
  // Nothing left to send (the last change was taken by a retry): back to the
  // steady cycle instead of waiting for an echo that cannot come.
  commControlState = myTavi ? kStateAskTaviStatus : kStateRefresh;
  waitCycleCount = 0;
}

void Korvel::PollFramepicker() { Host().PollFramepicker(); }

// Runs in place of the queue and the state machine. Once the host waits for the bootloader, the
// state is set before KBootReady is called and tested again after it, so the first FirmwareManager
// step can follow in the same tick.
void Korvel::KBootCommControl() {
  KorvelHost& host = Host();
  if (host.FirmwareWaitsForKBoot()) {
    commControlState = kStateFirmware;
    host.KBootReady(shared_from_this());
  }
  if (commControlState == kStateFirmware) host.FirmwareManager(shared_from_this());
}

// Queues the request and leaves the link state alone, so a caller that expects the reply sets its
// own wait state. The payload is empty, and the command byte goes in front of the control block.
void Korvel::SendTaviSelectionReq() {
  QByteArray message = Tavi::MakeControlBlock(Tavi::kKindStatusRequest, QByteArray());
  message.prepend(static_cast<char>(Tavi::kCommandToDevice));
  SendKVMsg(0, message);
}
