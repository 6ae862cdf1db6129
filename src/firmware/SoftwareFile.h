#pragma once
#include <QString>
#include <QStringList>

// The bounded reading of a software file (".msf"): the whole file at most
// kMaxFileBytes, taken as Latin-1 text and cut into lines at CR, LF or CRLF
// (the line end is no part of a line), and the check of one S-record line.
namespace SoftwareFile {

// A few MiB: far beyond a device image of S-records, small enough to hold.
inline constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
// The record text that fits one device message: the command byte, the text,
// its zero byte and one spare byte make the 60-byte message buffer.
inline constexpr qsizetype kMaxRecordText = 57;

struct Read {
  bool ok = false;
  QString error;  // why the file could not be read; empty when ok
  QStringList lines;
};
Read ReadLines(const QString& path);

// A text stream over the lines of a file, read from the top.
class LineStream {
 public:
  explicit LineStream(QStringList lines) : lines(std::move(lines)) {}
  bool atEnd() const { return next >= lines.size(); }
  // The next line; the empty text at the end.
  QString readLine() { return atEnd() ? QString() : lines.at(next++); }
  // 1-based number of the line read last.
  qsizetype lineNumber() const { return next; }

 private:
  QStringList lines;
  qsizetype next = 0;
};

// Keyword lines compare whole, letter case ignored, nothing trimmed.
inline bool IsLine(const QString& line, const QString& keyword) {
  return line.compare(keyword, Qt::CaseInsensitive) == 0;
}

// Why the text is no S-record that the device can take: not S0 to S9, not
// hex, a count that does not match, a wrong checksum, or longer than a
// message carries. Empty when it is a good record.
QString CheckSRecord(const QString& record);

}  // namespace SoftwareFile
