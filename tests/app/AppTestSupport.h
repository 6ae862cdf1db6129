#pragma once
#include <QStringList>
#include <memory>
#include <vector>

#include "app/App.h"
#include "device/link/Korvel.h"
#include "platform/Hid.h"

// A device whose link step, selection and close are recorded, not run.
class RecordingKorvel : public Korvel {
 public:
  explicit RecordingKorvel(QString label, QStringList* journal) : label(std::move(label)), journal(journal) {
    commEnabled = true;
  }
  void KVCommControl() override {
    journal->append(label);
    if (onStep) onStep();
  }
  void Selected(bool selected) override { journal->append(label + (selected ? "+" : "-")); }
  void Close(bool remove) override { journal->append(label + (remove ? " close+" : " close")); }

  QString label;
  QStringList* journal;
  std::function<void()> onStep;
};

// A HID layer with a fixed list of devices, none of which opens.
class ListedHidBackend : public HidBackend {
 public:
  std::vector<HidDeviceInfo> enumerate() override {
    ++enumerations;
    return devices;
  }
  std::unique_ptr<HidDevice> openPath(const QString&) override { return nullptr; }

  std::vector<HidDeviceInfo> devices;
  int enumerations = 0;
};

// Starts each test with an empty registry and a fresh scheduler, and leaves
// them so.
struct RegistryReset {
  RegistryReset() { theApp()->RestartCommSchedule(); }
  ~RegistryReset() {
    theApp()->RestartCommSchedule();
    theApp()->setSelectedKV(nullptr);
    theApp()->connectedKorvels.clear();
    theApp()->KVDetectionEnable();
  }
};
