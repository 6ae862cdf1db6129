#pragma once
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QtGlobal>

class KVControlContainer;

// What the widgets that build their own set-value blocks share: the 5-byte
// block itself and putting it on the device's user queue.
namespace SelfBuiltBlocks {
inline constexpr quint8 kSetValueCommand = 26;
inline constexpr int kSetValueBlockLength = 5;
// Set-control modes: every ordinary change, and the direction pad's moves.
inline constexpr quint8 kModeNormal = 0;
inline constexpr quint8 kModeDirectionPad = 8;

// [26][control number][value high byte][value low byte][mode]: the value in
// its 16-bit two's complement form, high byte first.
QByteArray SetValueBlock(qint64 controlNumber, qint64 value, quint8 mode);

// Appends block at the end of the owner's userSetControlQueue; a widget
// without an owner queues nothing and gets false.
bool Queue(const KVControlContainer& widget, const QByteArray& block);

// The font for a caption inside a small fixed-size button. The panels were
// laid out with one point to the pixel, so the caption takes its size in
// pixels to fit the button on any screen density.
QFont ButtonCaptionFont(int points);

// A device text as the caption of a button, check box or group box, which
// would take an ampersand for a shortcut mark: shown as it is instead.
QString PlainCaption(const QString& text);
}  // namespace SelfBuiltBlocks
