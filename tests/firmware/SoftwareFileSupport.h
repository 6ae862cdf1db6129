#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// Software files for tests: a script, a hardware list, an S-record block and
// an optional co-processor part, written with the line end of choice.
namespace firmwaretest {

// One S-record of the given type with a 2-, 3- or 4-byte address and data,
// its count and checksum computed.
inline QString srec(int type, quint32 address, const QByteArray& data) {
  const int addressBytes = (type == 2 || type == 6 || type == 8) ? 3 : (type == 3 || type == 7) ? 4 : 2;
  QByteArray body;
  body.append(char(addressBytes + data.size() + 1));
  for (int i = addressBytes - 1; i >= 0; --i) body.append(char((address >> (8 * i)) & 0xFF));
  body.append(data);
  unsigned sum = 0;
  for (char c : body) sum += quint8(c);
  body.append(char(~sum & 0xFF));
  return QStringLiteral("S%1").arg(type) + QString::fromLatin1(body.toHex().toUpper());
}

// n data records of 16 bytes from 0x1000 on, between a header and an end record.
inline QStringList image(int dataRecords) {
  QStringList records{srec(0, 0, "HDR")};
  for (int i = 0; i < dataRecords; ++i) {
    QByteArray data(16, '\0');
    for (int b = 0; b < 16; ++b) data[b] = char((i * 16 + b) & 0xFF);
    records.append(srec(1, 0x1000 + quint32(i) * 16, data));
  }
  records.append(srec(9, 0x1000, {}));
  return records;
}

struct Msf {
  QStringList script{"gokernel", "pause 5", "erase", "hexdump", "reset", "endscript"};
  std::optional<QString> vstart = QStringLiteral("vstart");
  QStringList hardware{"B", "VantorSupport"};
  bool hardwareEnd = true;
  QStringList records = image(3);
  bool recordsEnd = true;
  std::optional<QString> vantorHeader;  // the JSON text
  QStringList vantorImage;
  bool vantorImageEnd = true;
  QString lineEnd = QStringLiteral("\n");

  QString text() const {
    QStringList lines = script;
    if (vstart) lines.append(*vstart);
    lines += hardware;
    if (hardwareEnd) lines.append("end");
    lines.append("start hex");
    lines += records;
    if (recordsEnd) lines.append("end");
    if (vantorHeader) {
      lines << "startVantorHeader" << *vantorHeader << "endVantorHeader" << "startVantorHex";
      lines += vantorImage;
      if (vantorImageEnd) lines.append("endVantorHex");
    }
    return lines.join(lineEnd) + lineEnd;
  }
  QString write(const QTemporaryDir& dir, const QString& name = QStringLiteral("update.msf")) const {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text().toLatin1());
    return path;
  }
};

}  // namespace firmwaretest
