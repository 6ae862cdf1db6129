#pragma once
#include <QByteArray>
#include <QPointer>
#include <QtGlobal>
#include <memory>

class ControlScreenSelectionInd;
class Korvel;

// The screen selection of a device that takes its picture from a computer
// screen, as the device last reported it, and the way new selections reach
// the device. Selections and status travel as control blocks, laid out
// exactly as Framepicker's link messages, so they pass between the device
// and Framepicker unchanged.
class Tavi {
 public:
  // Control block layout: [n][protocol][target][kind][data][checksum].
  static constexpr quint8 kProtocol = 1;
  static constexpr quint8 kTarget = 1;
  static constexpr int kLengthOffset = 0;
  static constexpr int kProtocolOffset = 1;
  static constexpr int kTargetOffset = 2;
  static constexpr int kKindOffset = 3;
  static constexpr quint8 kKindSelection = 0;
  static constexpr quint8 kKindStatusRequest = 1;
  static constexpr quint8 kKindStatus = 2;
  static constexpr quint8 kKindQuit = 240;
  // Selection status fields.
  static constexpr int kCropLeftOffset = 4;
  static constexpr int kCropRightOffset = 6;
  static constexpr int kCropTopOffset = 8;
  static constexpr int kCropBottomOffset = 10;
  static constexpr int kAspectOffset = 12;
  static constexpr int kScreenWidthOffset = 13;
  static constexpr int kScreenHeightOffset = 15;
  // The status block must reach through the picture height to be stored.
  static constexpr int kStatusFieldsLength = kScreenHeightOffset + 2;
  // Device commands that carry control blocks.
  static constexpr quint8 kCommandToDevice = 64;
  static constexpr quint8 kCommandFromDevice = 65;

  explicit Tavi(const std::shared_ptr<Korvel>& device);

  qint64 aspect = 0;
  qint64 cropBottom = 0;
  qint64 cropLeft = 0;
  qint64 cropRight = 0;
  qint64 cropTop = 0;
  // The last status block taken in; empty until the first.
  QByteArray lastSelectionCB;
  qint64 screenHeight = 0;
  qint64 screenWidth = 0;

  ControlScreenSelectionInd* myControlScreenSelectionInd() const;
  void setMyControlScreenSelectionInd(ControlScreenSelectionInd* indicator);
  std::shared_ptr<Korvel> owner() const { return mowner.lock(); }
  void setOwner(const std::shared_ptr<Korvel>& device) { mowner = device; }

  // One control block from the device (n bytes, starting with n): forwarded
  // to Framepicker when the device is the active one; a status is taken in.
  void ReceiveControlBlock(const QByteArray& block);
  // Queues a selection block on the owner's user queue.
  void SendSelection(qint64 left, qint64 right, qint64 top, qint64 bottom, qint64 aspectCode);

  // A control block [n][1][1][kind][data][checksum] around kind and data.
  static QByteArray MakeControlBlock(quint8 kind, const QByteArray& data);

 private:
  void TakeStatus(const QByteArray& block);

  QPointer<ControlScreenSelectionInd> mmyControlScreenSelectionInd;
  // Framepicker's absence was logged since the last block that reached it.
  bool framepickerMissingLogged = false;
  // The device owns its Tavi; the Tavi only refers back to it.
  std::weak_ptr<Korvel> mowner;
};
