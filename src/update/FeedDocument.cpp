#include "FeedDocument.h"

#include <QXmlStreamReader>

#include "FeedPrescan.h"

namespace {
QString localNameOf(QStringView qualifiedName) {
  const qsizetype colon = qualifiedName.lastIndexOf(u':');
  return (colon < 0 ? qualifiedName : qualifiedName.sliced(colon + 1)).toString();
}
}  // namespace

bool FeedNode::isNamed(const QString& name) const {
  return isElement() && localName.compare(name, Qt::CaseInsensitive) == 0;
}

QString FeedNode::attribute(const QString& qualifiedName) const {
  for (const QXmlStreamAttribute& a : attributes)
    if (a.qualifiedName() == qualifiedName) return a.value().toString();
  return QString();
}

bool FeedDocument::parse(const QByteArray& text, qint64 maxBytes) {
  top.clear();
  problem.clear();
  if (text.size() > maxBytes) {
    problem = QStringLiteral("the feed has %1 bytes, more than the %2 a feed may have")
                  .arg(text.size())
                  .arg(maxBytes);
    return false;
  }
  // Shapes that would hold the reader far longer than their size are refused
  // before it starts.
  problem = FeedPrescan::Problem(text);
  if (!problem.isEmpty()) return false;
  // Given decoded text, the reader keeps to it: neither the first bytes nor
  // a declaration can make it decode the feed as something else.
  QXmlStreamReader reader(QString::fromUtf8(FeedPrescan::WithoutByteOrderMark(text)));
  // Prefixes are kept as written: a feed that uses "sparkle:" without
  // declaring it is still read, as its elements match by local name.
  reader.setNamespaceProcessing(false);
  reader.setEntityExpansionLimit(FeedPrescan::kMaxEntityExpansionChars);
  // The open elements, innermost last; each points into its parent's children.
  std::vector<std::vector<FeedNode>*> open{&top};
  int nodes = 0;
  auto fail = [&](const QString& why) {
    problem = QStringLiteral("%1 (line %2, column %3)").arg(why).arg(reader.lineNumber()).arg(reader.columnNumber());
    top.clear();
    return false;
  };
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (int(open.size()) > kMaxDepth) return fail(QStringLiteral("elements nested too deep"));
        if (++nodes > kMaxNodes) return fail(QStringLiteral("too many elements"));
        // An entity may expand to elements the walk over the bytes never saw.
        if (reader.attributes().size() > FeedPrescan::kMaxAttributesPerElement)
          return fail(QStringLiteral("an element with more than %1 attributes")
                          .arg(FeedPrescan::kMaxAttributesPerElement));
        FeedNode element;
        element.localName = localNameOf(reader.qualifiedName());
        element.attributes = reader.attributes();
        open.back()->push_back(std::move(element));
        open.push_back(&open.back()->back().children);
        break;
      }
      case QXmlStreamReader::EndElement:
        open.pop_back();
        break;
      case QXmlStreamReader::Characters: {
        // Text outside the root element is only white space; it has no node.
        if (open.size() == 1) break;
        std::vector<FeedNode>& siblings = *open.back();
        if (!siblings.empty() && !siblings.back().isElement()) {
          siblings.back().text += reader.text();
          break;
        }
        if (++nodes > kMaxNodes) return fail(QStringLiteral("too many nodes"));
        FeedNode textNode;
        textNode.kind = FeedNode::Kind::Text;
        textNode.text = reader.text().toString();
        siblings.push_back(std::move(textNode));
        break;
      }
      default:
        break;
    }
  }
  if (reader.hasError()) return fail(reader.errorString());
  return true;
}
