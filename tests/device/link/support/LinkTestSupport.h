#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <ostream>

#include "EmulatorTestSupport.h"
#include "support/LogCapture.h"
#include "device/link/Korvel.h"

// Readable failures: texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace linktest {

// A received message as the device frames it: [L][bytes][checksum].
inline QByteArray message(std::initializer_list<int> body) {
  QByteArray block;
  block.append(static_cast<char>(body.size() + 2));
  for (int b : body) block.append(static_cast<char>(b & 0xFF));
  unsigned sum = 0;
  for (char c : block) sum += static_cast<quint8>(c);
  block.append(static_cast<char>((256 - sum % 256) % 256));
  return block;
}

// The same, from a byte block (texts included).
inline QByteArray message(const QByteArray& body) {
  QByteArray block;
  block.append(static_cast<char>(body.size() + 2));
  block.append(body);
  unsigned sum = 0;
  for (char c : block) sum += static_cast<quint8>(c);
  block.append(static_cast<char>((256 - sum % 256) % 256));
  return block;
}

// A zero-terminated text as message bytes.
inline QByteArray text(const char* t) { return QByteArray(t) + QByteArray(1, '\0'); }

inline QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int b : values) out.append(static_cast<char>(b & 0xFF));
  return out;
}

// The frame's body: without its length byte and checksum.
inline emulator::Bytes body(const emulator::Bytes& frame) {
  if (frame.size() < 2) return {};
  return emulator::Bytes(frame.begin() + 1, frame.end() - 1);
}

inline std::string hex(const emulator::Bytes& b) { return emulator::hex(b); }

// A device with everything: co-processor, protocol 3, screen selection.
inline emulator::DeviceConfig fullDevice() {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.vantor = emulator::VantorInfo{"VS-7", "1.02", "B"};
  config.tavi = emulator::TaviState{};
  return config;
}

// A device that refuses every probe: no co-processor, no protocol version,
// no screen selection.
inline emulator::DeviceConfig bareDevice() {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.protocolVersion = 0;
  return config;
}

// A started-looking device without transport, for feeding messages directly.
inline std::shared_ptr<Korvel> deviceInState(qint64 state) {
  auto kv = std::make_shared<Korvel>();
  kv->commControlState = state;
  kv->waitCycleTimeOut = 100;
  return kv;
}

// How many captured lines equal line.
inline qsizetype countLines(const LogCapture& log, const QString& line) { return log.lines.count(line); }

}  // namespace linktest
