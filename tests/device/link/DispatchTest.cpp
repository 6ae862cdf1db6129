// The dispatcher, command by link state: each row feeds one received message
// to a device in one state and checks the new state, the model and the log.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <functional>

#include "LinkTestSupport.h"
#include "device/interface/KVControlContainer.h"
#include "device/link/Tavi.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "firmware/ProgramFirmware.h"
#include "selection_link/FramepickerIPC.h"
#include "widgets/MenuContent.h"
#include "windows/ConsoleWindow.h"

namespace linktest {
namespace {

// A widget that counts its refreshes.
class CountingWidget : public KVControlContainer {
 public:
  void UpdateDisplay() override { ++refreshes; }
  // Counts calls and never resets, so a check sees the total since addControl() attached the
  // widget. refreshesOf() reads it.
  int refreshes = 0;
};

// Rows are filled by position, so the field order matters: a row that needs only a check must
// still pass an empty setup before it.
struct Row {
  const char* name;
  qint64 state;
  QByteArray message;
  qint64 expectedState;
  QStringList expectedLines;  // in this order, with nothing else logged
  // The empty defaults let a row stop after its log lines. runRows() calls both functions without
  // testing them, so neither may be set to an empty std::function.
  std::function<void(Korvel&)> setup = [](Korvel&) {};
  std::function<void(const Korvel&)> check = [](const Korvel&) {};
};

// Runs the rows in order, each on a device of its own, so nothing stored in one device reaches the
// next row. Static state such as ProgramFirmware::programSerialNumber is not reset between rows,
// only by the fixture's TearDown().
void runRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Many expectations sit in lambdas shared by several rows. Without the row name in the trace,
    // a failure there would give only the line of the lambda.
    SCOPED_TRACE(row.name);
    const std::shared_ptr<Korvel> kv = deviceInState(row.state);
    // The setup runs before the capture exists, so the compared lines come from the one
    // ReceiveData() call alone.
    row.setup(*kv);
    LogCapture log;
    kv->ReceiveData(row.message);
    EXPECT_EQ(kv->commControlState, row.expectedState);
    EXPECT_EQ(log.lines, row.expectedLines);
    // An ASSERT_* that fails inside a check returns from that lambda only. The remaining rows
    // still run.
    row.check(*kv);
  }
}

// The line that drops a message whose fields run past its frame.
QString tooShort(int command, const QByteArray& m) {
  // The packet is the whole frame in upper-case hex, with the length byte and checksum that
  // message() adds. Hex digits contain no percent sign, so the second arg() cannot hit a
  // placeholder brought in by the first.
  return QStringLiteral("_ERR: ParseIncoming(): Message too short for its fields, dropped. Command: %1 Packet: %2")
      .arg(command)
      .arg(QString::fromLatin1(m.toHex().toUpper()));
}

QByteArray concat(std::initializer_list<QByteArray> parts) {
  QByteArray out;
  for (const QByteArray& p : parts) out += p;
  return out;
}

// A control in slot n with a counting widget.
CountingWidget* addControl(Korvel& kv, int n, std::function<void(KVControl&)> fill = [](KVControl&) {}) {
  // The slot index and the control's own number must agree, and n must fit the 256 slots. A new
  // control starts dirty and this helper leaves it so, which lets the rows see whether a reply
  // confirmed it.
  auto control = std::make_shared<KVControl>();
  control->controlNumber = static_cast<quint8>(n);
  // Start values are filled in while no widget is attached, so they cannot count as a refresh.
  fill(*control);
  auto* widget = new CountingWidget();
  control->controlInstances.push_back(widget);
  kv.KVControls[static_cast<size_t>(n)] = control;
  return widget;
}

// Returns -1 when the slot is empty or has no live widget, which keeps "nothing to refresh" apart
// from a widget refreshed 0 times.
int refreshesOf(const Korvel& kv, int n) {
  const auto& control = kv.KVControls[static_cast<size_t>(n)];
  if (!control || control->controlInstances.empty() || !control->controlInstances.front()) return -1;
  // The cast is valid only for controls made by addControl(), which puts a CountingWidget first in
  // the list. A control with another kind of widget in front must not be passed here.
  return static_cast<CountingWidget*>(control->controlInstances.front().data())->refreshes;
}

class Dispatch : public ::testing::Test {
 protected:
  // These members are static and outlive a test. A serial number left behind would make a later
  // test's device look like the one under update, and stale list entries would disturb the Tavi
  // tests.
  void TearDown() override {
    ProgramFirmware::programSerialNumber.clear();
    FramepickerIPC::activeTavi.reset();
    FramepickerIPC::tavis.clear();
  }
};

// ---- Identification replies --------------------------------------------

TEST_F(Dispatch, UnknownCommandsAndNotices) {
  // Unknown command numbers are ignored without a log line, whatever the state. Commands 2 and 3
  // are logged but do not move the state either.
  runRows({
      {"command 0", 21, message({0}), 21, {}},
      {"command 1", 21, message({1, 2, 3}), 21, {}},
      {"command 5", 21, message({5}), 21, {}},
      {"command 255", 21, message({255}), 21, {}},
      {"command 200", 12, message({200}), 12, {}},
      {"I am here", 13, message({2}), 13, {"DBUG: I Am Here"}},
      {"NACK", 13, message({3, 7}), 13, {"DBUG: NACK"}},
  });
}

TEST_F(Dispatch, UnsupportedRequestEndsTheProbes) {
  // A refused probe moves on to the same state as an answered one: 45 to 8, 3 to 4 and 5 to 6. So
  // a device lacking a feature does not stall the connection. In state 12 no probe is pending, so
  // the refusal is only logged.
  runRows({
      {"in 45", 45, message({4, 64}), 8,
       {"_ERR: Unsupported Message: 4", "INFO: Initial screen select query failed, this is not a Tavi"}},
      {"in 3", 3, message({4, 128}), 4,
       {"_ERR: Unsupported Message: 4", "INFO: Vantor Header Req Failed, No Vantor Connected"}},
      {"in 5", 5, message({4, 96}), 6,
       {"_ERR: Unsupported Message: 4", "INFO: System Info Req Failed, Assume Version 1"},
       [](Korvel&) {}, [](const Korvel& kv) { EXPECT_EQ(kv.protocolVersion, 1); }},
      {"in 12", 12, message({4, 18}), 12, {"_ERR: Unsupported Message: 4"}},
  });
}

