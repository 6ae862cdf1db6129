#pragma once
#include <QValidator>

#include "MemoryBlockOperations.h"

// For fields whose text goes to a device, which holds one byte a character:
// typing or pasting a character without a single byte is refused, and the
// field keeps what it had. Texts the program sets are not checked.
class SingleByteTextValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return MemoryBlockOperations::IsSingleByteText(input) ? Acceptable : Invalid;
  }
};
