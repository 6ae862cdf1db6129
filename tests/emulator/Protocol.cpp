/*
 * Builds and takes apart the protocol's byte frames and converts them to and from hexadecimal
 * text. frame() puts the length in front before it runs checksum(), because the length byte is
 * part of the sum. The append functions build a body field by field, and Reader walks one with an
 * index that moves only when a read succeeds.
 */
#include "Protocol.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace emulator {

uint8_t checksum(const uint8_t* data, size_t n) {
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) sum += data[i];
  // The outer modulo turns 256 into 0 when the sum is already a multiple of 256. For 03 07 the sum
  // is 10, giving 246, which is F6.
  return static_cast<uint8_t>((256 - (sum % 256)) % 256);
}

Bytes frame(const Bytes& body) {
  Bytes out;
  out.reserve(body.size() + 2);
  out.push_back(static_cast<uint8_t>((body.size() + 2) % 256));
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(checksum(out.data(), out.size()));
  return out;
}

std::string hex(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    if (i) text += ' ';
    text += digits;
  }
  return text;
}

Bytes fromHex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("not a hex digit in \"" + text + "\"");
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  // A digit still held in high has no partner, as in "03 0". "0 3" parses as 03, because blanks
  // are skipped even inside a pair.
  if (high >= 0) throw std::invalid_argument("odd number of hex digits in \"" + text + "\"");
  return out;
}

void appendShort(Bytes& out, int value) {
  const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

void appendText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void appendField(Bytes& out, const std::string& text, size_t fieldSize) {
  if (fieldSize == 0) return;
  // One byte is kept back for the zero: "ABCD" in a field of 4 becomes 41 42 43 00.
  const size_t n = std::min(text.size(), fieldSize - 1);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  out.insert(out.end(), fieldSize - n, 0);
}

bool Reader::byte(int& out) {
  if (index >= bytes.size()) return false;
  out = bytes[index++];
  return true;
}

bool Reader::shortValue(int& out) {
  if (index + 2 > bytes.size()) return false;
  // The cast to int16_t restores the sign: FF FE is 65534 unsigned and becomes -2.
  out = static_cast<int16_t>(static_cast<uint16_t>(bytes[index] << 8 | bytes[index + 1]));
  index += 2;
  return true;
}

bool Reader::text(std::string& out) {
  out.clear();
  for (size_t i = index; i < bytes.size(); ++i) {
    if (bytes[i] == 0) {
      out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(index), bytes.begin() + static_cast<std::ptrdiff_t>(i));
      index = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace emulator
