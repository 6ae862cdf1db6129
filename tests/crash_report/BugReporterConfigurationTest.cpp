/*
 * Checks that each bug reporter text falls back to its default and that a localisation is found by
 * key and language.
 */
#include <gtest/gtest.h>

#include "crash_report/BugReporterConfiguration.h"
#include "platform/LocalizedText.h"

namespace {
using namespace BugReporterConfiguration;

TEST(ReportTexts, EachTextHasItsDefaultInTheBaseLanguage) {
  struct Case {
    QString (*text)(const QString&);
    const char* name;
    const char* defaultText;
  };
// Turns each entry of the text list into a function pointer, its name for failure messages and its
// default. The count below catches entries added or dropped.
#define KORVEL_TEXT_CASE(name, text) Case{&name, #name, text},
  const Case cases[] = {KORVEL_BUG_REPORTER_TEXTS(KORVEL_TEXT_CASE)};
#undef KORVEL_TEXT_CASE
  ASSERT_EQ(std::size(cases), 28u);
  for (const Case& c : cases) EXPECT_EQ(c.text(QString()), QString::fromLatin1(c.defaultText)) << c.name;
  // The few that are easy to get wrong.
  EXPECT_EQ(kReasonException(), "");
  EXPECT_EQ(kSave(), "Save...");
  EXPECT_EQ(kNameLabel(), "Name");
  EXPECT_EQ(kEmailLabel(), "E-Mail Address");
  EXPECT_EQ(kClassificationApplicationFreezed(), "Application freezed");
  EXPECT_EQ(kFileSaved(), "The file was saved. Please email it to %. Thank you.");
}

TEST(ReportTexts, ALocalisationIsFoundByItsKeyAndLanguage) {
  LocalizedText::add("de", "BugReporterConfiguration.kSend", "Senden");
  EXPECT_EQ(kSend("de"), "Senden");
  // A regional code falls back to its language, while an unknown language gets the default.
  EXPECT_EQ(kSend("de_CH"), "Senden");
  EXPECT_EQ(kSend("fr"), "Send");
  EXPECT_EQ(kSave("de"), "Save...");
  // Added texts are shared state and would otherwise reach later tests.
  LocalizedText::clear();
  EXPECT_EQ(kSend("de"), "Send");
}

}  // namespace
