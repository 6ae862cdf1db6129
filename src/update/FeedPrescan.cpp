#include "FeedPrescan.h"

#include <cstring>

namespace FeedPrescan {
namespace {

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

}  // namespace FeedPrescan
