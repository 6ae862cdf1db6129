// Whole updates against the emulator: the device goes to its kernel (found
// again by serial number), is erased, takes every S-record with its
// acknowledgement, is reset and comes back with the file's version; the
// co-processor path through its bootloader and the tool; a record refused
// with a chosen code; an unplug in the middle; files refused before
// anything is sent.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "SoftwareFileSupport.h"
#include "EmulatorTestSupport.h"
#include "UpdateDriver.h"
#include "support/LogCapture.h"

using firmwaretest::Msf;
using firmwaretest::UpdateDriver;
namespace PF = ProgramFirmware;

namespace {
constexpr int kDiscoveryTicks = 20000;
constexpr int kUpdateTicks = 60000;
const QString kSerial = QStringLiteral("S123");

emulator::DeviceConfig plainDevice() {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.kernelFast = "fs";
  config.swVersionAfterUpdate = "2.5";
  return config;
}

emulator::Bytes body(std::initializer_list<int> bytes) {
  emulator::Bytes out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

emulator::Bytes recordMessage(const QString& record) {
  emulator::Bytes out{84};
  for (QChar c : record) out.push_back(static_cast<uint8_t>(c.unicode()));
  out.push_back(0);
  return out;
}

// One update against the emulator, from discovery to the window's end.
struct UpdateRun {
  // Discovery to steady refresh, then the menu command and the file choice.
  std::shared_ptr<Korvel> startUpdate(const QString& file, bool caution = true) {
    EXPECT_TRUE(d.runUntil([&] { return d.device(kSerial, Korvel::kStateRefresh) != nullptr; }, kDiscoveryTicks));
    std::shared_ptr<Korvel> kv = d.device(kSerial);
    if (!kv) return nullptr;
    if (caution) d.kboot.dialogs->addAnswer("Continue");
    kv->UpdateSoftware();
    window = LoadSoftwareWindow::existing();
    if (!window) return kv;
    d.kboot.dialogs->addAnswer(file);
    window->ChooseFileButton->click();
    return kv;
  }
  bool finished() { return window && window->ExitButton->text() == "Done"; }
  QStringList boxes() const {
    QStringList out;
    for (const auto& r : d.kboot.dialogs->records)
      if (r.kind == "message") out.append(r.text);
    return out;
  }

  UpdateDriver d;
  QTemporaryDir dir;
  LogCapture log;
  QPointer<LoadSoftwareWindow> window;
};

struct Update : ::testing::Test, UpdateRun {};

TEST_F(Update, ADeviceTakesTheWholeUpdateAndComesBackWithTheNewVersion) {
  emulator::Device& device = d.bus.add(plainDevice());
  Msf msf;
  msf.records = firmwaretest::image(25);
  const std::shared_ptr<Korvel> kv = startUpdate(msf.write(dir));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "Update Software for Unit A");
  EXPECT_EQ(window->ModelField->text(), "X1");
  EXPECT_EQ(window->SWVersionField->text(), "2.1");
  EXPECT_EQ(window->SoftwareFileField->text(), "update.msf");
  ASSERT_TRUE(window->LoadSoftwareButton->isEnabled());
  const size_t from = d.bus.record().size();

  QStringList progressTexts;
  window->LoadSoftwareButton->click();
  EXPECT_FALSE(window->ChooseFileButton->isEnabled());
  ASSERT_TRUE(d.runUntil(
      [&] {
        const QString p = window->ProgressTextStatic->text();
        if (!p.isEmpty() && (progressTexts.isEmpty() || progressTexts.back() != p)) progressTexts.append(p);
        return finished();
      },
      kUpdateTicks));

  // Frames to the device from the start: go to kernel, erase, every record
  // in order (each only after the previous one's acknowledgement), reset.
  std::vector<emulator::Bytes> expected{body({86}), body({92})};
  for (const QString& r : msf.records) expected.push_back(recordMessage(r));
  expected.push_back(body({88}));
  std::vector<emulator::Bytes> firmware;
  for (const emulator::Bytes& b : d.sentBodies(device, from))
    if (b[0] == 86 || b[0] == 92 || b[0] == 84 || b[0] == 88) firmware.push_back(b);
  EXPECT_EQ(firmware, expected);
  std::vector<std::string> records;
  for (const QString& r : msf.records) records.push_back(r.toStdString());
  EXPECT_EQ(device.sRecords(), records);
  EXPECT_TRUE(device.downloadComplete());
  EXPECT_EQ(device.config().description.swVersion, "2.5");

  EXPECT_EQ(progressTexts, (QStringList{"0 of 26 complete", "10 of 26 complete", "20 of 26 complete"}));
  EXPECT_EQ(window->LogText(),
            "Update started.\rSending Korvel to Kernel.\rWaiting for 5 seconds.\rErasing Korvel.\r"
            "Code download started.\rCode Download Complete.\rKorvel reset.\rKorvel starting up.\rDone.");
  EXPECT_EQ(window->StatusTextStatic->text(), "Done");
  EXPECT_TRUE(window->ExitButton->isDefault());
  EXPECT_EQ(boxes().mid(1), QStringList{"Upgrade Complete. Please disconnect Korvel USB cable, then reconnect."});
  EXPECT_TRUE(log.contains("INFO: ProgramFirmware.Manager(): Kernel wait pause only needs to be 5 sec."));
  EXPECT_EQ(PF::state, PF::kIdle);

  // Done: the window goes, the list is rebuilt and the device is found with its new version.
  window->ExitButton->click();
  EXPECT_FALSE(LoadSoftwareWindow::existing());
  EXPECT_TRUE(PF::programSerialNumber.isEmpty());
  ASSERT_TRUE(d.runUntil([&] { return d.device(kSerial, Korvel::kStateRefresh) != nullptr; }, kDiscoveryTicks));
  EXPECT_EQ(d.device(kSerial)->swVersion, "2.5");
  (void)kv;
}

TEST_F(Update, TheCoProcessorIsProgrammedThroughItsBootloaderFirst) {
  emulator::DeviceConfig config = plainDevice();
  // The co-processor carries the USB link, so the kernel shows the same identity.
  config.usb = {"Korvel Enhanced", 2064};
  config.kernelUsb = config.usb;
  config.kernelFast.clear();
  config.vantor = emulator::VantorInfo{"VS-7", "1.02", "B"};
  config.firmware.vantorSwVersionAfterBootloader = "1.10";
  emulator::Device& device = d.bus.add(config);
  Msf msf;
  msf.vantorHeader = R"({"version": "1.10"})";
  msf.vantorImage = {firmwaretest::srec(0, 0, "V"), firmwaretest::srec(9, 0, {})};
  startUpdate(msf.write(dir), /*caution=*/false);
  ASSERT_TRUE(window);
  const size_t from = d.bus.record().size();
  window->LoadSoftwareButton->click();
  ASSERT_TRUE(d.runUntil([&] { return finished(); }, kUpdateTicks));

  // The tool ran the five steps with the co-processor's stamps and the cut-out image.
  EXPECT_EQ(d.kboot.runner->commands(),
            (QStringList{"flash-erase-all-unsecure", "flash-image", "write-memory", "write-memory", "reset"}));
  EXPECT_EQ(d.kboot.runner->runs[1].arguments.value(3), PF::vantorUpdateFile());
  EXPECT_EQ(d.kboot.runner->runs[2].arguments.value(4), kbootModule::StampData("VS-7"));
  EXPECT_EQ(device.config().vantor->swVersion, "1.10");
  // Through the co-processor: its bootloader, then kernel and reset.
  std::vector<emulator::Bytes> coProcessor;
  for (const emulator::Bytes& b : d.sentBodies(device, from))
    if (b[0] == 128 && b.size() > 1 && b[1] != 64) coProcessor.push_back(b);
  EXPECT_EQ(coProcessor, (std::vector<emulator::Bytes>{body({128, 240}), body({128, 16}), body({128, 242})}));
  EXPECT_EQ(device.config().description.swVersion, "2.5");
  EXPECT_EQ(boxes(), (QStringList{"Updating to Vantor Version 1.10", "Please disconnect Korvel USB cable, then reconnect.",
                                  "Please disconnect Korvel USB cable, then reconnect.",
                                  "Upgrade Complete. Please disconnect Korvel USB cable, then reconnect."}));
  EXPECT_TRUE(window->LogText().contains("USB Enhancement Module Update Complete."));
}

TEST_F(Update, ARecordRefusedWithAChosenCodeEndsTheUpdateBeforeTheReset) {
  emulator::DeviceConfig config = plainDevice();
  config.firmware = {3, 2, {}};
  emulator::Device& device = d.bus.add(config);
  startUpdate(Msf{}.write(dir));
  ASSERT_TRUE(window);
  const size_t from = d.bus.record().size();
  window->LoadSoftwareButton->click();
  ASSERT_TRUE(d.runUntil([&] { return PF::state == PF::kIdle && window->StatusTextStatic->text() == "Failed"; },
                         kUpdateTicks));
  d.runUntil([] { return false; }, 500);
  EXPECT_TRUE(log.contains("_ERR: S Record Bad Ack Checksum Error"));
  EXPECT_TRUE(window->LogText().endsWith("Error, S-record 3 of 5 was refused: S Record Bad Ack Checksum Error."));
  EXPECT_EQ(device.sRecords().size(), 2u);
  for (const emulator::Bytes& b : d.sentBodies(device, from)) EXPECT_NE(b[0], 88) << "reset sent";
  EXPECT_EQ(window->ExitButton->text(), "Cancel");
}

}  // namespace

