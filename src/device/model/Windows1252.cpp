#include "Windows1252.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr char kCodeName[] = "WINDOWS-1252";

// One conversion descriptor for the duration of one call.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of input; each stretch iconv refuses is handed to
  // onInvalid, which appends a replacement and answers how many input bytes
  // it consumed (at least 1).
  template <typename OnInvalid>
  QByteArray run(const QByteArray& input, OnInvalid onInvalid) {
    QByteArray output;
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[256];
    while (inLeft > 0) {
      char* out = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
      output.append(buffer, static_cast<qsizetype>(out - buffer));
      if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut short at the end): replace and go on.
      const size_t used = std::min(inLeft, onInvalid(in, inLeft, output));
      in += used;
      inLeft -= used;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return output;
  }

 private:
  iconv_t cd;
};

// Length of the UTF-8 sequence that begins with lead (1 for a stray byte).
size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

namespace Windows1252 {

QByteArray encode(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  Converter converter(kCodeName, "UTF-8");
  if (!converter.ok()) return text.toLatin1();
  return converter.run(utf8, [](const char* at, size_t left, QByteArray& out) {
    out.append('?');
    return std::max<size_t>(1, std::min(left, utf8Length(static_cast<unsigned char>(*at))));
  });
}

QString decode(const QByteArray& bytes) {
  Converter converter("UTF-8", kCodeName);
  if (!converter.ok()) return QString::fromLatin1(bytes);
  return QString::fromUtf8(converter.run(bytes, [](const char* at, size_t, QByteArray& out) {
    out.append(QString(QChar(static_cast<unsigned char>(*at))).toUtf8());
    return size_t{1};
  }));
}

}  // namespace Windows1252
