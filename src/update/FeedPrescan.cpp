#include "FeedPrescan.h"

#include <cstring>

namespace FeedPrescan {
namespace {

const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The five entities every XML reader knows; they expand to one character.
bool isPredefined(const QByteArray& text, qsizetype from, qsizetype length) {
  static const char* const kNames[] = {"amp", "lt", "gt", "quot", "apos"};
  for (const char* name : kNames)
    if (qsizetype(std::strlen(name)) == length && std::memcmp(text.constData() + from, name, size_t(length)) == 0)
      return true;
  return false;
}

bool endsName(char c) {
  return c == ';' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
         c == '\r' || c == '\n';
}

class Walk {
 public:
  explicit Walk(const QByteArray& text) : text(text), size(text.size()) {}

  QString run() {
    encoding();
    while (at < size && problem.isEmpty()) {
      const char c = text[at];
      if (c == '&') reference();
      else if (c != '<') ++at;
      else if (startsWith("<!--")) skipPast("-->");
      else if (startsWith("<![CDATA[")) skipPast("]]>");
      else if (startsWith("<?")) skipPast("?>");
      else if (startsWith("<!DOCTYPE")) doctype();
      // End tags and any other markup hold no attributes; the reader judges them.
      else if (startsWith("</") || startsWith("<!")) skipPast(">");
      else startTag();
    }
    return problem;
  }

 private:
  bool startsWith(const char* marker) const {
    const qsizetype length = qsizetype(std::strlen(marker));
    return size - at >= length && std::memcmp(text.constData() + at, marker, size_t(length)) == 0;
  }

  // An unterminated construct runs to the end: the reader reports it.
  void skipPast(const char* marker) {
    const qsizetype found = text.indexOf(marker, at);
    at = found < 0 ? size : found + qsizetype(std::strlen(marker));
  }

  // Appcasts are UTF-8. Every other encoding is refused, as is a NUL byte:
  // UTF-16 and UTF-32 text without a byte-order mark is well-formed UTF-8
  // whose every other byte is NUL.
  void encoding() {
    const qsizetype body = startsWith(kUtf8ByteOrderMark) ? qsizetype(std::strlen(kUtf8ByteOrderMark)) : 0;
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0) {
      at = nul;
      refuse(QStringLiteral("a feed that is not UTF-8"));
      return;
    }
    at = firstMalformedUtf8(body);
    if (at < size) {
      refuse(QStringLiteral("a feed that is not UTF-8"));
      return;
    }
    at = body;
    if (startsWith("<?xml") && size - at > 5 && isSpace(text[at + 5])) declaration();
    // The walk below starts after the mark; a refusal has its line already.
    at = body;
  }

  // The first byte from `from` on that begins no well-formed UTF-8 sequence
  // (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF), or
  // size when there is none.
  qsizetype firstMalformedUtf8(qsizetype from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    for (qsizetype i = from; i < size;) {
      const unsigned char lead = bytes[i];
      if (lead < 0x80) {
        ++i;
        continue;
      }
      int following = 0;
      if (lead >= 0xC2 && lead <= 0xDF) following = 1;
      else if (lead >= 0xE0 && lead <= 0xEF) following = 2;
      else if (lead >= 0xF0 && lead <= 0xF4) following = 3;
      else return i;
      // Where the lead alone would allow an overlong form, a surrogate or a
      // code point past U+10FFFF, the byte after it has a narrower range.
      unsigned char low = 0x80, high = 0xBF;
      if (lead == 0xE0) low = 0xA0;
      else if (lead == 0xED) high = 0x9F;
      else if (lead == 0xF0) low = 0x90;
      else if (lead == 0xF4) high = 0x8F;
      if (size - i <= following || bytes[i + 1] < low || bytes[i + 1] > high) return i;
      for (int k = 2; k <= following; ++k)
        if ((bytes[i + k] & 0xC0) != 0x80) return i;
      i += following + 1;
    }
    return size;
  }

