/*
 * Packs a control change into a fixed-length block and appends such blocks to the queue of the
 * device owning a widget. Two helpers prepare button captions.
 */
#include "SelfBuiltBlocks.h"

#include "core/HalvCore.h"
#include "device/interface/KVControlContainer.h"
#include "device/link/Korvel.h"

namespace SelfBuiltBlocks {

QByteArray SetValueBlock(qint64 controlNumber, qint64 value, quint8 mode) {
  QByteArray block(kSetValueBlockLength, '\0');
  block[0] = char(kSetValueCommand);
  // Only the low byte is sent: control number 300 would go out as 44.
  block[1] = char(controlNumber & 0xFF);
  block[2] = char(HalvCore::WriteDouble(value, 0));
  block[3] = char(HalvCore::WriteDouble(value, 1));
  block[4] = char(mode);
  return block;
}

bool Queue(const KVControlContainer& widget, const QByteArray& block) {
  // The locked pointer keeps the device alive until the append is done.
  const auto device = widget.owner.lock();
  if (!device) return false;
  device->userSetControlQueue.append(block);
  return true;
}

QFont ButtonCaptionFont(int points) {
  QFont font;
  font.setPixelSize(points);
  return font;
}

QString PlainCaption(const QString& text) {
  QString caption = text;
  // "A&B" becomes "A&&B"; a second pass would double the marks again, so convert a text once.
  caption.replace(QLatin1Char('&'), QLatin1String("&&"));
  return caption;
}

}  // namespace SelfBuiltBlocks
