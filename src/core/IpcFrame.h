#pragma once
#include <QByteArray>
#include <QtGlobal>

// The frame of the link between Korvel Control and Framepicker, one code for
// both programs:
//
//   [L][0x01][0x01][kind][data ...][checksum]
//
// L counts every byte of the frame, itself and the checksum included; the
// checksum makes all L bytes sum to 0 modulo 256; 16-bit data values are high
// byte first. It is also the layout of the control blocks a device carries in
// its commands 64 and 65, so blocks pass between the device and Framepicker
// unchanged. Uses QtCore only.
namespace IpcFrame {

inline constexpr int kLengthOffset = 0;
inline constexpr int kProtocolOffset = 1;
inline constexpr int kTargetOffset = 2;
inline constexpr int kKindOffset = 3;
inline constexpr int kDataOffset = 4;
inline constexpr quint8 kProtocol = 0x01;
inline constexpr quint8 kTarget = 0x01;
// Length byte, protocol, target, kind and checksum: nothing shorter is a frame.
inline constexpr int kMinFrameLength = 5;
// One length byte can say no more.
inline constexpr int kMaxFrameLength = 255;
inline constexpr int kMaxPayloadLength = kMaxFrameLength - 2;

// Kinds 0x00 to 0x05 are device control blocks, which Korvel Control only
// carries; 0xF0 to 0xF5 belong to the link itself and never reach a device.
enum Kind : quint8 {
  kSelection = 0x00,            // Framepicker → device: four crop edges, aspect
  kSelectionQuery = 0x01,       // → device: asks for the selection status
  kScreenSelectResponse = 0x02, // device → Framepicker: the selection status
  kFullScreen = 0x03,           // Framepicker → device
  kRegisterSet = 0x04,          // Framepicker → device: register number
  kRegisterRecall = 0x05,       // Framepicker → device: register number
  kQuit = 0xF0,                 // Korvel Control → Framepicker
  kSelectionRequest = 0xF1,     // → Korvel Control: query the device now
  kBusySignal = 0xF2,           // Framepicker → Korvel Control: a drag began
  kNoKind = 0xF3,               // never sent; ignored
  kSelectionPrefs = 0xF4,       // Korvel Control → Framepicker: screen, colour
  kAppShowPrefsWindow = 0xF5,   // Framepicker → Korvel Control
};

// The shortest frame that holds every field of the kind as the link reads
// it (the status block: through the register mask at 17 and 18, so 20);
// 0 for a kind the link does not know.
int RequiredLength(quint8 kind);

// [L][payload][checksum] with L = payload size + 2. Empty when the payload is
// longer than kMaxPayloadLength, whose length no length byte could say.
QByteArray Frame(const QByteArray& payload);
// The payload 0x01 0x01 kind data.
QByteArray KindPayload(quint8 kind, const QByteArray& data = QByteArray());
// The frame of that payload.
QByteArray KindFrame(quint8 kind, const QByteArray& data = QByteArray());
// The frame is not empty and all its bytes sum to 0 modulo 256.
bool ChecksumOk(const QByteArray& frame);
// Byte 3 of a frame; 0xF3 (no kind) when the frame is too short to hold one.
quint8 KindOf(const QByteArray& frame);

// Cuts a byte stream into frames by their length bytes: a read may hold
// several frames, or part of one, and the rest of it waits for the next read.
class FrameSplitter {
 public:
  enum class Status {
    Frame,       // `frame` holds the next whole frame, cut off the buffer
    Incomplete,  // the buffered bytes do not yet hold the next whole frame
    BadLength,   // the next length byte is below kMinFrameLength
  };

  // Bytes as they come off the socket, in order.
  void append(const QByteArray& bytes);
  // The next frame, from its length byte through its checksum. After
  // BadLength the stream cannot be followed any further: every buffered byte
  // has been dropped (droppedBytes() says how many) and the caller ends the
  // connection. Call until it stops answering Frame.
  Status next(QByteArray& frame);

  qsizetype buffered() const { return buffer.size(); }
  // The length byte and the count of bytes dropped at the last BadLength.
  quint8 badLength() const { return lastBadLength; }
  qsizetype droppedBytes() const { return lastDropped; }
  void clear() { buffer.clear(); }

 private:
  QByteArray buffer;
  quint8 lastBadLength = 0;
  qsizetype lastDropped = 0;
};

// Reads the data fields of one frame strictly in order, from byte 4 on, never
// at or past the checksum byte and never past the bytes held. Once a field
// does not fit, ok() stays false and every later read gives 0, so a handler
// reads all its fields first and acts only when ok() holds.
class FrameReader {
 public:
  explicit FrameReader(const QByteArray& frame);

  quint8 GetByte();
  // A signed 16-bit value, high byte first (FF FF is -1).
  qint16 GetShort();
  // A colour 0xTTRRGGBB as the four bytes TT RR GG BB.
  quint32 GetColor();
  // count bytes as they are.
  QByteArray GetBytes(qsizetype count);
  bool ok() const { return fits; }

 private:
  bool take(qsizetype count);

  const QByteArray frame;  // shared, not copied
  qsizetype index = kDataOffset;
  qsizetype end = 0;  // the checksum byte's offset
  bool fits = true;
};

}  // namespace IpcFrame
