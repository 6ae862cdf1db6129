/*
 * Checks how UpdaterEngine reads an appcast: ReadFeed turns bytes, the running version and a
 * language into a reading with a wellFormed flag, an error text and an optional offer. The
 * builders at the top nest: enclosure attributes go into an item, items into an rss element, and
 * that into a feed with its declaration, so a row spells out little more than what it is about.
 * Most tests are tables walked by one loop, with the row's name traced. Some rows must be read,
 * others must be refused with an exact error text, which shows what stopped them. ReadFeed is
 * called directly, without a server or a window.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringEncoder>

#include "update/UpdaterEngine.h"

namespace {

using UpdaterEngine::UpdateOffer;

// An appcast item; attrs are written into its enclosure as they are.
QString item(const QString& enclosureAttributes, const QString& more = QString()) {
  // Both values go in with one arg() call, which replaces the markers in a single pass. With two
  // chained calls, a "%2" inside the first text would be taken for a marker.
  return QStringLiteral("<item><title>x</title>%1<enclosure %2/></item>").arg(more, enclosureAttributes);
}

// A feed's rss element, without the XML declaration.
QByteArray rss(const QString& items) {
  return QStringLiteral(
             "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
             "<channel><title>Korvel Control</title>%1</channel></rss>")
      .arg(items)
      .toUtf8();
}

QByteArray feed(const QString& items) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + rss(items); }

QString enclosure(const QString& version, const QString& url = "https://h/i.bin",
                  const QString& length = "42", const QString& md5 = "abc") {
  return QStringLiteral("sparkle:shortVersionString=\"%1\" urlWin64=\"%2\" lengthWin64=\"%3\" MD5Win64=\"%4\"")
      .arg(version, url, length, md5);
}

// One feed and what must be read from it. A missing offer alone does not tell a feed with nothing
// newer from one that could not be read, so wellFormed is expected separately.
struct FeedCase {
  const char* name;
  QByteArray text;
  QString running;
  QString language;
  bool wellFormed;
  std::optional<UpdateOffer> offer;
};

// The offer is the first item in document order that is newer than the running version, not the
// highest one: with 3.2.1 running, 3.3 followed by 4.0 gives 3.3. A version with more parts is
// newer than its own beginning, so 2.1.0 beats 2.1 but not the other way round. An item without
// any version is never newer, whatever address it carries.
TEST(FeedTest, OffersTheFirstNewerItem) {
  const FeedCase cases[] = {
      {"older then newer", feed(item(enclosure("3.1")) + item(enclosure("3.3.0", "https://h/b"))), "3.2.1", "?",
       true, UpdateOffer{"3.3.0", "", "https://h/b", 42, "abc"}},
      {"two newer: the first in the document", feed(item(enclosure("3.3")) + item(enclosure("4.0"))), "3.2.1", "?",
       true, UpdateOffer{"3.3", "", "https://h/i.bin", 42, "abc"}},
      {"longer list counts as newer", feed(item(enclosure("2.1.0"))), "2.1", "?", true,
       UpdateOffer{"2.1.0", "", "https://h/i.bin", 42, "abc"}},
      {"shorter list is not newer", feed(item(enclosure("2.1"))), "2.1.0", "?", true, std::nullopt},
      {"same version in other letter case", feed(item(enclosure("3.3B"))), "3.3b", "?", true, std::nullopt},
      {"nothing newer", feed(item(enclosure("3.2.1")) + item(enclosure("1.0"))), "3.2.1", "?", true, std::nullopt},
      {"sparkle:version when the short one is empty",
       feed(item("sparkle:shortVersionString=\"\" sparkle:version=\"9\" urlWin64=\"https://h/v\"")), "3.2.1", "?",
       true, UpdateOffer{"9", "", "https://h/v", 0, ""}},
      {"item without enclosure skipped", feed("<item><title>4.0</title></item>" + item(enclosure("4.1"))), "3.2.1",
       "?", true, UpdateOffer{"4.1", "", "https://h/i.bin", 42, "abc"}},
      {"only items without enclosures", feed("<item/><item><title>5</title></item>"), "3.2.1", "?", true,
       std::nullopt},
      {"no version: never newer", feed(item("urlWin64=\"https://h/x\"")), "3.2.1", "?", true, std::nullopt},
      {"prefixed elements match by local name, any case",
       "<RSS><x:Channel xmlns:x=\"urn:x\"><x:ITEM><x:Enclosure sparkle:shortVersionString=\"7\"/></x:ITEM>"
       "</x:Channel></RSS>",
       "3.2.1", "?", true, UpdateOffer{"7", "", "", 0, ""}},
      {"undeclared prefix still read", "<rss><channel><item><enclosure sparkle:version=\"8\"/></item></channel></rss>",
       "3.2.1", "?", true, UpdateOffer{"8", "", "", 0, ""}},
      {"no rss element", "<feed><channel>" + item(enclosure("9")).toUtf8() + "</channel></feed>", "3.2.1", "?", true,
       std::nullopt},
      {"not well-formed", "<rss><channel><item></channel></rss>", "3.2.1", "?", false, std::nullopt},
      {"not XML at all", "Not Found", "3.2.1", "?", false, std::nullopt},
      {"empty text", "", "3.2.1", "?", false, std::nullopt},
      {"undeclared entity", "<rss>&nbsp;</rss>", "3.2.1", "?", false, std::nullopt},
  };
  for (const FeedCase& c : cases) {
    // The rows share the same expectations, so the trace is what names the failing one.
    SCOPED_TRACE(c.name);
    const UpdaterEngine::FeedReading reading = UpdaterEngine::ReadFeed(c.text, c.running, c.language);
    // The reader's error is added to the failure message, so a feed that was wrongly refused also
    // tells why.
    EXPECT_EQ(reading.wellFormed, c.wellFormed) << reading.error.toStdString();
    // Compares whole offers: version, notes address, download address, length and checksum. An
    // absent offer equals only another absent one.
    EXPECT_EQ(reading.offer, c.offer);
    if (!c.wellFormed) {
      // A refused feed must give a reason; its wording is left to the tests further down.
      EXPECT_FALSE(reading.error.isEmpty());
    }
  }
}

// The links are put into an item ahead of its enclosure, and expected is the text of the one that
// is picked.
struct NotesCase {
  const char* name;
  QString links;
  QString language;
  QString expected;
};

// A link counts as a match when it is neutral or in the wanted language, and the first match in
// the document wins. For "en", the order de, neutral, en gives the neutral one, though an English
// link follows. If nothing matches, the first link is taken, so de and fr give the German one.
TEST(FeedTest, PicksTheReleaseNotesOfTheLanguage) {
  auto link = [](const QString& lang, const QString& url) {
    // Null and empty differ here: QString() writes a link without xml:lang, while "" writes
    // xml:lang="". The row without localisation uses the second form and expects it to count as
    // neutral too.
    return lang.isNull() ? QStringLiteral("<sparkle:releaseNotesLink>%1</sparkle:releaseNotesLink>").arg(url)
                         : QStringLiteral("<sparkle:releaseNotesLink xml:lang=\"%1\">%2</sparkle:releaseNotesLink>")
                               .arg(lang, url);
  };
  const NotesCase cases[] = {
      {"neutral link first wins", link("de", "D") + link(QString(), "N") + link("en", "E"), "en", "N"},
      {"own language first wins", link("en", "E") + link(QString(), "N"), "en", "E"},
      {"language letter case ignored", link("de", "D") + link("EN", "E"), "en", "E"},
      {"other languages only: the first", link("de", "D") + link("fr", "F"), "en", "D"},
      {"no localisation: neutral", link("en", "E") + link("", "N"), "?", "N"},
      {"no link", "", "en", ""},
      {"text as CDATA", "<releaseNotesLink><![CDATA[https://h/n?a=1&b=2]]></releaseNotesLink>", "?",
       "https://h/n?a=1&b=2"},
  };
  for (const NotesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = UpdaterEngine::ReadFeed(feed(item(enclosure("9"), c.links)), "1", c.language);
    // Must stop the test, since the next line reads through the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(reading.offer.has_value()) << reading.error.toStdString();
    EXPECT_EQ(reading.offer->releaseNotesURL, c.expected);
  }
}

TEST(FeedTest, RefusesFeedsBeyondItsBounds) {
  // The feed itself is complete and valid, and white space after the root element is allowed in
  // XML, so the size is the one thing that can get it refused.
  QByteArray huge = feed(item(enclosure("9")));
  huge.append(QByteArray(UpdaterEngine::kMaxFeedBytes, ' '));
  EXPECT_FALSE(UpdaterEngine::ReadFeed(huge, "1", "?").wellFormed);

  QByteArray deep;
  // 100,000 open elements take 300,000 bytes. They are never closed, so the text is ill-formed in
  // any case; only the error shows that the depth stopped the reader and not the missing end tags.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  const auto reading = UpdaterEngine::ReadFeed(deep, "1", "?");
  EXPECT_FALSE(reading.wellFormed);
  EXPECT_TRUE(reading.error.contains("nested too deep")) << reading.error.toStdString();
}

// "n" attributes written " <prefix>0=\"\" <prefix>1=\"\" ...".
QString attributes(int n, const QString& prefix = QStringLiteral("a")) {
  QString text;
  // The running number keeps the names distinct. XML forbids two attributes of the same name on an
  // element, and a repeated one could get the text refused for that instead of for its count.
  for (int i = 0; i < n; ++i) text += QStringLiteral(" %1%2=\"\"").arg(prefix).arg(i);
  return text;
}

// Text repeated until it fills most of a feed's bound.
QByteArray filling(const QByteArray& unit) {
  // The 4096 bytes left over hold what a row puts around the filling. The largest surroundings are
  // those of the long entity in an attribute: 4037 bytes of document type and root tag, and 15
  // more for the element and the end tags. The division rounds down, so the filling consists of
  // whole units.
  return unit.repeated(int((UpdaterEngine::kMaxFeedBytes - 4096) / unit.size()));
}

// Feeds under the size bound on which Qt's reader would spend seconds to
// minutes: refused before the reader runs (the walk over the bytes names
// the line only; the reader's errors add the column), or by the reader's
// own bounds at once.
TEST(FeedTest, RefusesHostileShapesBeforeReadingThem) {
  const QString enclosureOf100000 =
      "<rss><channel><item><enclosure" + attributes(100000) + "/></item></channel></rss>";
  // The value has 4000 digits while a reference to it has three bytes, so a text under the size
  // bound could expand to more than a thousand times its size.
  const QByteArray longEntity = "<!DOCTYPE rss [<!ENTITY v \"" + QByteArray(4000, '9') + "\">]>\n<rss>";
  const struct {
    const char* name;
    QByteArray text;
    QString error;
  } cases[] = {
      {"100,000 attributes on one element", enclosureOf100000.toUtf8(),
       "an element with more than 128 attributes (line 1)"},
      {"100,000 namespace declarations",
       ("<rss version=\"2.0\"\n" + attributes(100000, "xmlns:p") + "><channel/></rss>").toUtf8(),
       "an element with more than 128 attributes (line 1)"},
      {"129 attributes",
       feed(item(enclosure("9") + attributes(125))), "an element with more than 128 attributes (line 2)"},
      {"attribute defaults copied into every element",
       "<!DOCTYPE rss [<!ATTLIST e" + attributes(100).replace("=\"\"", " CDATA \"x\"").toUtf8() + ">]>\n<rss>" +
           filling("<e/>") + "</rss>",
       "a document type that declares attributes (line 1)"},
      {"parameter entities",
       "<!DOCTYPE rss [<!ENTITY % p \"<!ENTITY x 'y'>\">\n" + filling("%p;") + "]><rss/>",
       "a document type with parameter entities (line 1)"},
      {"a parameter entity inside an entity", "<!DOCTYPE rss [<!ENTITY e \"%p;\">]><rss>&e;</rss>",
       "a document type with parameter entities (line 1)"},
      {"references to a long entity", longEntity + filling("&v;") + "</rss>",
       "more than 1024 references to declared entities (line 2)"},
      {"references to a long entity in an attribute", longEntity + "<e a=\"" + filling("&v;") + "\"/></rss>",
       "more than 1024 references to declared entities (line 2)"},
      {"an entity that expands to an element with many attributes",
       "<!DOCTYPE rss [<!ENTITY e \"<x" + attributes(300).replace('"', '\'').toUtf8() + "/>\">]>\n<rss>&e;</rss>",
       "an element with more than 128 attributes (line 2, column 8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A text over the bound would be refused for its size, whatever its shape.
    ASSERT_LT(c.text.size(), UpdaterEngine::kMaxFeedBytes);
    QElapsedTimer clock;
    clock.start();
    const UpdaterEngine::FeedReading reading = UpdaterEngine::ReadFeed(c.text, "1", "?");
    // Only a backstop: the cost before was 15 seconds and more.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(reading.wellFormed);
    // The exact text matters, because it tells which bound was hit. Being refused for some other
    // reason fails the row.
    EXPECT_EQ(reading.error.toStdString(), c.error.toStdString());
  }
}

// UTF-7 as RFC 2152 allows it: letters, digits, spaces and line ends
// direct, every other character alone in a base64 run, so that none of the
// ASCII marks the walk over the bytes looks for is left.
QByteArray utf7(const QString& text) {
  // The position in this string is the six-bit value of the digit, so the order must stay as it
  // is.
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  QByteArray bytes;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // The plus sign and the hyphen are not in this list although they are ASCII: they open and
    // close a base64 run, so they have to be encoded themselves.
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '\n') {
      bytes += char(u);
      continue;
    }
    bytes += '+';
    // The 16 bits of a code unit become three digits of 6, 6 and 4 bits, the last one filled up
    // with two zero bits. For '<', 0x3C, the values are 0, 3 and 48, which are A, D and w, so it
    // is written "+ADw-".
    bytes += kBase64[u >> 10];
    bytes += kBase64[(u >> 4) & 63];
    bytes += kBase64[(u << 2) & 63];
    // Ends the run explicitly. Without it, a letter that follows, such as the r in "<rss", would
    // be read as one more base64 digit.
    bytes += '-';
  }
  return bytes;
}

// The hostile shapes again, written in each encoding Qt's reader would
// decode by itself: by a byte-order mark, by the first bytes, or by the name
// in the XML declaration. The walk over the bytes reads them as ASCII and
// would find none of its marks; each is refused as not UTF-8 before the
// reader runs. Sized so that even five bytes a character stay under the
// feed's bound.
TEST(FeedTest, RefusesHostileShapesInOtherEncodings) {
  // Counted in characters. Five bytes is the most any of these encodings needs for one: UTF-7
  // takes a plus sign, three digits and a hyphen, UTF-32 four bytes, and UTF-16 two for the
  // characters used here.
  const qsizetype budget = (UpdaterEngine::kMaxFeedBytes - 4096) / 5;
  // "reserved" is the number of characters to keep free for the text around the repeated unit.
  auto repeated = [&](const QString& unit, qsizetype reserved) { return unit.repeated((budget - reserved) / unit.size()); };
  const QString longEntity = "<!DOCTYPE rss [<!ENTITY v \"" + QString(4000, u'9') + "\">]>\n<rss>";
  const struct {
    const char* name;
    QString text;
  } shapes[] = {
      {"attributes on one element", "<rss><channel><item><enclosure" + attributes(60000) + "/></item></channel></rss>"},
      {"attribute defaults copied into every element",
       "<!DOCTYPE rss [<!ATTLIST e" + attributes(100).replace("=\"\"", " CDATA \"x\"") + ">]>\n<rss>" +
           repeated("<e/>", 4096) + "</rss>"},
      {"parameter entities", "<!DOCTYPE rss [<!ENTITY % p \"<!ENTITY x 'y'>\">\n" + repeated("%p;", 100) + "]><rss/>"},
      {"references to a long entity", longEntity + repeated("&v;", longEntity.size()) + "</rss>"},
  };
  const QString notUtf8 = QStringLiteral("a feed that is not UTF-8 (line 1)");
  // Makes an encoding function for a row. The inner lambda copies both parameters, because it is
  // called long after this call has returned. It makes a new encoder for each text, since an
  // encoder keeps state and writes the byte-order mark only at its start.
  auto encoded = [](QStringConverter::Encoding encoding, bool byteOrderMark) {
    return [=](const QString& text) {
      QStringEncoder encoder(encoding, byteOrderMark ? QStringConverter::Flag::WriteBom
                                                     : QStringConverter::Flag::Default);
      // Calling the encoder gives a proxy that converts later; making a QByteArray of it does the
      // work while the local encoder still exists.
      return QByteArray(encoder(text));
    };
  };
  // UTF-16 and UTF-32 give bytes that are not accepted as UTF-8: either the byte-order mark, such
  // as FF FE, or the NUL bytes beside the ASCII characters, as '<' is 3C 00 in UTF-16LE. UTF-7 is
  // plain ASCII and so passes as UTF-8; it is the name in the declaration that gets it refused,
  // hence the other error.
  const struct {
    const char* name;
    std::function<QByteArray(const QString&)> encode;
    QString error;
  } encodings[] = {
      {"UTF-16LE with a byte-order mark", encoded(QStringConverter::Utf16LE, true), notUtf8},
      {"UTF-16LE", encoded(QStringConverter::Utf16LE, false), notUtf8},
      {"UTF-16BE with a byte-order mark", encoded(QStringConverter::Utf16BE, true), notUtf8},
      {"UTF-16BE", encoded(QStringConverter::Utf16BE, false), notUtf8},
      {"UTF-32LE with a byte-order mark", encoded(QStringConverter::Utf32LE, true), notUtf8},
      {"UTF-32BE", encoded(QStringConverter::Utf32BE, false), notUtf8},
      {"UTF-7 named in the declaration",
       [](const QString& text) { return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n" + utf7(text); },
       QStringLiteral("an XML declaration naming an encoding other than UTF-8 (line 1)")},
  };
  // Four shapes in seven encodings make 28 texts.
  for (const auto& shape : shapes) {
    for (const auto& encoding : encodings) {
      SCOPED_TRACE(std::string(shape.name) + " in " + encoding.name);
      const QByteArray text = encoding.encode(shape.text);
      ASSERT_LT(text.size(), UpdaterEngine::kMaxFeedBytes);
      const UpdaterEngine::FeedReading reading = UpdaterEngine::ReadFeed(text, "1", "?");
      EXPECT_FALSE(reading.wellFormed);
      // The expected error belongs to the encoding, not to the shape. An error about attributes or
      // entities here would mean that the text had been looked into before its encoding was
      // settled.
      EXPECT_EQ(reading.error.toStdString(), encoding.error.toStdString());
    }
  }
}

// Only UTF-8 is read, and nothing in the text can make the reader decode it
// in another way.
TEST(FeedTest, RefusesWhatIsNotUtf8) {
  // Has no declaration, so that a row can put its own in front.
  const QByteArray body = rss(item(enclosure("9")));
  const QString notUtf8 = QStringLiteral("a feed that is not UTF-8 (line %1)");
  const QString otherEncoding = QStringLiteral("an XML declaration naming an encoding other than UTF-8 (line %1)");
  const QString unreadable = QStringLiteral("an XML declaration that cannot be read (line 1)");
  // The byte rows cover the ways a sequence can break UTF-8. C0 BC would decode to 3C, which is
  // '<' in two bytes instead of one. ED A0 80 would be U+D800, a surrogate, and F4 90 80 80 would
  // be U+110000, one past the last code point. E2 82 lacks its third byte. A NUL byte is valid
  // UTF-8 but is refused in the same way; it is added as a QByteArray because a string literal
  // would end at it.
  const struct {
    const char* name;
    QByteArray text;
    QString error;
  } cases[] = {
      {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body, otherEncoding.arg(1)},
      {"UTF-16 declared over UTF-8 bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body,
       otherEncoding.arg(1)},
      {"UTF-7 declared with other spacing and quotes", "<?xml\tversion='1.0'  encoding = 'utf-7' ?>" + body,
       otherEncoding.arg(1)},
      {"UTF-7 declared after a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + body,
       otherEncoding.arg(1)},
      {"UTF-7 declared on a later line", "<?xml version=\"1.0\"\r\n  encoding=\"UTF-7\"?>" + body, otherEncoding.arg(2)},
      {"an encoding name that only begins as UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8x\"?>" + body,
       otherEncoding.arg(1)},
      {"a declaration with an unquoted encoding", "<?xml version=\"1.0\" encoding=UTF-7?>" + body, unreadable},
      {"a declaration that never ends", "<?xml version=\"1.0\" encoding=\"UTF-8", unreadable},
      // Not a declaration: the reader refuses it wherever it stands, and
      // decodes on as UTF-8.
      {"UTF-7 declared after white space", " <?xml version=\"1.0\" encoding=\"UTF-7\"?>" + body,
       "XML declaration not at start of document. (line 1, column 39)"},
      {"Latin-1 bytes without a declaration", "<rss><channel><title>caf\xE9</title></channel></rss>",
       notUtf8.arg(1)},
      {"a NUL byte", "<rss><channel>\n" + QByteArray(1, '\0') + "</channel></rss>", notUtf8.arg(2)},
      {"an overlong form of <", "<rss>\xC0\xBC/rss>", notUtf8.arg(1)},
      {"a surrogate", "<rss>\xED\xA0\x80</rss>", notUtf8.arg(1)},
      {"past U+10FFFF", "<rss>\xF4\x90\x80\x80</rss>", notUtf8.arg(1)},
      {"a sequence cut short at the end", "<rss></rss>\xE2\x82", notUtf8.arg(1)},
      {"a UTF-16 byte-order mark alone", "\xFF\xFE", notUtf8.arg(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UpdaterEngine::FeedReading reading = UpdaterEngine::ReadFeed(c.text, "1", "?");
    EXPECT_FALSE(reading.wellFormed);
    EXPECT_EQ(reading.error.toStdString(), c.error.toStdString());
  }
}

// Appcasts as they are written: UTF-8, with or without a byte-order mark,
// declared as UTF-8 or as its subset US-ASCII, or not declared at all.
TEST(FeedTest, ReadsUtf8FeedsWithOrWithoutAByteOrderMark) {
  // The version itself has a letter outside ASCII, so text decoded in any other way would show up
  // in the offer and not just in a title.
  const QByteArray body = rss("<title>Änderungen – 3.3.0 β</title>" + item(enclosure("3.3.0 β")));
  const QByteArray bom = "\xEF\xBB\xBF";
  // The row declared as US-ASCII brings its own body, since the letter β cannot occur in that
  // encoding.
  const struct {
    const char* name;
    QByteArray text;
  } cases[] = {
      {"no declaration", body},
      {"no declaration, a byte-order mark", bom + body},
      {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body},
      {"declared UTF-8, a byte-order mark", bom + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body},
      {"declared with other spacing and quotes", "<?xml version = '1.0'\n\tencoding= 'Utf-8'  standalone=\"yes\"?>" + body},
      {"a declaration without an encoding", "<?xml version=\"1.0\"?>" + body},
      {"declared US-ASCII", "<?xml version=\"1.0\" encoding=\"us-ascii\"?>" + rss(item(enclosure("3.3.0 b")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UpdaterEngine::FeedReading reading = UpdaterEngine::ReadFeed(c.text, "1", "?");
    EXPECT_TRUE(reading.wellFormed) << reading.error.toStdString();
    ASSERT_TRUE(reading.offer);
    // The expected version follows from the row's own bytes: with β in them it is the shared body,
    // otherwise the ASCII one.
    EXPECT_EQ(reading.offer->version, c.text.contains("β") ? QStringLiteral("3.3.0 β") : QStringLiteral("3.3.0 b"));
  }
}

// Bounded, not forbidden: ordinary attributes, up to the bound, and a few
// declared entities still read.
TEST(FeedTest, ReadsFeedsWithinTheBounds) {
  // The first row is the counterpart of the refused one with 129 attributes, and together they fix
  // the bound at exactly 128. The last row has a percent sign in the version, outside the document
  // type, where it must not be taken for the start of a parameter entity. Its five named entities
  // are predefined by XML and need no declaration.
  const struct {
    const char* name;
    QByteArray text;
    QString version;
  } cases[] = {
      {"128 attributes", feed(item(enclosure("9") + attributes(124))), "9"},
      {"a declared entity in an attribute",
       "<!DOCTYPE rss [<!ENTITY v \"4.0\">]><rss><channel><item><enclosure sparkle:shortVersionString=\"&v;\"/>"
       "</item></channel></rss>",
       "4.0"},
      {"an external document type, the five entities and character references",
       "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" \"http://h/rss-0.91.dtd\">"
       "<rss><channel><title>a &amp; b &lt;&#x41;&#66;&gt; &quot;&apos;</title>" +
           item(enclosure("5%")).toUtf8() + "</channel></rss>",
       "5%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UpdaterEngine::FeedReading reading = UpdaterEngine::ReadFeed(c.text, "1", "?");
    EXPECT_TRUE(reading.wellFormed) << reading.error.toStdString();
    // Stops here when there is no offer, as the version is read through it next.
    ASSERT_TRUE(reading.offer);
    EXPECT_EQ(reading.offer->version, c.version);
  }
}

// White space in front is skipped, a sign is kept, and reading stops at the first character that
// is not a digit: "1e3" gives 1 and "0x10" gives 0. Text without leading digits gives 0, and a
// number too large is held at the largest qint64 instead of wrapping round.
TEST(FeedTest, LengthIsTheLeadingWholeNumber) {
  const std::pair<const char*, qint64> cases[] = {
      {"12345678", 12345678}, {"12.9", 12},   {"", 0},  {"abc", 0}, {" 77 bytes", 77},
      {"-5", -5},             {"1e3", 1},     {"0x10", 0},
      {"99999999999999999999999", std::numeric_limits<qint64>::max()},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(UpdaterEngine::LengthFromText(text), length) << text;
}

// User name, password, port and path are dropped, and so are the brackets of an IPv6 address.
// Without a scheme there is no host to find, so "updates.example/feed.xml" gives an empty text, as
// an empty address does.
TEST(FeedTest, DomainNameIsTheBareHost) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://updates.example/korvel-control/appcast-mac.xml", "updates.example"},
      {"https://updates.example", "updates.example"},
      {"https://updates.example:8443/feed.xml", "updates.example"},
      {"https://user:pw@updates.example:8443/feed.xml", "updates.example"},
      {"https://[::1]:8443/feed.xml", "::1"},
      {"updates.example/feed.xml", ""},
      {"", ""},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(UpdaterEngine::FindDomainName(address), host) << address;
}

}  // namespace
