#pragma once
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QtGlobal>
#include <memory>

class KVControl;
class KVControlContainer;
class Korvel;

// What the widgets that build their own set-value blocks share: finding the
// control they show, the 5-byte block itself and putting it on the device's
// user queue.
namespace SelfBuiltBlocks {
inline constexpr quint8 kSetValueCommand = 26;
inline constexpr int kSetValueBlockLength = 5;
// Set-control modes: every ordinary change, and the direction pad's moves.
inline constexpr quint8 kModeNormal = 0;
inline constexpr quint8 kModeDirectionPad = 8;

// The widget's control from its owner's KVControls; null without an owner,
// for a number outside the slots, or for an empty slot.
std::shared_ptr<KVControl> ControlOf(const KVControlContainer& widget);

// [26][control number][value high byte][value low byte][mode]: the value in
// its 16-bit two's complement form, high byte first.
QByteArray SetValueBlock(qint64 controlNumber, qint64 value, quint8 mode);

// Appends block at the end of the owner's userSetControlQueue; a widget
// without an owner queues nothing and gets false.
bool Queue(const KVControlContainer& widget, const QByteArray& block);

// The desktop's system font at a size given in layout points. The panels are
// laid out in fixed pixel sizes, so a point is taken as one pixel; size 0
// keeps the default size.
QFont SystemFont(int points = 0, bool bold = false);

// A device text as the caption of a button, check box or group box, which
// would take an ampersand for a shortcut mark: shown as it is instead.
QString PlainCaption(const QString& text);
}  // namespace SelfBuiltBlocks
