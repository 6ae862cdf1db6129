#pragma once
#include <QString>
#include <cstddef>
#include <vector>

// Reading a HID report descriptor for the one fact the program needs: how long
// the device's input reports are.
namespace HidReportDescriptor {
// The longest input report that the descriptor declares, in bytes, with the
// report id byte when the descriptor uses report ids; -1 when it declares no
// input report or is malformed (an item runs past the end, a push/pop is unbalanced).
int inputReportLength(const unsigned char* descriptor, size_t length);

// The report descriptor of a hidraw node ("/dev/hidraw3") as the kernel shows it
// in sysfs; empty when the path is no hidraw node or the file cannot be read.
std::vector<unsigned char> readHidrawDescriptor(const QString& devicePath);
}  // namespace HidReportDescriptor
