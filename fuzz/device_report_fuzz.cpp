// Device reports: the bytes a device sends, through the link's read step
// (KVHID::Read under Korvel::HIDManager), the frame checks of ReceiveData and
// the dispatcher, on a device object started as discovery starts one and
// ticked as the 2 ms timer ticks it. The input format is in DeviceReportInput.h.
#include "DeviceReportInput.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DeviceReportInput::replay(DeviceReportInput::decode(data, size));
  fuzz::settle();
  return 0;
}
