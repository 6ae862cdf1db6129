// Device reports as in device_report, on a device that always has its panel,
// so what the reports change reaches the widgets. Slower than device_report
// by the widgets' own cost. The input format is in DeviceReportInput.h.
#include "DeviceReportInput.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DeviceReportInput::Input input = DeviceReportInput::decode(data, size);
  input.setup |= DeviceReportInput::kSetupPanel;
  DeviceReportInput::replay(input);
  fuzz::settle();
  return 0;
}
