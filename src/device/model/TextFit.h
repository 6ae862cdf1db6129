#pragma once
#include <QString>

#include "core/MemoryBlockOperations.h"

// Texts sent to a device travel one byte a character in fixed blocks. A text
// that a file or the model brings is sent as the device will hold it: a
// character without a single byte becomes "?", and a text too long for its
// block is cut to the bytes that fit.
inline QString FitDeviceText(const QString& text, qsizetype maxBytes) {
  return QString::fromLatin1(MemoryBlockOperations::StringToBytes(text).left(maxBytes));
}