TEST_F(Dispatch, ProtocolVersionOnlyWhileAsked) {
  // Outside state 5 the reply is logged as unexpected and the version stays 0. The cut frame
  // carries the command but no version byte, so it is dropped and the device stays in state 5,
  // still waiting.
  runRows({
      {"in 5", 5, message({97, 3}), 6, {}, [](Korvel&) {},
       [](const Korvel& kv) { EXPECT_EQ(kv.protocolVersion, 3); }},
      {"in 6", 6, message({97, 3}), 6, {"_ERR: KV Unexpected Header Response, current CCS:6"}, [](Korvel&) {},
       [](const Korvel& kv) { EXPECT_EQ(kv.protocolVersion, 0); }},
      {"cut short", 5, message({97}), 5, {tooShort(97, message({97}))}},
  });
}

TEST_F(Dispatch, HeaderReplyStoresItsTextsInEveryState) {
  const QByteArray header = message(concat({bytes({6}), text("X1"), text("Mixer"), text("Unit A")}));
  // text() ends a string with a zero, while this QByteArray holds just the six characters.
  // message() still gives the frame a correct length and checksum, so it is the field check that
  // rejects it, not the frame check.
  const QByteArray cutHeader = message(concat({bytes({6}), text("X1"), text("Mixer"), QByteArray("Unit A")}));
  const auto texts = [](const Korvel& kv) {
    EXPECT_EQ(kv.modelNumber, QStringLiteral("X1"));
    EXPECT_EQ(kv.modelName, QStringLiteral("Mixer"));
    EXPECT_EQ(kv.name, QStringLiteral("Unit A"));
  };
  // The state decides only where the link goes next: 7 leads to 44 and 29 to 21. In another state
  // the texts are still stored, but an error follows the normal line and the state stays.
  runRows({
      {"in 7", 7, header, 44, {"INFO: KV Header Response: X1 - Mixer, Unit A"}, [](Korvel&) {}, texts},
      {"in 29", 29, header, 21, {"INFO: KV Header Response: X1 - Mixer, Unit A"}, [](Korvel&) {}, texts},
      {"in 21", 21, header, 21,
       {"INFO: KV Header Response: X1 - Mixer, Unit A", "_ERR: KV Unexpected Header Response, current CCS:21"},
       [](Korvel&) {}, texts},
      // The last text has no zero before the checksum: nothing is stored.
      {"cut short", 7, cutHeader, 7, {tooShort(6, cutHeader)},
       [](Korvel&) {}, [](const Korvel& kv) { EXPECT_EQ(kv.modelNumber, QString()); }},
  });
}

TEST_F(Dispatch, VersionReply) {
  // The order of the texts is software version, hardware version, serial number, then the text
  // kept in kernelFast.
  const QByteArray version = message(concat({bytes({8}), text("2.1"), text("B"), text("S123"), text("fs")}));
  const auto stored = [](const Korvel& kv) {
    EXPECT_EQ(kv.swVersion, QStringLiteral("2.1"));
    EXPECT_EQ(kv.hwVersion, QStringLiteral("B"));
    EXPECT_EQ(kv.serialNumber, QStringLiteral("S123"));
    EXPECT_EQ(kv.kernelFast, QStringLiteral("fs"));
    EXPECT_FALSE(kv.cachedMenu);
  };
  // Unlike the header reply, a version reply outside state 9 stores nothing. The serial number is
  // compared without regard to case, so "S123" matches "s123" and the device goes to state 52
  // instead of 10. That row sets the static serial number and therefore stands last.
  runRows({
      {"no cache file", 9, version, 10, {"INFO: KV Version Response: 2.1, B, S123    FAST?!:fs"}, [](Korvel&) {},
       stored},
      {"outside 9", 21, version, 21, {"_ERR: KV Unexpected Version Response, current CCS:21"}, [](Korvel&) {},
       [](const Korvel& kv) { EXPECT_TRUE(kv.swVersion.isEmpty()); }},
      {"the device under update, other letter case", 9, version, 52,
       {"INFO: KV Version Response: 2.1, B, S123    FAST?!:fs", "INFO: This is the droid we're looking for!",
        "_ERR: ProgramFirmware.TargetReacquired():Unhandled Reacquisition."},
       [](Korvel&) { ProgramFirmware::programSerialNumber = QStringLiteral("s123"); }, stored},
  });
}

// With no update running, a device without serial number is not "the device
// under update", although its serial number equals the empty update serial.
TEST_F(Dispatch, EmptySerialNumberIsNeverTheDeviceUnderUpdate) {
  // An empty text is still a field of one zero byte. The frame thus has its full set of fields and
  // is parsed, not dropped as too short.
  const QByteArray version = message(concat({bytes({8}), text("2.1"), text("B"), text(""), text("")}));
  const QByteArray kernel = message(concat({bytes({91}), text("1.0.4"), text("B"), text("")}));
  runRows({
      {"version", 9, version, 10, {"INFO: KV Version Response: 2.1, B,     FAST?!:"}},
      {"kernel header", 21, kernel, 1,
       {"INFO: Kernel Header Response Received - Kernel: 1.0.4 HW: B SN: ",
        "INFO: KV Header Response: Kernel - 1.0.4, Korvel in Kernel"}},
  });
}

TEST_F(Dispatch, RenameAcknowledgementInAnyState) {
  // The acknowledgement leads to state 28 from either state. A header reply in state 29 then
  // brings the device back to 21, as the header rows show.
  runRows({
      {"in 13", 13, message({10}), 28, {"INFO: New KV Name Accepted"}},
      {"in 29", 29, message({10}), 28, {"INFO: New KV Name Accepted"}},
  });
}

// ---- Description replies -----------------------------------------------

