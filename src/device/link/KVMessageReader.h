#pragma once
#include <QByteArray>
#include <QString>

#include "Korvel.h"

// Reads the fields of one received message strictly in order, from the first
// byte after the command on, and never at or past the checksum byte. Once a
// field does not fit, ok() stays false and every later read gives 0 or an
// empty text, so a handler reads all its fields first and acts only when
// ok() holds.
class KVMessageReader {
 public:
  static constexpr qint64 kPayloadOffset = 2;

  explicit KVMessageReader(const QByteArray& message, qint64 start = kPayloadOffset)
      : message(message), index(start) {}

  quint8 GetByte() {
    quint8 value = 0;
    if (fits) Advance(Korvel::GetByte(index, message, value));
    return fits ? value : 0;
  }
  qint16 GetShort() {
    qint16 value = 0;
    if (fits) Advance(Korvel::GetShort(index, message, value));
    return fits ? value : 0;
  }
  QString GetString() {
    QString value;
    if (fits) Advance(Korvel::GetString(index, message, value));
    return fits ? value : QString();
  }
  void Skip(qint64 count) {
    for (qint64 i = 0; i < count; ++i) GetByte();
  }
  bool ok() const { return fits; }

 private:
  void Advance(qint64 next) {
    if (next == 0) {
      fits = false;
    } else {
      index = next;
    }
  }

  const QByteArray& message;
  qint64 index;
  bool fits = true;
};