namespace {

TEST_F(Update, AnUnplugMidwayIsLoggedAndAfterCancelTheDeviceIsFoundAgain) {
  emulator::Device& device = d.bus.add(plainDevice());
  Msf msf;
  msf.records = firmwaretest::image(20);
  startUpdate(msf.write(dir));
  ASSERT_TRUE(window);
  window->LoadSoftwareButton->click();
  ASSERT_TRUE(d.runUntil([&] { return device.sRecords().size() >= 5; }, kUpdateTicks));
  device.unplug(d.tick);
  device.plugIn(d.tick + 300);
  ASSERT_TRUE(d.runUntil([&] { return log.contains("_ERR: ProgramFirmware.LostCommunication(): Bad!?"); }, 2000));
  EXPECT_TRUE(log.contains("INFO: ProgramFirmware.LostCommunication()"));
  EXPECT_EQ(window->ExitButton->text(), "Cancel");
  window->ExitButton->click();
  EXPECT_EQ(PF::state, PF::kIdle);
  EXPECT_TRUE(theApp()->detectionEnabled());
  // Back in its kernel: found again, identified by its kernel header, not updated.
  ASSERT_TRUE(d.runUntil([&] { return d.device(kSerial, Korvel::kStateIdle) != nullptr; }, kDiscoveryTicks));
  EXPECT_TRUE(d.device(kSerial)->inKernel);
}

TEST_F(Update, MalformedFilesAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<void(Msf&)> change;
    QString box;
  };
  const QString damaged = "The programming script of the software file update.msf appears to be damaged.";
  const Case cases[] = {
      {"bad S-record checksum", [](Msf& m) { m.records[1].replace(m.records[1].size() - 2, 2, "00"); }, damaged},
      {"cut short", [](Msf& m) { m.script.removeLast(); m.vstart.reset(); m.hardware.clear(); m.hardwareEnd = false;
                                 m.records.clear(); m.recordsEnd = false; }, damaged},
      {"no vstart", [](Msf& m) { m.vstart.reset(); m.hardware.prepend("X"); }, damaged},
      {"hardware not listed", [](Msf& m) { m.hardware = {"Z"}; },
       "The software file update.msf is incompatible with this Korvel."},
  };
  emulator::Device& device = d.bus.add(plainDevice());
  startUpdate(Msf{}.write(dir));
  ASSERT_TRUE(window);
  const size_t from = d.bus.record().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Msf msf;
    c.change(msf);
    d.kboot.dialogs->records.clear();
    d.kboot.dialogs->addAnswer(msf.write(dir));
    window->ChooseFileButton->click();
    EXPECT_EQ(boxes(), QStringList{c.box});
    EXPECT_FALSE(window->LoadSoftwareButton->isEnabled());
    EXPECT_TRUE(window->SoftwareFileField->text().isEmpty());
    // Even a start forced past the window has nothing to run.
    PF::StartProgram();
    EXPECT_EQ(PF::state, PF::kIdle);
    d.runUntil([] { return false; }, 200);
  }
  for (const emulator::Bytes& b : d.sentBodies(device, from))
    EXPECT_TRUE(b[0] != 86 && b[0] != 92 && b[0] != 84 && b[0] != 88) << int(b[0]);
  EXPECT_TRUE(window->LogText().isEmpty());
}