TEST_F(Dispatch, MenuCount) {
  // The reply replaces the menu list, with one KVMenu ready for each menu to be asked for, and
  // sets the menu cursor to 0. With no menus the link skips the menu states and goes straight to
  // 14, where the control definitions begin. The old menu put in by the setup shows that the list
  // is really cleared.
  runRows({
      {"three menus", 11, message({17, 3}), 12, {"INFO: Menu Count Response: 3 Menu(s)"}, [](Korvel&) {},
       [](const Korvel& kv) {
         EXPECT_EQ(kv.menuCount, 3);
         ASSERT_EQ(kv.KVMenus.size(), 3u);
         for (const auto& menu : kv.KVMenus) EXPECT_TRUE(menu && menu->content);
         EXPECT_EQ(kv.menuReqNumber, 0);
       }},
      // A device without menus is described at once instead of being asked
      // for menu 0 forever.
      {"no menus", 11, message({17, 0}), 14, {"INFO: Menu Count Response: 0 Menu(s)"},
       [](Korvel& kv) { kv.KVMenus.push_back(std::make_shared<KVMenu>(nullptr)); },
       [](const Korvel& kv) {
         EXPECT_TRUE(kv.KVMenus.empty());
         // The control cursor starts one before slot 0, since no control has been asked for yet.
         EXPECT_EQ(kv.controlDefReqNum, -1);
       }},
      {"outside 11", 12, message({17, 3}), 12, {"_ERR: KV Unexpected Menu Count Response, current CCS:12"}},
  });
}

TEST_F(Dispatch, MenuHeader) {
  // After the command come the menu number 7, the entry count 5, the five entries and the name.
  // Entries 12 and 13 are ordinary controls, while 201, 254 and 255 lie above the last number that
  // gets a control, 200.
  const QByteArray header = message(concat({bytes({19, 7, 5, 12, 255, 13, 254, 201}), text("Video")}));
  // Builds a setup with three menus and the cursor at the given index. The reply fills the menu at
  // the cursor, not the one its own number names: number 7 lands in KVMenus[0].
  const auto threeMenus = [](qint64 asking) {
    return [asking](Korvel& kv) {
      kv.menuCount = 3;
      for (int i = 0; i < 3; ++i) kv.KVMenus.push_back(std::make_shared<KVMenu>(nullptr));
      kv.menuReqNumber = asking;
    };
  };
  // With menus left the cursor steps on and the state returns to 12. After the last one it goes to
  // 14 and the control cursor is set to -1. A count of 9 with two entries in the frame is refused
  // before anything is stored.
  runRows({
      {"first of three", 13, header, 12, {"INFO: Menu Header Response: #: 7 Video ControlCount: 5"}, threeMenus(0),
       [](const Korvel& kv) {
         const KVMenu& menu = *kv.KVMenus[0];
         EXPECT_EQ(menu.menuNumber, 7);
         EXPECT_EQ(menu.menuName, QStringLiteral("Video"));
         // The menu keeps its entries unfiltered and in order, including those for which no
         // control is made.
         EXPECT_EQ(menu.controlNumbers, (std::vector<qint64>{12, 255, 13, 254, 201}));
         EXPECT_EQ(kv.menuReqNumber, 1);
         // Checking the full slot range also catches a control made by mistake for 201, 254 or
         // 255, not just a missing 12 or 13.
         for (int n = 0; n < 256; ++n) {
           EXPECT_EQ(static_cast<bool>(kv.KVControls[static_cast<size_t>(n)]), n == 12 || n == 13) << n;
         }
         EXPECT_EQ(kv.KVControls[13]->controlNumber, 13);
       }},
      {"last of three", 13, header, 14, {"INFO: Menu Header Response: #: 7 Video ControlCount: 5"}, threeMenus(2),
       [](const Korvel& kv) { EXPECT_EQ(kv.controlDefReqNum, -1); }},
      {"entry 200 makes a control", 13, message(concat({bytes({19, 0, 2, 200, 201}), text("M")})), 14,
       {"INFO: Menu Header Response: #: 0 M ControlCount: 2"},
       [](Korvel& kv) {
         kv.menuCount = 1;
         kv.KVMenus.push_back(std::make_shared<KVMenu>(nullptr));
       },
       [](const Korvel& kv) {
         EXPECT_TRUE(kv.KVControls[200]);
         EXPECT_FALSE(kv.KVControls[201]);
       }},
      {"no menu at the cursor", 13, header, 13, {"_ERR: KV Unexpected Menu Header Response, current CCS:13"}},
      {"outside 13", 12, header, 12, {"_ERR: KV Unexpected Menu Header Response, current CCS:12"}, threeMenus(0)},
      {"more entries than the frame holds", 13, message({19, 0, 9, 1, 2}), 13,
       {tooShort(19, message({19, 0, 9, 1, 2}))},
       threeMenus(0), [](const Korvel& kv) { EXPECT_TRUE(kv.KVMenus[0]->controlNumbers.empty()); }},
  });
}

QByteArray controlDef(const char* name, int minHi, int minLo, int maxHi, int maxLo, int pui, int decimals,
                      const char* unit, int items) {
  // Two-byte values go high byte first. The control number is fixed at 9 and the default at 5, so
  // a row using this must have its control in slot 9 to match the checks. The name and unit are
  // texts of free length, so the offsets after them vary.
  return message(concat({bytes({21, 9, 0}), text(name), bytes({minHi, minLo, maxHi, maxLo, 0, 5, pui, 0, decimals}),
                         text(unit), bytes({items})}));
}

