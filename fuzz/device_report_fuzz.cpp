// Device reports: the bytes a device sends, through the link's read step
// (KVHID::Read under Korvel::HIDManager), the frame checks of ReceiveData and
// the dispatcher, on a device object started as discovery starts one and
// ticked as the 2 ms timer ticks it. The input format is in DeviceReportInput.h.
//
// Always without a panel: building and deleting the widgets costs about eight
// times the link's own work, and half of any grown corpus asks for them, so
// they would keep this target far below a thousand inputs a second. The
// device_panel target runs the same inputs with the panel.
#include "DeviceReportInput.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DeviceReportInput::Input input = DeviceReportInput::decode(data, size);
  input.setup &= ~DeviceReportInput::kSetupPanel;
  DeviceReportInput::replay(input);
  fuzz::settle();
  return 0;
}
