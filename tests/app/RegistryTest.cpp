/*
 * Checks how the app keeps its registry of connected devices and when it refuses to start beside
 * another running copy. The recording devices of a test write into one shared journal, so the
 * order of calls across devices can be compared as a single list. Log lines are captured in the
 * same way and show steps that leave no other trace. Device discovery and the process list run on
 * fakes, so the hardware and programs of the test machine do not decide the results.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "core/HalvCore.h"
#include "platform/ProcessList.h"
#include "support/LogCapture.h"

namespace {

struct RegistryTest : ::testing::Test {
  RegistryReset reset;
  QStringList journal;
  LogCapture log;

  // Puts the device into the registry without selecting it. Label and name are the same, so
  // journal and log entries can be matched.
  std::shared_ptr<RecordingKorvel> add(const QString& label) {
    auto kv = std::make_shared<RecordingKorvel>(label, &journal);
    kv->name = label;
    theApp()->connectedKorvels.append(kv);
    return kv;
  }
};

TEST_F(RegistryTest, RemovingTheSelectedDeviceClearsTheSelectionWithoutDeselectingIt) {
  auto a = add("A");
  add("B");
  theApp()->setSelectedKV(a);
  theApp()->RemoveKorvel(a);
  EXPECT_EQ(theApp()->selectedKV(), nullptr);
  EXPECT_EQ(theApp()->connectedKorvels.size(), 1);
  EXPECT_TRUE(journal.isEmpty());  // neither Selected nor Close
  // The middle line appears only for the selected device and the last one only for a device that
  // was found in the registry.
  EXPECT_EQ(log.lines, QStringList({"INFO: RemoveKorvel(): A", "INFO: RemoveKorvel(): Was selected!",
                                    "INFO: RemoveKorvel(): Removed!"}));
}

TEST_F(RegistryTest, RemovingAnUnregisteredDeviceOnlyLogsItsName) {
  add("A");
  // Built by hand and not with add, so it never enters the registry. The log then stops after the
  // name.
  auto stranger = std::make_shared<RecordingKorvel>("X", &journal);
  stranger->name = "X";
  theApp()->RemoveKorvel(stranger);
  EXPECT_EQ(theApp()->connectedKorvels.size(), 1);
  EXPECT_EQ(log.lines, QStringList({"INFO: RemoveKorvel(): X"}));
}

TEST_F(RegistryTest, SelectingSwitchesPanelsAndIgnoresNilAndTheSelectedDevice) {
  auto a = add("A");
  auto b = add("B");
  theApp()->SelectKorvel(a);
  theApp()->SelectKorvel(a);
  theApp()->SelectKorvel(nullptr);
  theApp()->SelectKorvel(b);
  // Four calls give three entries: the repeated A and the null add nothing, and A is deselected
  // before B is selected.
  EXPECT_EQ(journal, QStringList({"A+", "A-", "B+"}));
  EXPECT_EQ(theApp()->selectedKV(), b);
  EXPECT_EQ(theApp()->GetKVByID(b->id()), b);
  // Ids are compared without regard to letter case.
  EXPECT_EQ(theApp()->GetKVByID(b->id().toUpper()), b);
  EXPECT_EQ(theApp()->GetKVByID("no such id"), nullptr);
}

TEST_F(RegistryTest, DestroyClosesEveryDeviceInOrderWithoutRemovingAndEmptiesTheRegistry) {
  auto a = add("A");
  add("B");
  add("C");
  theApp()->setSelectedKV(a);
  theApp()->DestroyKVList();
  EXPECT_EQ(journal, QStringList({"A close", "B close", "C close"}));
  EXPECT_TRUE(theApp()->connectedKorvels.isEmpty());
  EXPECT_EQ(theApp()->selectedKV(), nullptr);
}

// The selected device is not in the registry here. With nothing to close, DestroyKVList must not
// reach the step that clears the selection.
TEST_F(RegistryTest, DestroyOnAnEmptyRegistryLeavesTheSelectionAlone) {
  auto a = std::make_shared<RecordingKorvel>("A", &journal);
  theApp()->setSelectedKV(a);
  theApp()->DestroyKVList();
  EXPECT_EQ(theApp()->selectedKV(), a);
}

TEST_F(RegistryTest, DeviceSummaryIsOneCarriageReturnEndedLinePerDevice) {
  EXPECT_EQ(theApp()->kvListString(), QString());
  auto a = add("A");
  a->modelNumber = "X1";
  a->swVersion = "2.1";
  add("B");
  // Each line is model number, blank, version, carriage return. B has neither value set, so its
  // line is only the blank and the return.
  EXPECT_EQ(theApp()->kvListString(), QString("X1 2.1\r \r"));
}

TEST_F(RegistryTest, DiscoveryAcceptsTheFamilyByProductStringAndCountsOnlyOpenedDevices) {
  ListedHidBackend hid;
  ScopedHidBackend useHid(hid);
  const struct {
    const char* product;
    bool accepted;
  } cases[] = {{"Korvel", true},           {"KORVEL 2.0", true},          {"korvel 3.0", true},
               {"Korvel Enhanced", true},  {"kinetis bootloader", true},  {"Korvel 4.0", false},
               {"Korvel ", false},         {"", false},                   {"Mouse", false}};
  int n = 0;
  // Each product gets its own path, from /dev/hidraw0 to /dev/hidraw8, so none can pass for a
  // device that is already connected.
  for (const auto& c : cases) hid.devices.push_back({QString("/dev/hidraw%1").arg(n++), 0, 0, c.product, {}, {}});

  theApp()->FindUnconnectedKorvels();
  int opened = 0;
  // A bool adds as 0 or 1, so this counts the start lines. Five of the nine names are accepted:
  // the whole string must match apart from letter case, so "Korvel " with its trailing blank is
  // refused.
  for (const QString& line : log.lines) opened += line.startsWith("INFO: KV Start: ");
  // The bootloader is driven without opening; the others fail to open and leave again.
  EXPECT_EQ(opened, 5) << log.lines.join('\n').toStdString();
  EXPECT_EQ(theApp()->connectedKorvels.size(), 1);
  EXPECT_TRUE(log.contains("INFO: Found 1 New Korvel(s)."));
}

TEST_F(RegistryTest, ScanThatFindsNoFamilyDeviceLogsNothing) {
  ListedHidBackend hid;
  ScopedHidBackend useHid(hid);
  hid.devices.push_back({"/dev/hidraw0", 0, 0, "Mouse", {}, {}});
  theApp()->FindUnconnectedKorvels();
  EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(RegistryTest, SimulatorFileWithoutOwnerReadPermissionGivesNoDevice) {
  QTemporaryDir dir;
  const QString path = dir.filePath("locked.sim");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QFile::setPermissions(path, QFileDevice::ReadGroup | QFileDevice::ReadOther);  // 0o044
  theApp()->LoadSimulatedKorvel(path);
  EXPECT_TRUE(theApp()->connectedKorvels.isEmpty());
  // The permission bits are logged in decimal: octal 044 is 4 times 8 plus 4, which is 36.
  EXPECT_TRUE(log.contains("_ERR: permissions: 36"));
}

TEST(SingleInstance, AnotherProcessOfTheProgramsNamesRefusesTheStart) {
  // The own process id must be known so that the program's own entry in the list does not count as
  // a second copy.
  const qint64 self = ProcessList::ownPid();
  struct Case {
    const char* what;
    QVector<ProcessList::Process> processes;
    bool safe;
  };
  const Case cases[] = {
      {"only this program", {{1, "systemd"}, {self, "Korvel Control"}}, true},
      {"another Korvel Control", {{self, "Korvel Control"}, {4242, "Korvel Control"}}, false},
      {"in other letter case", {{4242, "KORVEL control"}}, false},
      {"the older names", {{4242, "KorvelPC.exe"}}, false},
      {"the older name with a blank", {{4242, "Korvel PC.exe"}}, false},
      {"a name that only begins with ours", {{4242, "Korvel Control2"}}, true},
      {"a name inside another", {{4242, "My Korvel Control"}}, true},
  };
  for (const Case& c : cases) {
    ProcessList::setFake(c.processes);
    // The whole name has to match, in any letter case. A longer name that begins with or contains
    // ours does not block the start.
    EXPECT_EQ(App::SafeToRun(), c.safe) << c.what;
  }
  // The fake list is global and would outlast this test, so it is removed at the end.
  ProcessList::setFake(std::nullopt);
}

}  // namespace