TEST_F(Dispatch, ControlDefinition) {
  // Ends after the first of the two bytes of the minimum. The name before it is complete, so the
  // row can show that a cut definition stores none of its fields, not even those already readable.
  const QByteArray cutDef = message(concat({bytes({21, 9, 0}), text("Gain"), bytes({0xFF})}));
  // The link accepts a definition only when the cursor points at an existing control, so both are
  // set up. The row without this setup is answered with the unexpected-response error.
  const auto asking = [](Korvel& kv) {
    kv.KVControls[9] = std::make_shared<KVControl>();
    kv.KVControls[9]->controlNumber = 9;
    kv.controlDefReqNum = 9;
  };
  // controlPUI picks the kind of control: 10 and 19 are text and lead to state 26, the others here
  // lead to 19. Kinds 1 and 17 cannot be modified. The "received" line is logged before the fields
  // are read, so it also precedes the too-short error.
  runRows({
      {"value control", 16, controlDef("Gain", 0xFF, 0x9C, 0x00, 0x64, 0, 1, "dB", 3), 19,
       {"INFO: Control Def Received"}, asking,
       [](const Korvel& kv) {
         const KVControl& c = *kv.KVControls[9];
         EXPECT_EQ(c.controlName, QStringLiteral("Gain"));
         // The limits are signed 16-bit values: 0xFF9C is 65436, and minus 65536 that gives -100.
         EXPECT_EQ(c.controlValueMin, -100);
         EXPECT_EQ(c.controlValueMax, 100);
         EXPECT_EQ(c.controlValueDefault, 5);
         EXPECT_EQ(c.controlPUI, 0);
         EXPECT_TRUE(c.controlModifiable);
         EXPECT_EQ(c.controlDecimalPlaces, 1);
         EXPECT_EQ(c.controlUnitName, QStringLiteral("dB"));
         EXPECT_EQ(c.controlValueListCount, 3);
         // The list gets its full size now, with empty texts, because the items arrive one at a
         // time and are stored by index.
         EXPECT_EQ(c.controlValueList, (QStringList{"", "", ""}));
         EXPECT_EQ(c.controlType, 0);
       }},
      {"text control 10", 16, controlDef("Label", 0, 0, 0, 0, 10, 0, "", 0), 26, {"INFO: Control Def Received"},
       asking, [](const Korvel& kv) { EXPECT_EQ(kv.KVControls[9]->controlType, 1); }},
      {"text control 19", 16, controlDef("Label", 0, 0, 0, 0, 19, 0, "", 0), 26, {"INFO: Control Def Received"},
       asking, [](const Korvel& kv) { EXPECT_TRUE(kv.KVControls[9]->controlValueList.isEmpty()); }},
      {"read-only 1", 16, controlDef("T", 0, 0, 0, 0, 1, 0, "", 0), 19, {"INFO: Control Def Received"}, asking,
       [](const Korvel& kv) { EXPECT_FALSE(kv.KVControls[9]->controlModifiable); }},
      {"indicator 17", 16, controlDef("T", 0, 0, 0, 0, 17, 0, "", 0), 19, {"INFO: Control Def Received"}, asking,
       [](const Korvel& kv) { EXPECT_FALSE(kv.KVControls[9]->controlModifiable); }},
      {"outside 16", 15, controlDef("T", 0, 0, 0, 0, 0, 0, "", 0), 15,
       {"_ERR: KV Unexpected Control Def Response, current CCS:15"}, asking},
      {"no control at the cursor", 16, controlDef("T", 0, 0, 0, 0, 0, 0, "", 0), 16,
       {"_ERR: KV Unexpected Control Def Response, current CCS:16"}},
      {"cut short", 16, cutDef, 16, {"INFO: Control Def Received", tooShort(21, cutDef)},
       asking, [](const Korvel& kv) { EXPECT_TRUE(kv.KVControls[9]->controlName.isEmpty()); }},
  });
}

TEST_F(Dispatch, ValueListItems) {
  // Puts a control with three empty items in slot 4 and sets the item cursor. Valid positions are
  // 0 to 2, so 3 stands for a cursor that has run past the list.
  const auto listOfThree = [](qint64 index) {
    return [index](Korvel& kv) {
      kv.KVControls[4] = std::make_shared<KVControl>();
      kv.KVControls[4]->controlValueListCount = 3;
      kv.KVControls[4]->controlValueList = QStringList{"", "", ""};
      kv.controlDefReqNum = 4;
      kv.controlValListItemReqNum = index;
    };
  };
  // The same bytes are used with the cursor at 0 and at 2 and land in either place. The position
  // thus comes from controlValListItemReqNum, not from the message.
  const QByteArray item = message(concat({bytes({23, 4, 0}), text("SDI")}));
  // While items are missing, the state returns to 17 with the cursor one further. After the last
  // item it goes to 14. A refused item changes neither state nor list, though its arrival is still
  // logged.
  runRows({
      {"first", 18, item, 17, {"DBUG: Val List Item Received"}, listOfThree(0),
       [](const Korvel& kv) {
         EXPECT_EQ(kv.KVControls[4]->controlValueList, (QStringList{"SDI", "", ""}));
         EXPECT_EQ(kv.controlValListItemReqNum, 1);
       }},
      {"last", 18, item, 14, {"DBUG: Val List Item Received"}, listOfThree(2),
       [](const Korvel& kv) { EXPECT_EQ(kv.KVControls[4]->controlValueList, (QStringList{"", "", "SDI"})); }},
      {"outside 18", 17, item, 17,
       {"DBUG: Val List Item Received", "_ERR: KV Unexpected Val List Response, current CCS:17"}, listOfThree(0)},
      {"index past the list", 18, item, 18,
       {"DBUG: Val List Item Received", "_ERR: KV Unexpected Val List Response, current CCS:18"}, listOfThree(3)},
  });
}

// ---- Value and string replies ------------------------------------------

TEST_F(Dispatch, InitialValue) {
  // The number of list items decides the next step after the initial value: 17 to fetch the list,
  // or 14 when there is none. The wait count of 33 is an arbitrary mark that shows whether the
  // reply touches it.
  const auto asking = [](int items) {
    return [items](Korvel& kv) {
      addControl(kv, 6, [items](KVControl& c) { c.controlValueListCount = static_cast<quint8>(items); });
      kv.controlDefReqNum = 6;
      kv.waitCycleCount = 33;
    };
  };
  // A reply for the wrong control is logged and not stored, yet the state still advances, so one
  // stray value cannot hold up the description.
  runRows({
      {"no list", 20, message({25, 6, 0xFF, 0x38, 2}), 14, {"DBUG: Initial Control Val Received"}, asking(0),
       [](const Korvel& kv) {
         const KVControl& c = *kv.KVControls[6];
         // 0xFF38 is 65336, and read as signed 16 bits that is 65336 - 65536 = -200.
         EXPECT_EQ(c.controlValueCurrent, -200);
         EXPECT_EQ(c.controlDisplay, 2);
         EXPECT_TRUE(c.controlEnabled);
         EXPECT_FALSE(c.dirty);
         // An initial value leaves the wait counter alone, unlike the steady replies below, which
         // reset it to 0.
         EXPECT_EQ(kv.waitCycleCount, 33);
       }},
      {"with list", 20, message({25, 6, 0, 1}), 17, {"DBUG: Initial Control Val Received"}, asking(3),
       [](const Korvel& kv) { EXPECT_EQ(kv.controlValListItemReqNum, 0); }},
      {"display 1 disables", 20, message({25, 6, 0x7F, 0xFF, 1}), 14, {"DBUG: Initial Control Val Received"},
       asking(0),
       [](const Korvel& kv) {
         EXPECT_EQ(kv.KVControls[6]->controlValueCurrent, 32767);
         EXPECT_FALSE(kv.KVControls[6]->controlEnabled);
       }},
      {"another control", 20, message({25, 7, 0, 1}), 17,
       {"DBUG: Initial Control Val Received", "_ERR: Received bogus Control Value on initial request."}, asking(2),
       [](const Korvel& kv) { EXPECT_EQ(kv.KVControls[6]->controlValueCurrent, 0); }},
  });
}

