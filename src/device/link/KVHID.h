#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "platform/Hid.h"

class Korvel;

// The USB HID transport of one device: opened by path in non-blocking mode,
// one input report read per call, one device message written per report.
class KVHID {
 public:
  // The device's identity on the bus: the single key "path".
  using UsbProperties = QMap<QString, QString>;

  // A transport without enumeration record (it can never open).
  KVHID() = default;
  explicit KVHID(HidDeviceInfo enumerationRecord);
  ~KVHID();
  KVHID(const KVHID&) = delete;
  KVHID& operator=(const KVHID&) = delete;

  // Closes the handle when there are both a record and a handle; from then
  // on no answer is owed.
  void Close();
  // The empty text without record, "Not connected!" without open handle, else
  // the handle's last error text ("Success" when the last call found none).
  QString Error() const;
  // Opens the device by path, non-blocking; the device object is not used.
  bool openConnection(Korvel* device);
  // The record's USB product id; -1 without record.
  qint64 productID() const;
  // The record's USB product string; empty without record.
  QString productString() const;
  // One input report of at most 64 bytes, or an empty block when none is
  // waiting or the read failed (the reason is then in Error()). Throws
  // NilObjectException without record or without open handle.
  QByteArray Read();
  // Writes report id 0, the message and zeros up to the input report length.
  // The HID layer's result (bytes written, or -1); 0 without record.
  // awaitsAnswer false: the device answers nothing (idle, console), so the
  // write owes no read.
  qint64 Write(const QByteArray& message, bool awaitsAnswer = true);
  // The open device's input report length in bytes; -1 without open handle.
  int inputReportLength() const;

  // True while answers are owed: reports written that await one and were
  // not yet matched by a report read.
  bool inReadWait() const { return outstandingAnswers > 0; }
  // The link gave up waiting (it sends its request again): nothing is owed.
  void ForgetOutstandingAnswers() { outstandingAnswers = 0; }
  // A new dictionary with "path" on every call; nothing without record.
  std::optional<UsbProperties> usbProperties() const;

  // Once set, every later Write is refused; nothing clears it. The link sets
  // it too when it finds a USB error before or during a write.
  bool writeError = false;

 private:
  qint64 countReads = 0;
  qint64 countWrites = 0;
  qint64 outstandingAnswers = 0;
  std::unique_ptr<HidDevice> hid;
  std::optional<HidDeviceInfo> hidInfo;
};
