#pragma once
#include <memory>

class Korvel;

// The KBOOT programmer: programs a device in NXP's Kinetis bootloader.
namespace kbootModule {
// Start-up hook; does nothing.
void Init();
// Makes the device the programmer's device and opens the programmer window.
void manualStart(const std::shared_ptr<Korvel>& device);
}  // namespace kbootModule
