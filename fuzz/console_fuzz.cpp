// Console text from a device: one input report through the link's reader and
// dispatcher into a device's console, as a device's console message arrives
// (length byte, command 98, text, checksum); and the same bytes handed to the
// console's own reader directly, whatever their length byte claims.
#include <QApplication>
#include <QByteArray>
#include <QPlainTextEdit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "core/MemoryBlockOperations.h"
#include "device/link/Korvel.h"
#include "windows/ConsoleWindow.h"

namespace {

constexpr char kConsoleCommand = 98;

// A device in steady refresh with its console open. The shared fuzz set-up
// makes the application object; without it, one is made here.
struct Console {
  Console() {
    if (!QApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "console_fuzz";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    device = std::make_shared<Korvel>();
    device->commControlState = Korvel::kStateRefresh;
    window = new ConsoleWindow();
    window->SetOwner(device);
    device->myConsoleWindow = window;
  }
  std::shared_ptr<Korvel> device;
  ConsoleWindow* window = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Console console;
  ConsoleWindow* window = console.window;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  window->ReceiveData(bytes);

  // The first byte is the length the report claims, the rest the text; the
  // checksum is set where that length puts it, so the link passes the report on.
  if (size >= 1) {
    QByteArray report = bytes.left(1) + QByteArray(1, kConsoleCommand) + bytes.mid(1);
    const qsizetype length = static_cast<quint8>(report.at(0));
    if (length >= 2 && length <= report.size())
      report[length - 1] = static_cast<char>(MemoryBlockOperations::CalculateMBChecksum(report.left(length - 1)));
    console.device->ReceiveData(report);
  }
  // Emptied after every input: text kept from one input to the next made
  // every input end with more memory than it began with, and libFuzzer then
  // ran a full leak check after nearly every input (three quarters of the time).
  window->ConsoleText->clear();
  // The text edit posts its layout and update events; never handled, they
  // piled up at a few hundred bytes an input until the run ran out of memory.
  fuzz::settle();
  return 0;
}