TEST_F(Dispatch, SteadyValueRepliesRefreshOnlyOnChange) {
  // The control starts dirty and the wait count at 50, so a row can tell whether the reply cleared
  // them.
  const auto control = [](qint16 value, bool enabled, qint64 display = 0) {
    return [=](Korvel& kv) {
      addControl(kv, 6, [=](KVControl& c) {
        c.controlValueCurrent = value;
        c.controlEnabled = enabled;
        c.controlDisplay = display;
      });
      kv.waitCycleCount = 50;
    };
  };
  // The base setup is captured by value, because the returned function outlives this call. The
  // rows depend only on the queue not being empty, not on what the entry says.
  const auto withQueue = [](std::function<void(Korvel&)> base) {
    return [base](Korvel& kv) {
      base(kv);
      kv.userSetControlQueue.append(bytes({26, 1, 0, 1, 0}));
    };
  };
  // A device with a Tavi goes to state 23 where others go to 21, whichever of the three states
  // took the value.
  const auto withTavi = [](std::function<void(Korvel&)> base) {
    return [base](Korvel& kv) {
      base(kv);
      kv.myTavi = std::make_shared<Tavi>(nullptr);
    };
  };
  // The checks that hold for an accepted value: the control is confirmed and the wait counter is
  // back at 0, even when nothing changed and no widget was redrawn.
  const auto refreshed = [](int times, qint16 value, bool enabled) {
    return [=](const Korvel& kv) {
      EXPECT_EQ(refreshesOf(kv, 6), times);
      EXPECT_EQ(kv.KVControls[6]->controlValueCurrent, value);
      EXPECT_EQ(kv.KVControls[6]->controlEnabled, enabled);
      EXPECT_FALSE(kv.KVControls[6]->dirty);
      EXPECT_EQ(kv.waitCycleCount, 0);
    };
  };
  const QStringList refresh{"DBUG: Refreshed Value for Control: 6"};
  const QStringList echo{"DBUG: User Changed Value for Control: 6"};
  const QStringList batch{"DBUG: Changed Value for Control: 6"};
  // The display byte is read only from a frame of length 7. Four payload bytes make length 6,
  // which means enabled. Six make length 8, where the 1 in fifth place would disable the control
  // if it were read, but the control stays enabled. A change of the enabled state alone counts as
  // a change and redraws. A waiting user change diverts state 22 to 47 and keeps 50 going through
  // 49, but has no effect in 48.
  runRows({
      {"22 changed", 22, message({25, 6, 0, 9}), 21, refresh, control(3, true), refreshed(1, 9, true)},
      {"22 unchanged", 22, message({25, 6, 0, 3}), 21, refresh, control(3, true), refreshed(0, 3, true)},
      {"22 re-enabled by a 6-byte reply", 22, message({25, 6, 0, 3}), 21, refresh, control(3, false),
       refreshed(1, 3, true)},
      {"22 display byte 2 is enabled, display kept", 22, message({25, 6, 0, 3, 2}), 21, refresh,
       control(3, false, 0),
       [](const Korvel& kv) {
         EXPECT_TRUE(kv.KVControls[6]->controlEnabled);
         // A steady reply uses the display byte just to decide whether the control is enabled. The
         // initial reply in state 20 stores it as well.
         EXPECT_EQ(kv.KVControls[6]->controlDisplay, 0);
       }},
      {"22 length 8 has no display byte", 22, message({25, 6, 0, 3, 1, 0}), 21, refresh, control(3, true),
       refreshed(0, 3, true)},
      {"22 user change waiting", 22, message({25, 6, 0, 3}), 47, refresh, withQueue(control(3, true))},
      {"22 Tavi device", 22, message({25, 6, 0, 3}), 23, refresh, withTavi(control(3, true))},
      {"22 undefined control", 22, message({25, 8, 0, 3}), 21, {"DBUG: Refreshed Value for Control: 8"},
       control(3, true)},
      // The echo of the user's change redraws even when the device kept its value.
      {"48 unchanged still refreshes", 48, message({25, 6, 0, 3}), 21, echo, control(3, true),
       refreshed(1, 3, true)},
      {"48 changed", 48, message({25, 6, 0, 4}), 21, echo, control(3, true), refreshed(1, 4, true)},
      {"48 ignores the user queue", 48, message({25, 6, 0, 3}), 21, echo, withQueue(control(3, true))},
      {"48 Tavi device", 48, message({25, 6, 0, 3}), 23, echo, withTavi(control(3, true))},
      {"50 more in the batch", 50, message({25, 6, 0, 3}), 49, batch, withQueue(control(3, true)),
       refreshed(0, 3, true)},
      {"50 batch done", 50, message({25, 6, 0, 5}), 21, batch, control(3, true), refreshed(1, 5, true)},
      {"50 batch done, Tavi device", 50, message({25, 6, 0, 5}), 23, batch, withTavi(control(3, true))},
      {"unexpected", 21, message({25, 6, 0, 5}), 21, {"_ERR: Unexpected Control Value Received, current CCS:21"},
       control(3, true),
       [](const Korvel& kv) {
         // An unexpected reply does not store its value or reset the wait counter, but it does
         // mark the control as confirmed.
         EXPECT_EQ(kv.KVControls[6]->controlValueCurrent, 3);
         EXPECT_FALSE(kv.KVControls[6]->dirty);
         EXPECT_EQ(kv.waitCycleCount, 50);
       }},
      {"cut short", 22, message({25, 6, 0}), 22, {tooShort(25, message({25, 6, 0}))},
       control(3, true), [](const Korvel& kv) { EXPECT_TRUE(kv.KVControls[6]->dirty); }},
  });
}

