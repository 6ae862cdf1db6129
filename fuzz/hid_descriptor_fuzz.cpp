// HID report descriptors: the bytes a device declares about its reports, as
// the kernel shows them, through the seam's parser, whose answer sizes every
// report the program writes to the device.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/HidReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int length = HidReportDescriptor::inputReportLength(data, size);
  // No descriptor makes a report longer than the kernel's largest (16 KiB)
  // plus its report id byte; -1 is "none or malformed".
  if (length < -1 || length > 16 * 1024 + 1) std::abort();
  return 0;
}