  // At "<?xml" at the start: its pseudo-attributes up to "?>". An encoding
  // it names must be UTF-8 or US-ASCII (a subset); a declaration that cannot
  // be read is refused as well, as the reader would not take it either.
  void declaration() {
    at += qsizetype(std::strlen("<?xml"));
    const QString unreadable = QStringLiteral("an XML declaration that cannot be read");
    while (problem.isEmpty()) {
      while (at < size && isSpace(text[at])) ++at;
      if (startsWith("?>")) return;
      const qsizetype name = at;
      while (at < size && !isSpace(text[at]) && text[at] != '=' && text[at] != '?' && text[at] != '>' &&
             text[at] != '"' && text[at] != '\'')
        ++at;
      const QByteArrayView attribute(text.constData() + name, at - name);
      while (at < size && isSpace(text[at])) ++at;
      if (attribute.isEmpty() || at >= size || text[at] != '=') return refuse(unreadable);
      ++at;
      while (at < size && isSpace(text[at])) ++at;
      if (at >= size || (text[at] != '"' && text[at] != '\'')) return refuse(unreadable);
      const qsizetype close = text.indexOf(text[at], at + 1);
      if (close < 0) return refuse(unreadable);
      const QByteArrayView value(text.constData() + at + 1, close - at - 1);
      if (attribute == "encoding" && value.compare("UTF-8", Qt::CaseInsensitive) != 0 &&
          value.compare("US-ASCII", Qt::CaseInsensitive) != 0) {
        at = name;
        return refuse(QStringLiteral("an XML declaration naming an encoding other than UTF-8"));
      }
      at = close + 1;
    }
  }

  void skipQuoted() {
    const qsizetype close = text.indexOf(text[at], at + 1);
    at = close < 0 ? size : close + 1;
  }

  void refuse(const QString& what) {
    problem = QStringLiteral("%1 (line %2)").arg(what).arg(text.left(at).count('\n') + 1);
  }

  // At "&": a character reference or one of the five costs nothing; any
  // other names a declared entity, which the reader expands.
  void reference() {
    const qsizetype name = ++at;
    if (at < size && text[at] == '#') return;
    while (at < size && !endsName(text[at])) ++at;
    if (at >= size || text[at] != ';' || isPredefined(text, name, at - name)) return;
    ++at;
    if (++entityReferences > kMaxEntityReferences)
      refuse(QStringLiteral("more than %1 references to declared entities").arg(kMaxEntityReferences));
  }

  // Every attribute has one "=" outside its quoted value.
  void startTag() {
    const qsizetype start = at++;
    int attributes = 0;
    while (at < size && problem.isEmpty()) {
      const char c = text[at];
      if (c == '>') {
        ++at;
        return;
      }
      if (c == '"' || c == '\'') {
        const char quote = c;
        ++at;
        while (at < size && text[at] != quote && problem.isEmpty()) {
          if (text[at] == '&') reference();
          else ++at;
        }
        ++at;
      } else {
        if (c == '=' && ++attributes > kMaxAttributesPerElement) {
          at = start;
          refuse(QStringLiteral("an element with more than %1 attributes").arg(kMaxAttributesPerElement));
          return;
        }
        ++at;
      }
    }
  }

  void doctype() {
    at += qsizetype(std::strlen("<!DOCTYPE"));
    while (at < size && problem.isEmpty()) {
      const char c = text[at];
      if (c == '"' || c == '\'') skipQuoted();
      else if (c == '[') internalSubset();
      else if (c == '>') {
        ++at;
        return;
      } else ++at;
    }
  }

  // The declarations between "[" and "]". Entities and element declarations
  // cost the reader little; attribute defaults and parameter entities are
  // refused (no update feed needs them).
  void internalSubset() {
    ++at;
    while (at < size && problem.isEmpty()) {
      const char c = text[at];
      if (startsWith("<!--")) skipPast("-->");
      else if (startsWith("<?")) skipPast("?>");
      else if (startsWith("<!ATTLIST")) refuse(QStringLiteral("a document type that declares attributes"));
      else if (c == '%') refuse(QStringLiteral("a document type with parameter entities"));
      else if (c == ']') {
        ++at;
        return;
      } else if (c == '"' || c == '\'') {
        // A "%" in a literal is a parameter entity's reference too.
        const qsizetype close = text.indexOf(c, at + 1);
        const qsizetype end = close < 0 ? size : close;
        const void* percent = std::memchr(text.constData() + at + 1, '%', size_t(end - at - 1));
        if (percent) {
          at = static_cast<const char*>(percent) - text.constData();
          refuse(QStringLiteral("a document type with parameter entities"));
          return;
        }
        at = close < 0 ? size : close + 1;
      } else ++at;
    }
  }

  const QByteArray& text;
  const qsizetype size;
  qsizetype at = 0;
  int entityReferences = 0;
  QString problem;
};

}  // namespace

QString Problem(const QByteArray& text) { return Walk(text).run(); }

QByteArray WithoutByteOrderMark(const QByteArray& text) {
  return text.startsWith(kUtf8ByteOrderMark) ? text.sliced(qsizetype(std::strlen(kUtf8ByteOrderMark))) : text;
}

}  // namespace FeedPrescan