TEST_F(Dispatch, StringReplies) {
  // The text pointer is copied into the returned function, not the characters, so it must be a
  // string literal or something else that lives until the row has run.
  const auto textControl = [](const char* current, qint64 display = 0, quint8 protocol = 3) {
    return [=](Korvel& kv) {
      addControl(kv, 2, [=](KVControl& c) {
        c.controlString = QString::fromLatin1(current);
        c.controlDisplay = display;
      });
      kv.protocolVersion = protocol;
      kv.controlDefReqNum = 2;
      kv.waitCycleCount = 40;
    };
  };
  // The display byte follows the zero of the text. Without a value it is left out of the frame
  // altogether, as a protocol 2 reply has none.
  const auto stringReply = [](int c, const char* t, std::optional<int> display) {
    QByteArray b = concat({bytes({28, c}), text(t)});
    if (display) b.append(static_cast<char>(*display));
    return message(b);
  };
  // Holds for refused replies too: in state 50 the text and display stay as they were, yet the
  // control named by the reply is no longer dirty.
  const auto holds = [](const char* t, qint64 display, int refreshes) {
    return [=](const Korvel& kv) {
      EXPECT_EQ(kv.KVControls[2]->controlString, QString::fromLatin1(t));
      EXPECT_EQ(kv.KVControls[2]->controlDisplay, display);
      EXPECT_EQ(refreshesOf(kv, 2), refreshes);
      EXPECT_FALSE(kv.KVControls[2]->dirty);
    };
  };
  // Texts are compared without regard to case, so "OLD" does not replace "Old". In state 22 a new
  // display byte alone is stored and redraws. In 48 the widget is redrawn in any case, but the
  // display byte is taken only along with a changed text: "OLD" with 2 leaves 0, "New" with 2
  // stores 2. The initial text in 27 is stored without a redraw.
  runRows({
      {"27 initial text", 27, stringReply(2, "Cam", 1), 19, {"DBUG: Control String Received: Cam"},
       textControl(""), holds("Cam", 1, 0)},
      {"27 protocol 2 reads no display byte", 27, stringReply(2, "Cam", std::nullopt), 19,
       {"DBUG: Control String Received: Cam"}, textControl("", 0, 2), holds("Cam", 0, 0)},
      {"27 another control", 27, stringReply(3, "Cam", 0), 19,
       {"DBUG: Control String Received: Cam", "_ERR: Received wrong Control String on initial request."},
       textControl("Old"),
       [](const Korvel& kv) {
         EXPECT_EQ(kv.KVControls[2]->controlString, QStringLiteral("Old"));
         // only the control the reply names is confirmed, and there is none
         EXPECT_TRUE(kv.KVControls[2]->dirty);
       }},
      {"22 changed", 22, stringReply(2, "New", 0), 21,
       {"DBUG: Control String Received: New", "DBUG: Updating string display from Old to New"}, textControl("Old"),
       holds("New", 0, 1)},
      {"22 case only", 22, stringReply(2, "OLD", 0), 21,
       {"DBUG: Control String Received: OLD", "DBUG: Updating string display from Old to OLD"}, textControl("Old"),
       holds("Old", 0, 0)},
      {"22 display only", 22, stringReply(2, "Old", 2), 21,
       {"DBUG: Control String Received: Old", "DBUG: Updating string display from Old to Old"}, textControl("Old"),
       holds("Old", 2, 1)},
      {"22 undefined control", 22, stringReply(9, "X", 0), 21, {"DBUG: Control String Received: X"},
       textControl("Old")},
      {"48 case only still refreshes", 48, stringReply(2, "OLD", 2), 21,
       {"DBUG: Control String Received: OLD", "DBUG: User Changed Value for Control: 2"}, textControl("Old"),
       holds("Old", 0, 1)},
      {"48 changed", 48, stringReply(2, "New", 2), 21,
       {"DBUG: Control String Received: New", "DBUG: User Changed Value for Control: 2"}, textControl("Old"),
       holds("New", 2, 1)},
      {"50 is not taken", 50, stringReply(2, "New", 0), 50,
       {"DBUG: Control String Received: New", "_ERR: KV Unexpected Control String Response, in CCS:50"},
       textControl("Old"), holds("Old", 0, 0)},
  });
}

// ---- Firmware, kernel header, notices, console -----------------------------

// The link hands every acknowledgement in state 52 to the engine, which acts
// only in the state that waits for it (the engine's own tests cover that).
TEST_F(Dispatch, FirmwareAcknowledgements) {
  // Outside state 52 an acknowledgement drops the link to state 1, wherever it was. In 52 the link
  // keeps its state. The engine is in its own state 0 here, so it logs that it ignored the call,
  // which proves that the call reached it.
  runRows({
      {"85 outside 52", 21, message({85, 0}), 1, {"_ERR: Unexpected S Record Ack Receivedin CCS:21"}},
      {"85 in 52", 52, message({85, 1}), 52, {"_ERR: ProgramFirmware.SRecAckReceived(): ignored in state 0"}},
      {"85 end of image", 52, message({85, 255}), 52, {"_ERR: ProgramFirmware.SRecAckReceived(): ignored in state 0"}},
      {"87 outside 52", 21, message({87}), 1, {"_ERR: Unexpected Go Kernel Ack Received (KV now in kernel?!)"}},
      {"87 in 52", 52, message({87}), 52, {"_ERR: ProgramFirmware.GoKernelAckReceived(): ignored in state 0"}},
      {"89 outside 52", 13, message({89}), 1, {"_ERR: Unexpected Reset Ack Received in CCS:13"}},
      {"89 in 52", 52, message({89}), 52, {"INFO: Reset Ack Received"}},
      {"93 outside 52", 9, message({93}), 1, {"_ERR: Unexpected Erase Ack Received in CCS:9"}},
      {"93 in 52", 52, message({93}), 52, {"_ERR: ProgramFirmware.EraseAckReceived(): ignored in state 0"}},
  });
}