// The device drops off the bus as a write step writes its request, so the
// loss is first seen by the write. It comes back on the path it had (the
// kernel reuses the first free hidraw minor) or on a new one, in the mode it
// was in or in its own firmware (as after a power loss), is found again,
// recognised by its serial number, and the update goes on to its end;
// meanwhile discovery still finds a second device plugged in. A device back
// in its own firmware where the update counts on its loader is sent to its
// kernel again and takes the erase and every record again.
TEST(UpdateDropOff, ADeviceLostInAWriteStepIsFoundAgainAndTheUpdateGoesOn) {
  constexpr emulator::Time kGap = 300;
  const QString kSecondSerial = QStringLiteral("S777");
  struct Step {
    const char* name;
    int command;
    int subCommand;
    int nth;  // the nth such request is the one lost
    bool coProcessor;
    emulator::Mode lostIn;  // the mode the device is in when it is lost
    bool loaderExpected;    // where the update then counts on the device's loader
  };
  using emulator::Mode;
  const Step steps[] = {
      {"go to kernel", 86, emulator::kAnyCommand, 1, false, Mode::Normal, true},
      {"erase", 92, emulator::kAnyCommand, 1, false, Mode::Kernel, true},
      {"S-record", 84, emulator::kAnyCommand, 3, false, Mode::Kernel, true},
      {"reset", 88, emulator::kAnyCommand, 1, false, Mode::Kernel, false},
      {"co-processor bootloader", 128, 240, 1, true, Mode::Normal, false},
  };
  struct Return {
    const char* name;
    bool samePath;
    std::optional<Mode> mode;  // none: the mode it was in
  };
  // Where the device is lost in its own firmware, the last two rows come
  // back alike.
  const Return returns[] = {
      {"back on the same path", true, std::nullopt},
      {"back on a new path", false, std::nullopt},
      {"back in its own firmware on the same path", true, Mode::Normal},
  };
  for (const Step& step : steps) {
    for (const Return& back : returns) {
      SCOPED_TRACE(std::string(step.name) + ", " + back.name);
      const bool samePath = back.samePath;
      UpdateRun run;
      run.d.bus.setPathNaming(samePath ? emulator::Bus::PathNaming::LowestFree : emulator::Bus::PathNaming::Fresh);
      emulator::DeviceConfig config = plainDevice();
      Msf msf;
      if (step.coProcessor) {
        config.usb = {"Korvel Enhanced", 2064};
        config.kernelUsb = config.usb;
        config.kernelFast.clear();
        config.vantor = emulator::VantorInfo{"VS-7", "1.02", "B"};
        config.firmware.vantorSwVersionAfterBootloader = "1.10";
        // The bootloader stays until the tool's last step resets it, as the
        // real one does.
        config.bootloaderTime = -1;
        msf.vantorHeader = R"({"version": "1.10"})";
        msf.vantorImage = {firmwaretest::srec(0, 0, "V"), firmwaretest::srec(9, 0, {})};
      }
      emulator::Device& device = run.d.bus.add(config);
      run.d.kboot.runner->onRun = [&] {
        if (run.d.kboot.runner->runs.back().arguments.value(2) == "reset")
          device.reenumerate(emulator::Mode::Normal, run.d.tick, config.reenumerateGap);
      };
      emulator::DeviceConfig secondConfig = emulator::testing::twoMenuDevice();
      secondConfig.label = "Unit B";
      secondConfig.description.serialNumber = kSecondSerial.toStdString();
      emulator::Device& second = run.d.bus.add(secondConfig, -1);

      run.startUpdate(msf.write(run.dir), /*caution=*/!step.coProcessor);
      ASSERT_TRUE(run.window);
      device.dropOffOnRequest(step.command, step.subCommand, step.nth, kGap, back.mode);
      run.window->LoadSoftwareButton->click();
      ASSERT_TRUE(
          run.d.runUntil([&] { return run.log.contains("_ERR: PopMsgQueue(): USB Write Error!"); }, kUpdateTicks));
      ASSERT_FALSE(device.pluggedIn());
      const std::string lostPath = device.path();
      second.plugIn(run.d.tick + kGap + 50);

      std::string returnPath;
      bool secondFound = false;
      const bool ended = run.d.runUntil(
          [&] {
            if (returnPath.empty() && device.pluggedIn()) returnPath = device.path();
            if (run.d.device(kSecondSerial)) secondFound = true;
            return run.finished();
          },
          kUpdateTicks);
      EXPECT_TRUE(ended) << "engine state " << PF::state << "; window: " << run.window->LogText().toStdString();
      EXPECT_EQ(returnPath == lostPath, samePath) << returnPath << " was " << lostPath;
      EXPECT_TRUE(secondFound);
      std::vector<std::string> records;
      for (const QString& r : msf.records) records.push_back(r.toStdString());
      EXPECT_EQ(device.sRecords(), records);
      EXPECT_TRUE(device.downloadComplete());
      EXPECT_FALSE(run.window->LogText().contains("Error"));
      if (step.coProcessor) {
        EXPECT_EQ(device.config().vantor->swVersion, "1.10");
      }
      // Taken into its loader again only where the update counted on it and
      // the device came back in its own firmware.
      const bool takenAgain = step.loaderExpected && back.mode.value_or(step.lostIn) == Mode::Normal;
      EXPECT_EQ(
          run.log.lines.filter("_ERR: ProgramFirmware.TargetReacquired(): Target reacquired in its own firmware").size(),
          takenAgain ? 1 : 0);
    }
  }
}

}  // namespace
