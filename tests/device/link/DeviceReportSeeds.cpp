// Writes the seeds of the device-report fuzz target: the reports each bundled
// emulated device sends in a whole conversation (identification, description,
// steady refresh, a rename, a value and a text change), with the link ticks
// between them, in the target's input format. Built on demand:
//
//   cmake --build build --target link-fuzz-seeds
//   build/tests/bin/link-fuzz-seeds resources/emulator/devices.json fuzz/corpus/device_report
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Config.h"
#include "Description.h"
#include "EmulatorTestSupport.h"
#include "DeviceReportInput.h"
#include "LinkDriver.h"
#include "core/MenuEnhancer.h"
#include "device/model/KVControl.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "support/TestEnvironment.h"

namespace {

using DeviceReportInput::Input;
using DeviceReportInput::Record;

struct Event {
  emulator::Time tick = 0;  // the read's tick, or the last tick before the action
  Record record;
};

// Adds the records that let `calls` link ticks go by with nothing read.
void idle(Input& input, emulator::Time calls, Record& next) {
  // A longer gap is spent in reads that find nothing: 255 idle ticks and one read tick each.
  while (calls > 255) {
    Record filler;
    filler.idleTicks = 255;
    input.records.push_back(filler);
    calls -= 256;
  }
  next.idleTicks = static_cast<uint8_t>(calls);
}

// The events after tick `from`, when the replay's link stands where the
// conversation's stood at that tick.
Input encodeConversation(const std::vector<Event>& events, uint8_t setup, uint8_t start, emulator::Time from) {
  Input input;
  input.setup = setup;
  input.start = start;
  emulator::Time done = from;  // link ticks accounted for
  for (const Event& event : events) {
    if (event.tick <= from) continue;
    Record record = event.record;
    if (record.kind == Record::kUserAction) {
      idle(input, event.tick - done, record);
      done = event.tick;
    } else {
      idle(input, event.tick - done - 1, record);
      done = event.tick;
    }
    input.records.push_back(record);
  }
  return input;
}

struct Conversation {
  std::vector<Event> events;
  emulator::Time steadyTick = 0;  // the tick the link first reached steady refresh
};

// settle: ticks of steady refresh before the first change; each change then
// gets afterChange ticks for its answers.
Conversation converse(emulator::DeviceConfig config, int settle, int afterChange) {
  linktest::LinkDriver link(std::move(config));
  link.start();
  std::vector<Event> actions;
  const auto act = [&](uint8_t action, uint8_t control, int ticksAfter) {
    Event event;
    event.tick = link.tick;
    event.record.kind = Record::kUserAction;
    event.record.report = {action, control};
    actions.push_back(event);
    DeviceReportInput::perform(*link.kv, event.record.report);
    link.run(ticksAfter);
  };
  if (!link.runUntilState(Korvel::kStateRefresh, 200000)) {
    std::fprintf(stderr, "no steady refresh\n");
    return {};
  }
  const emulator::Time steadyTick = link.tick;
  link.run(settle);
  act(DeviceReportInput::kActionRename, 1, afterChange);
  for (const auto& control : link.kv->KVControls) {
    if (!control || control->controlNumber > Korvel::kHighestControlNumber) continue;
    const bool text = control->controlPUI == 10 || control->controlPUI == 19;
    act(text ? DeviceReportInput::kActionSetText : DeviceReportInput::kActionSetValue,
        static_cast<uint8_t>(control->controlNumber), afterChange);
    break;
  }

  std::vector<Event> events;
  for (const linktest::TimedFrame& frame : link.received()) {
    Event event;
    event.tick = frame.tick;
    event.record.report.assign(frame.frame.begin(), frame.frame.end());
    events.push_back(event);
  }
  // A read at tick t comes before an action taken after tick t.
  events.insert(events.end(), actions.begin(), actions.end());
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick < b.tick || (a.tick == b.tick && a.record.kind != Record::kUserAction &&
                               b.record.kind == Record::kUserAction);
  });
  return {events, steadyTick};
}

int identityOf(const emulator::DeviceConfig& config) {
  for (int i = 0; i < 8; ++i) {
    const DeviceReportInput::Identity& id = DeviceReportInput::kIdentities[i];
    if (config.usb.productString == id.product && config.usb.productId == id.productId) return i;
  }
  return -1;
}

int lengthIndexOf(int reportLength) {
  for (int i = 0; i < 4; ++i)
    if (DeviceReportInput::kReportLengths[i] == reportLength) return i;
  return -1;
}

// One device to talk to, whether its seed also comes in a form with the
// panel, and the preset (-1 none) whose description it has.
struct Subject {
  std::string name;
  emulator::DeviceConfig config;
  bool withPanel = false;
  int preset = -1;
};

