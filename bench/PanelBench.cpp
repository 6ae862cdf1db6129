// Building the control panel of a device from its menu cache, on the
// offscreen platform, with the real App as the application object (as in the
// program). The description file is the first argument after the benchmark's
// own flags (bench/make_description.py writes it).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/App.h"
#include "core/MenuEnhancer.h"
#include "device/interface/MenuContainer.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "support/TestEnvironment.h"

namespace {

QString descriptionPath;

void releaseDevice(const std::shared_ptr<Korvel>& device) {
  // The menus delete their pages; the panel goes after them.
  MenuContainer* panel = device->menuContainer;
  device->KVMenus.clear();
  delete panel;
}

// Read the cache once; build the panel each iteration on a fresh device.
void BM_BuildPanelFromCache(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto device = std::make_shared<Korvel>();
    device->menuContainer = new MenuContainer;
    device->menuContainer->setOwner(device);
    if (!device->MenuCacheRead(descriptionPath, true)) {
      state.SkipWithError("menu cache not read");
      return;
    }
    const size_t heapBefore = mallinfo2().uordblks;
    state.ResumeTiming();
    device->BuildInterface();
    state.PauseTiming();
    // The heap a panel holds once built (what the built panel keeps, not
    // what its build passed through).
    state.counters["heap_KiB"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / 1024.0;
    // What was built, so a cache that did not load shows in the table.
    qint64 widgets = 0;
    for (const auto& control : device->KVControls)
      if (control) widgets += static_cast<qint64>(control->controlInstances.size());
    state.counters["widgets"] = static_cast<double>(widgets);
    state.counters["menus"] = static_cast<double>(device->KVMenus.size());
    releaseDevice(device);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildPanelFromCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Cache read and panel build together, as a cached device's start-up does.
void BM_ReadCacheAndBuildPanel(benchmark::State& state) {
  for (auto _ : state) {
    auto device = std::make_shared<Korvel>();
    device->menuContainer = new MenuContainer;
    device->menuContainer->setOwner(device);
    device->MenuCacheRead(descriptionPath, true);
    device->BuildInterface();
    state.PauseTiming();
    releaseDevice(device);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadCacheAndBuildPanel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!prepareTestEnvironment(home)) return 2;
  App app(argc, argv);
  finishTestEnvironment();
  MenuEnhancer::Init(QString());
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: %s [benchmark flags] DESCRIPTION.json\n", argv[0]);
    return 2;
  }
  descriptionPath = QString::fromLocal8Bit(argv[1]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
