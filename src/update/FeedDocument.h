#pragma once
#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>
#include <vector>

// A feed parsed whole into a small tree of elements and texts, the form the
// feed walk reads. The reader bounds what outside bytes can make it do: the
// text's size, the depth of nesting, the number of nodes, and the shapes
// that FeedPrescan refuses before reading starts.
struct FeedNode {
  enum class Kind { Element, Text };

  Kind kind = Kind::Element;
  // An element's name after any prefix ("sparkle:releaseNotesLink" gives
  // "releaseNotesLink"), as written.
  QString localName;
  QXmlStreamAttributes attributes;
  // A text node's value: adjacent text and CDATA sections joined.
  QString text;
  std::vector<FeedNode> children;

  bool isElement() const { return kind == Kind::Element; }
  // The element's local name, letter case ignored.
  bool isNamed(const QString& name) const;
  // An attribute by its name as written, prefix included; "" when absent.
  QString attribute(const QString& qualifiedName) const;
};

class FeedDocument {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr int kMaxNodes = 200000;

  // False, with the reason and its line in error(), for text that is not
  // well-formed XML or breaks a bound.
  bool parse(const QByteArray& text, qint64 maxBytes);
  const std::vector<FeedNode>& children() const { return top; }
  QString error() const { return problem; }

 private:
  std::vector<FeedNode> top;
  QString problem;
};
