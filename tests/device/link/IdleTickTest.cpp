// The 2 ms tick runs forever: a tick of a device that only waits for an
// answer, or only rests, must not allocate. Every allocation of this test
// binary passes through the counting malloc below.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>

#include "RecordingHost.h"
#include "device/link/KVHID.h"
#include "device/link/Korvel.h"
#include "platform/Hid.h"
#include "support/LogCapture.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {
std::atomic<long> g_allocations{0};
}

extern "C" void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}

namespace {

const QString kPath = QStringLiteral("silent/1");

// A device that never answers: every read finds nothing.
class SilentDevice : public HidDevice {
 public:
  int read(unsigned char*, size_t) override { return 0; }
  int write(const unsigned char*, size_t length) override { return static_cast<int>(length); }
  bool setNonBlocking(bool) override { return true; }
  QString error() const override { return success; }
  int inputReportLength() const override { return 64; }
  void close() override {}

 private:
  const QString success = QStringLiteral("Success");
};

class SilentBackend : public HidBackend {
 public:
  std::vector<HidDeviceInfo> enumerate() override {
    HidDeviceInfo info;
    info.path = kPath;
    info.productString = QStringLiteral("Korvel 3.0");
    info.productId = 2064;
    return {info};
  }
  std::unique_ptr<HidDevice> openPath(const QString&) override { return std::make_unique<SilentDevice>(); }
};

long allocationsDuring(Korvel& kv, int ticks) {
  const long before = g_allocations.load();
  for (int i = 0; i < ticks; ++i) kv.KVCommControl();
  return g_allocations.load() - before;
}

TEST(IdleTick, WaitingAndRestingTicksAllocateNothing) {
  LogCapture log;
  SilentBackend backend;
  ScopedHidBackend scoped(backend);
  const auto kv = std::make_shared<Korvel>(std::make_shared<KVHID>(backend.enumerate().front()));
  // The link's host is the recording one: the application plays no part in a tick.
  recordingHost().clear();
  kv->Startup();
  ASSERT_TRUE(kv->commEnabled);
  // the count sees the allocations of Qt's containers
  {
    const long before = g_allocations.load();
    QByteArray block(100, 'x');
    EXPECT_GT(g_allocations.load(), before);
  }

  // Steady: a refresh request was answered with nothing yet; the link waits.
  kv->commControlState = Korvel::kStateWaitRefresh;
  kv->waitCycleTimeOut = 1000000;
  allocationsDuring(*kv, 10);
  EXPECT_EQ(allocationsDuring(*kv, 2000), 0);
  EXPECT_EQ(kv->commControlState, Korvel::kStateWaitRefresh);

  // Resting after a write.
  kv->commSkip = 500;
  EXPECT_EQ(allocationsDuring(*kv, 400), 0);

  // A slow device's pacing adds rest ticks without allocating either.
  kv->commSkip = 0;
  kv->commPeriod = 4;
  EXPECT_EQ(allocationsDuring(*kv, 400), 0);

  kv->Close(false);
}

}  // namespace
