#pragma once
#include <QByteArray>
#include <QString>

// A walk over a feed's raw bytes before the XML reader sees them. On a few
// shapes the reader's time grows far faster than the text: the attributes of
// one element are checked against each other pair by pair, declared
// attribute defaults are copied into every element and checked the same way,
// parameter entities expand into further declarations, and each reference to
// a declared entity is expanded anew. The walk refuses those shapes in one
// pass; everything else it leaves for the reader to judge.
namespace FeedPrescan {
inline constexpr int kMaxAttributesPerElement = 128;
// References to declared entities; each expands to at most
// kMaxEntityExpansionChars characters.
inline constexpr int kMaxEntityReferences = 1024;
inline constexpr int kMaxEntityExpansionChars = 4096;

// Empty when the text may go to the reader; otherwise what it holds and on
// which line.
QString Problem(const QByteArray& text);
}  // namespace FeedPrescan
