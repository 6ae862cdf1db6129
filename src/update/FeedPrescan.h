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
//
// It reads the bytes as ASCII, which only UTF-8 matches: a feed must be
// UTF-8 (a byte-order mark allowed), declare no encoding but UTF-8 or
// US-ASCII, and hold no NUL byte. The reader would otherwise decode UTF-16,
// UTF-32 or a declared encoding, in which the same shapes pass unseen.
namespace FeedPrescan {
inline constexpr int kMaxAttributesPerElement = 128;
// References to declared entities; each expands to at most
// kMaxEntityExpansionChars characters.
inline constexpr int kMaxEntityReferences = 1024;
inline constexpr int kMaxEntityExpansionChars = 4096;

// Empty when the text may go to the reader; otherwise what it holds and on
// which line.
QString Problem(const QByteArray& text);

// The text after a UTF-8 byte-order mark. The reader is to be given it
// decoded (QString::fromUtf8), so that nothing it reads, a declaration
// anywhere included, can make it decode the bytes in another way.
QByteArray WithoutByteOrderMark(const QByteArray& text);
}  // namespace FeedPrescan
