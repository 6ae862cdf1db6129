#pragma once
#include <QChar>
#include <QString>

// Texts sent to a device travel as UTF-8 bytes in fixed blocks. A text too
// long for its block is cut after the last whole character that fits, so the
// device never receives half a character.
inline QString FitUtf8(const QString& text, qsizetype maxBytes) {
  qsizetype bytes = 0;
  qsizetype end = 0;
  while (end < text.size()) {
    const char16_t unit = text[end].unicode();
    const bool pair = QChar::isHighSurrogate(unit) && end + 1 < text.size() &&
                      QChar::isLowSurrogate(text[end + 1].unicode());
    // A lone surrogate is sent as the replacement character (3 bytes).
    const qsizetype width = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    if (bytes + width > maxBytes) break;
    bytes += width;
    end += pair ? 2 : 1;
  }
  return text.left(end);
}
