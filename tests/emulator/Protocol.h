#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Byte-level helpers of the device protocol as the emulated device sees it.
// Kept free of the program's own helpers so the emulator checks the program
// against an independent reading of the frame.
namespace emulator {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxFrameLength = 64;

// The byte that makes the sum of the n bytes and itself 0 modulo 256.
uint8_t checksum(const uint8_t* data, size_t n);
// [L][body][checksum] with L = body size + 2.
Bytes frame(const Bytes& body);
// Upper-case hexadecimal, bytes separated by one blank: "03 07 F6".
std::string hex(const Bytes& bytes);
// Parses the hex() form (blanks optional); throws std::invalid_argument on bad text.
Bytes fromHex(const std::string& text);

// 16-bit two's complement, high byte first.
void appendShort(Bytes& out, int value);
// The text's bytes and a terminating zero byte.
void appendText(Bytes& out, const std::string& text);
// The text in a zero-filled field of fieldSize bytes, always zero-terminated.
void appendField(Bytes& out, const std::string& text, size_t fieldSize);

// Reads fields of a received body without ever reading past its end.
class Reader {
 public:
  Reader(const Bytes& bytes, size_t index) : bytes(bytes), index(index) {}
  bool byte(int& out);
  bool shortValue(int& out);  // signed 16-bit, high byte first
  // The bytes up to the next zero byte; false when the body ends first.
  bool text(std::string& out);
  size_t position() const { return index; }

 private:
  const Bytes& bytes;
  size_t index;
};

}  // namespace emulator
