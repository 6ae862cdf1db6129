#include "KVHID.h"

#include "core/Exceptions.h"
#include "core/HalvCore.h"

namespace {
// A device message is at most 64 bytes, so no report the link reads is longer.
constexpr int kMaxReadBytes = 64;
constexpr char kReportIdNone = 0;

bool isSuccess(const QString& error) {
  return error.compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
}
}  // namespace

KVHID::KVHID(HidDeviceInfo enumerationRecord) : hidInfo(std::move(enumerationRecord)) {}

KVHID::~KVHID() = default;

void KVHID::Close() {
  if (hidInfo && hid) hid->close();
  // A closed transport reads nothing more: no answer is owed on it.
  outstandingAnswers = 0;
}

QString KVHID::Error() const {
  if (!hidInfo) return QString();
  if (!hid) return QStringLiteral("Not connected!");
  return hid->error();
}

bool KVHID::openConnection(Korvel*) {
  if (!hidInfo) return false;
  hid = HidBackend::instance().openPath(hidInfo->path);
  if (!hid) {
    HalvCore::Log(3, QStringLiteral("openConnection, Self.hid == Nil."));
    return false;
  }
  const QString error = hid->error();
  if (!isSuccess(error)) {
    HalvCore::Log(3, QStringLiteral("openConnection failed: ") + error);
    return false;
  }
  // The link reads on every tick; a read must never hold the timer up.
  hid->setNonBlocking(true);
  return true;
}

qint64 KVHID::productID() const { return hidInfo ? hidInfo->productId : -1; }

QString KVHID::productString() const { return hidInfo ? hidInfo->productString : QString(); }

QByteArray KVHID::Read() {
  if (!hidInfo || !hid) throw NilObjectException("KVHID.Read(): no open HID device");
  unsigned char buffer[kMaxReadBytes];
  const int n = hid->read(buffer, sizeof buffer);
  // A failed read gives nothing here; its reason stays in Error() for the link.
  if (n <= 0) return QByteArray();
  ++countReads;
  if (outstandingAnswers > 0) --outstandingAnswers;
  return QByteArray(reinterpret_cast<const char*>(buffer), n);
}

qint64 KVHID::Write(const QByteArray& message, bool awaitsAnswer) {
  if (writeError) {
    HalvCore::Log(3, QStringLiteral("KVHID.Write(): Already in writeError."));
    return -1;
  }
  if (!hidInfo) return 0;
  if (!hid) return -1;

  // Padded to the input report length, as the devices expect, not to the
  // output report length.
  const int reportLength = hid->inputReportLength();
  if (reportLength < 1 + message.size()) {
    HalvCore::Log(3, QStringLiteral("KVHID.Write(): Message of %1 bytes does not fit a report of %2 bytes.")
                         .arg(message.size())
                         .arg(reportLength));
    writeError = true;
    return -1;
  }
  QByteArray report(reportLength, '\0');
  report[0] = kReportIdNone;
  std::copy(message.cbegin(), message.cend(), report.begin() + 1);

  const int result =
      hid->write(reinterpret_cast<const unsigned char*>(report.constData()), static_cast<size_t>(report.size()));
  ++countWrites;
  if (awaitsAnswer) ++outstandingAnswers;
  if (result == -1) writeError = true;
  return result;
}

int KVHID::inputReportLength() const { return hid ? hid->inputReportLength() : -1; }

std::optional<KVHID::UsbProperties> KVHID::usbProperties() const {
  if (!hidInfo) return std::nullopt;
  return UsbProperties{{QStringLiteral("path"), hidInfo->path}};
}