TEST_F(Dispatch, KernelHeader) {
  const QByteArray kernel = message(concat({bytes({91}), text("1.0.4"), text("C"), text("S9")}));
  const QStringList lines{"INFO: Kernel Header Response Received - Kernel: 1.0.4 HW: C SN: S9",
                          "INFO: KV Header Response: Kernel - 1.0.4, Korvel in Kernel"};
  // In the kernel the device has no header of its own, so fixed texts take the place of the model
  // number and name, and the kernel version serves as the model name.
  const auto inKernel = [](const Korvel& kv) {
    EXPECT_EQ(kv.kernelVersion, QStringLiteral("1.0.4"));
    EXPECT_EQ(kv.hwVersion, QStringLiteral("C"));
    EXPECT_EQ(kv.serialNumber, QStringLiteral("S9"));
    EXPECT_EQ(kv.modelNumber, QStringLiteral("Kernel"));
    EXPECT_EQ(kv.modelName, QStringLiteral("1.0.4"));
    EXPECT_EQ(kv.name, QStringLiteral("Korvel in Kernel"));
    EXPECT_TRUE(kv.inKernel);
  };
  // No update is under way in the engine, so it reports the returning device as unhandled. That
  // extra line is the sign that the link passed the device on.
  QStringList reacquired = lines;
  reacquired << "_ERR: ProgramFirmware.TargetReacquired():Unhandled Reacquisition.";
  // A device that is not under update goes to state 1. A matching serial number, again without
  // regard to case, or a device already in 52 leads to 52. The kernel texts and inKernel are set
  // in each case.
  runRows({
      {"another device", 21, kernel, 1, lines, [](Korvel&) {}, inKernel},
      {"the device under update", 1, kernel, 52, reacquired,
       [](Korvel&) { ProgramFirmware::programSerialNumber = QStringLiteral("s9"); }, inKernel},
      {"in 52", 52, kernel, 52, reacquired, [](Korvel&) {}, inKernel},
  });
}

TEST_F(Dispatch, DialogNoticesAndConsole) {
  // message() puts the total length in front and a checksum behind: three payload bytes give
  // length 5, and 0x05 + 0x62 + 0x68 + 0x69 = 0x138, so 0xC8 brings the low byte of the sum to 0.
  // The two zeros after it lie outside the frame.
  const QByteArray console = message({98, 'h', 'i'}) + bytes({0, 0});
  runRows({
      {"102", 21, message({102}), 21, {"DBUG: Modal Dialog Setup Received"}},
      {"103", 21, message({103, 1}), 21, {"DBUG: Modal Dialog Response Received"}},
      // the whole read is logged, the bytes behind the checksum included
      {"console text", 21, console, 21, {"DBUG: rcv console: 05626869C80000"}},
  });

  // The rows above have no console window, so the text shown is checked on a separate device.
  const auto kv = std::make_shared<Korvel>();
  kv->myConsoleWindow = new ConsoleWindow();
  kv->myConsoleWindow->SetOwner(kv);
  kv->ReceiveData(console);
  // The window gets just the bytes between the command and the checksum, whereas the log line
  // holds the whole read.
  EXPECT_EQ(kv->myConsoleWindow->ConsoleText->toPlainText(), QStringLiteral("hi"));
  // The window was created without a parent, so the test has to delete it.
  delete kv->myConsoleWindow.data();
}

// ---- Control blocks ---------------------------------------------------------

QByteArray status(int protocol = 1, int target = 1) {
  // High byte first: crop left 10, right 0x0775 = 1909, top 20, bottom 0x0423 = 1059, then aspect
  // 2, width 0x0780 = 1920 and height 0x0438 = 1080. The checks in ControlBlocks rely on these
  // numbers.
  QByteArray data = bytes({0, 10, 7, 0x75, 0, 20, 4, 0x23, 2, 7, 0x80, 4, 0x38, 0, 0});
  // The length byte counts the whole block, itself and the checksum included: 15 data bytes plus 5
  // make 20.
  QByteArray block = bytes({static_cast<int>(data.size() + 5), protocol, target, 2}) + data;
  unsigned sum = 0;
  // The cast matters where char is signed: 0x80 would otherwise be added as -128.
  for (char c : block) sum += static_cast<quint8>(c);
  // Makes the block sum to 0 modulo 256. With the default arguments the sum is 414, which leaves
  // 158, so the checksum is 98. The outer modulo turns 256 into 0 when the sum is already a
  // multiple.
  block.append(static_cast<char>((256 - sum % 256) % 256));
  return block;
}

// Each connection of a screen-selection device adds it to the list; the
// entries of devices that have gone are dropped then, not kept for ever.
TEST_F(Dispatch, ScreenSelectionDevicesThatHaveGoneLeaveTheList) {
  const LogCapture log;
  FramepickerIPC::tavis.clear();
  for (int connection = 0; connection < 3; ++connection) {
    // The device goes out of scope at the end of each pass. The list holds weak references, so its
    // entry has expired by the time the next connection adds its own.
    const auto kv = deviceInState(Korvel::kStateWaitInitialTavi);
    kv->ReceiveData(message(bytes({65}) + status()));
    ASSERT_TRUE(kv->myTavi);
    // A list that kept expired entries would have size 2 on the second pass.
    ASSERT_EQ(FramepickerIPC::tavis.size(), 1u);
    EXPECT_EQ(FramepickerIPC::tavis.front().lock(), kv->myTavi);
  }
}