// The small test device in each USB identity and feature set: short
// conversations that reach every phase of the link.
std::vector<Subject> smallDevices() {
  std::vector<Subject> out;
  const auto add = [&](const std::string& name, emulator::UsbIdentity usb, auto change) {
    Subject s{name, emulator::testing::twoMenuDevice(), true};
    s.config.usb = std::move(usb);
    change(s.config);
    out.push_back(std::move(s));
  };
  add("small", {"Korvel 3.0", 2064}, [](emulator::DeviceConfig&) {});
  add("small-vantor", {"Korvel Enhanced", 2050},
      [](emulator::DeviceConfig& c) { c.vantor = emulator::VantorInfo{"VS-7", "1.02", "B"}; });
  add("small-tavi", {"Korvel", 2048}, [](emulator::DeviceConfig& c) { c.tavi = emulator::TaviState{}; });
  add("small-protocol1", {"Korvel", 2050}, [](emulator::DeviceConfig& c) { c.protocolVersion = 0; });
  add("small-korvel2", {"Korvel 2.0", 2051}, [](emulator::DeviceConfig& c) { c.valueDisplayByte = false; });
  return out;
}

// Devices with the preset descriptions: their seeds begin in steady refresh.
std::vector<Subject> presetDevices() {
  std::vector<Subject> out;
  for (int p = 0; p < DeviceReportInput::kPresetCount; ++p) {
    const QString file = QDir(Paths::resourceFolder()).filePath(QString::fromLatin1(DeviceReportInput::kPresetFiles[p]));
    std::ifstream in(file.toStdString());
    emulator::DeviceConfig config;
    config.description = emulator::Description::fromJson(nlohmann::json::parse(in));
    std::string name = QFileInfo(file).fileName().section(QLatin1Char('.'), 0, 0).toLower().toStdString();
    std::replace(name.begin(), name.end(), ' ', '-');
    out.push_back({name, std::move(config), true, p});
  }
  return out;
}

bool writeSeed(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DEVICES.json OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  QTemporaryDir home;
  if (!prepareTestEnvironment(home)) return 2;
  QApplication app(argc, argv);
  finishTestEnvironment();
  SystemLog::setSink([](const QString&) {});
  QFile table(QDir(Paths::resourceFolder()).filePath(QStringLiteral("menuNameIconMap.json")));
  MenuEnhancer::Init(table.open(QIODevice::ReadOnly) ? QString::fromUtf8(table.readAll()) : QString());

  // The bundled devices' seeds are long; the fuzzer reads their beginnings.
  std::vector<Subject> subjects = smallDevices();
  for (Subject& s : presetDevices()) subjects.push_back(std::move(s));
  const std::string configPath = argv[1];
  std::ifstream in(configPath);
  const nlohmann::json config = nlohmann::json::parse(in);
  const std::string base = QFileInfo(QString::fromStdString(configPath)).absolutePath().toStdString();
  for (const nlohmann::json& entry : config.at("devices")) {
    std::string name = entry.value("label", std::string("device"));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c == ' ' ? '-' : std::tolower(c); });
    subjects.push_back({name, emulator::deviceConfig(entry, base), false});
  }

  const QDir folder(QString::fromLocal8Bit(argv[2]));
  QDir().mkpath(folder.path());
  int failures = 0;
  for (const Subject& subject : subjects) {
    const int identity = identityOf(subject.config);
    const int length = lengthIndexOf(subject.config.inputReportLength);
    if (identity < 0 || length < 0) {
      std::fprintf(stderr, "%s: no input identity for its USB identity or report length\n", subject.name.c_str());
      ++failures;
      continue;
    }
    // A seed from a preset is short: a moment of steady refresh, then the changes.
    const bool steady = subject.preset >= 0;
    const Conversation conversation = steady ? converse(subject.config, 10, 60) : converse(subject.config, 60, 150);
    if (conversation.events.empty()) {
      ++failures;
      continue;
    }
    for (const bool panel : {false, true}) {
      if (panel && !subject.withPanel) continue;
      const uint8_t setup =
          static_cast<uint8_t>(identity | (length << 6) | (panel ? DeviceReportInput::kSetupPanel : 0));
      const Input input = encodeConversation(conversation.events, setup, static_cast<uint8_t>(subject.preset + 1),
                                             steady ? conversation.steadyTick : 0);
      const QString name = QString::fromStdString(subject.name) + (steady ? QStringLiteral("-steady") : QStringLiteral("-conversation")) +
                           (panel ? QStringLiteral("-panel") : QString());
      const std::vector<uint8_t> bytes = DeviceReportInput::encode(input);
      if (!writeSeed(folder.filePath(name), bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
        return 1;
      }
      const qint64 state = DeviceReportInput::replay(input);
      std::printf("%s: %zu records, %zu bytes, replay ends in state %lld\n", qPrintable(name), input.records.size(),
                  bytes.size(), static_cast<long long>(state));
    }
  }
  return failures == 0 ? 0 : 1;
}
