/*
 * Checks the nesting limit for JSON texts: how DepthWithin counts brackets, and how Parse reports
 * a text that is too deep or broken, with a discarded value and a message.
 */
#include <gtest/gtest.h>

#include "core/JsonRead.h"

namespace {

TEST(JsonRead, DepthCountsBracketsOutsideStrings) {
  struct Case {
    const char* text;
    int maxDepth;
    bool within;
  };
  // Escapes decide where a string ends: in ["\\"] the second backslash is escaped, so the quote
  // closes the string and the later [[ counts. Surplus closing brackets do not go below zero, or
  // ]]]][[[ would pass with 2.
  const Case cases[] = {
      {"1", 0, true},
      {"[[1]]", 2, true},
      {"[[1]]", 1, false},
      {R"({"a":[{}]})", 3, true},
      {R"({"a":[{}]})", 2, false},
      {R"(["[[[[", "{{{{"])", 1, true},
      {R"(["\"[[[", "\\", [1]])", 2, true},
      {R"(["\\"], [[1]])", 1, false},
      {"]]]][[", 2, true},
      {"]]]][[[", 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JsonRead::DepthWithin(QByteArray(c.text), c.maxDepth), c.within) << c.text << " " << c.maxDepth;
}

TEST(JsonRead, ParseRefusesATextNestedTooDeeply) {
  // One level over the limit is refused, exactly the limit is accepted.
  const QByteArray deep = QByteArray(JsonRead::kMaxDepth + 1, '[') + QByteArray(JsonRead::kMaxDepth + 1, ']');
  QString problem;
  EXPECT_TRUE(JsonRead::Parse<nlohmann::json>(deep, &problem).is_discarded());
  EXPECT_EQ(problem, QStringLiteral("nested deeper than 64 levels"));

  const QByteArray deepest = QByteArray(JsonRead::kMaxDepth, '[') + QByteArray(JsonRead::kMaxDepth, ']');
  EXPECT_FALSE(JsonRead::Parse<nlohmann::json>(deepest).is_discarded());
  EXPECT_TRUE(JsonRead::Parse<nlohmann::json>("[1,", &problem).is_discarded());
  EXPECT_EQ(problem, QStringLiteral("not a JSON text"));
}

}  // namespace