TEST_F(Dispatch, ControlBlocks) {
  // The wait count of 70 shows which blocks count as an answer: the rows for 24 and 48 expect it
  // back at 0.
  const auto withTavi = [](Korvel& kv) {
    kv.myTavi = std::make_shared<Tavi>(nullptr);
    kv.waitCycleCount = 70;
  };
  // Raising the last byte by one, 98 to 99, spoils the inner checksum only. message() computes the
  // outer one over the altered bytes, so the frame itself is accepted and the error must come from
  // the block.
  QByteArray badInner = status();
  badInner[badInner.size() - 1] = static_cast<char>(badInner.at(badInner.size() - 1) + 1);
  // A failed probe in 45 still goes to 8, just without a Tavi, and the protocol is judged before
  // the target. In 48 a block for a device without Tavi is dropped, but it still ends the wait.
  // The last row's inner length claims 20 bytes where the frame holds 5.
  runRows({
      {"45 a screen-selection device", 45, message(bytes({65}) + status()), 8,
       {"INFO: Initial screen select successful, this is a Tavi"}, [](Korvel&) {},
       [](const Korvel& kv) {
         ASSERT_TRUE(kv.myTavi);
         // A new Tavi is appended, so the entry to compare is the last one.
         EXPECT_EQ(FramepickerIPC::tavis.back().lock(), kv.myTavi);
         EXPECT_EQ(kv.myTavi->cropLeft, 10);
         EXPECT_EQ(kv.myTavi->cropRight, 1909);
         EXPECT_EQ(kv.myTavi->cropTop, 20);
         EXPECT_EQ(kv.myTavi->cropBottom, 1059);
         EXPECT_EQ(kv.myTavi->aspect, 2);
         EXPECT_EQ(kv.myTavi->screenWidth, 1920);
         EXPECT_EQ(kv.myTavi->screenHeight, 1080);
       }},
      {"45 protocol 2 (and target 2)", 45, message(bytes({65}) + status(2, 2)), 8,
       {"_ERR: KV did not understand CB protocol V1, and cannot be a Tavi!"}, [](Korvel&) {},
       [](const Korvel& kv) { EXPECT_FALSE(kv.myTavi); }},
      {"45 target 2", 45, message(bytes({65}) + status(1, 2)), 8,
       {"_ERR: KV does not understand CB target Tavi, and cannot be a Tavi."}},
      {"24 status", 24, message(bytes({65}) + status()), 21, {}, withTavi,
       [](const Korvel& kv) {
         EXPECT_EQ(kv.waitCycleCount, 0);
         EXPECT_EQ(kv.myTavi->screenWidth, 1920);
       }},
      {"48 echo", 48, message(bytes({65}) + status()), 21, {}, withTavi,
       [](const Korvel& kv) { EXPECT_EQ(kv.waitCycleCount, 0); }},
      {"48 without Tavi", 48, message(bytes({65}) + status()), 21,
       {"_ERR: Control block dropped: this Korvel has no screen selection, CCS:48"},
       [](Korvel& kv) { kv.waitCycleCount = 70; }, [](const Korvel& kv) { EXPECT_EQ(kv.waitCycleCount, 0); }},
      {"21 dropped silently", 21, message(bytes({65}) + status()), 21, {}, withTavi,
       [](const Korvel& kv) { EXPECT_EQ(kv.myTavi->screenWidth, 0); }},
      {"bad inner checksum in 48", 48, message(bytes({65}) + badInner), 1,
       {"_ERR: Bad Control Block Data Checksum, entering IDLE"}, withTavi},
      {"inner block beyond the frame", 24, message(bytes({65, 20, 1, 1, 2, 0})), 24,
       {tooShort(65, message(bytes({65, 20, 1, 1, 2, 0})))},
       withTavi},
  });
}

// ---- Co-processor -------------------------------------------------------------

QByteArray vantorHeader() {
  // The fields have a fixed width of 16 bytes and are padded with zeros, unlike the
  // zero-terminated texts of the other replies. replace() overwrites as many bytes as it inserts,
  // so the width stays 16 as long as the text is no longer than that.
  QByteArray body = bytes({128, 65});
  for (const char* field : {"S123", "1.02", "B"}) {
    QByteArray f(16, '\0');
    f.replace(0, static_cast<qsizetype>(strlen(field)), field);
    body += f;
  }
  return message(body);
}

TEST_F(Dispatch, CoProcessorMessages) {
  const QByteArray header = vantorHeader();
  // 2 command bytes, 3 fields of 16, a length byte and a checksum make 52. The assertion stops the
  // test early if the helper no longer builds that layout.
  ASSERT_EQ(header.size(), 52);
  // The second byte selects the message. A header or an acknowledgement of reset or go-kernel at
  // the wrong time drops the link to state 1, the header without a log line and without storing
  // its texts. The go-boot acknowledgement is different: outside 52 it is ignored and the state
  // stays.
  runRows({
      {"header in 3", 3, header, 4, {"DBUG: Vantor Header Received: S123 - 1.02, B"}, [](Korvel&) {},
       [](const Korvel& kv) {
         EXPECT_EQ(kv.vantorSerialNumber, QStringLiteral("S123"));
         EXPECT_EQ(kv.vantorSWVersion, QStringLiteral("1.02"));
         EXPECT_EQ(kv.vantorHWVersion, QStringLiteral("B"));
       }},
      {"header in 21", 21, header, 1, {}, [](Korvel&) {},
       [](const Korvel& kv) { EXPECT_TRUE(kv.vantorSerialNumber.isEmpty()); }},
      {"notice", 21, message({128, 2}), 21, {}, [](Korvel& kv) { kv.bootProgress = -1; },
       [](const Korvel& kv) { EXPECT_EQ(kv.bootProgress, 0); }},
      {"reset ack in 21", 21, message({128, 243}), 1, {"_ERR: Unexpected Vantor Reset Ack Received in CCS:21"}},
      {"reset ack in 52", 52, message({128, 243}), 52, {"INFO: Reset Ack Received"}},
      {"go-kernel ack in 21", 21, message({128, 17}), 1, {"_ERR: Unexpected VANTOR_KV_GOKERNEL_ACK Received in CCS:21"}},
      {"go-kernel ack in 52", 52, message({128, 17}), 52,
       {"INFO: vantorMessageHandler(): VANTOR_KV_GOKERNEL_ACK Received",
        "_ERR: ProgramFirmware.GoKernelAckReceived(): ignored in state 0"}},
      {"go-boot ack in 21", 21, message({128, 241}), 21, {}},
      {"go-boot ack in 52", 52, message({128, 241}), 52,
       {"INFO: vantorMessageHandler(): VANTOR_GO_BOOT_ACK",
        "_ERR: ProgramFirmware.GoKBootAckReceived(): ignored in state 0"}},
      {"unknown", 21, message({128, 5}), 21, {"_ERR: vantorMessageHandler(): Unknown Vantor Command 5"}},
      {"no sub-command", 3, message({128}), 3, {tooShort(128, message({128}))}},
  });
}

// The requests are queued as bare payload, without length and checksum. A device with co-processor
// gets the two-byte form 128, 16, answered by 128, 17. Otherwise it is the single byte 86,
// answered by 87.
TEST(CoProcessor, GoToKernelRequestByKind) {
  LogCapture log;
  const auto kv = std::make_shared<Korvel>();
  kv->name = QStringLiteral("Unit A");
  kv->hasVantor = true;
  kv->GoToKernel();
  kv->hasVantor = false;
  kv->GoToKernel();
  // Must be an ASSERT: the indexing below would run past the end of a shorter queue.
  ASSERT_EQ(kv->messageQueue.size(), 2);
  EXPECT_EQ(kv->messageQueue[0], bytes({0x80, 0x10}));
  EXPECT_EQ(kv->messageQueue[1], bytes({0x56}));
  EXPECT_EQ(countLines(log, QStringLiteral("INFO: KV.GoToKernel() Unit A")), 2);
}

}  // namespace
}  // namespace linktest
