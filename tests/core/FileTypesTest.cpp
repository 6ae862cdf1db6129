/*
 * Pins down the table of document types: order, names, extensions and codes, and which file names
 * each type accepts. The first test walks the list from all() beside an expected table, then
 * compares the addresses given by the named accessors with the list's entries. The second puts
 * file names through matches() and checks the dialog text that nameFilter() builds.
 */
#include <gtest/gtest.h>

#include "core/FileTypes.h"

namespace {
TEST(FileTypes, SixTypesInOrderWithTheirCodes) {
  struct Expected {
    const char *name, *extensions, *typeCode, *creatorCode;
  };
  // The position of a row counts, since row i is compared with all[i]. Several extensions share
  // one string, separated by semicolons.
  const Expected expected[] = {
      {"Korvel Settings File", ".kcf;.mcf", "TEXT", "KrTv"},
      {"Korvel Software File", ".msf", "TEXT", "KrTv"},
      {"Sim File", ".sim", "TEXT", "KrTv"},
      {"image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw"},
      {"image/png", ".png", "PNGf", "ogle"},
      {"application/octet-stream", ".s19", "", ""},
  };
  const QList<const DocumentType*>& all = FileTypes::all();
  // Stops the test here on a wrong size, because the loop below would otherwise index past the end
  // of the list.
  ASSERT_EQ(all.size(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(all[i]->name, QString::fromLatin1(expected[i].name));
    EXPECT_EQ(all[i]->extensions, QString::fromLatin1(expected[i].extensions));
    EXPECT_EQ(all[i]->typeCode, QString::fromLatin1(expected[i].typeCode));
    EXPECT_EQ(all[i]->creatorCode, QString::fromLatin1(expected[i].creatorCode));
    EXPECT_TRUE(all[i]->mimeType.isEmpty());
    EXPECT_TRUE(all[i]->imported);
    EXPECT_EQ(all[i]->conformsTo, QStringLiteral(", public.data"));
  }
  // The accessors hand out the same objects for the whole run.
  EXPECT_EQ(&FileTypes::moduleConfigurationFile(), all[0]);
  // Addresses are compared, so an equal copy of a type would fail.
  EXPECT_EQ(&FileTypes::moduleSoftwareFile(), all[1]);
  EXPECT_EQ(&FileTypes::KVSimFile(), all[2]);
  EXPECT_EQ(&FileTypes::Jpeg(), all[3]);
  EXPECT_EQ(&FileTypes::Png(), all[4]);
  EXPECT_EQ(&FileTypes::s19Type(), all[5]);
}

TEST(FileTypes, DialogFiltersOfferOnlyTheirOwnFiles) {
  struct Case {
    const DocumentType& type;
    const char* fileName;
    bool offered;
  };
  // Case is ignored, so OLD.KCF matches .kcf. The dot is part of the extension, so the bare name
  // "s19" does not match .s19.
  const Case cases[] = {
      {FileTypes::moduleConfigurationFile(), "Studio X1 saved settings.mcf", true},
      {FileTypes::moduleConfigurationFile(), "old.kcf", true},
      {FileTypes::moduleConfigurationFile(), "OLD.KCF", true},
      {FileTypes::moduleConfigurationFile(), "firmware.msf", false},
      {FileTypes::moduleSoftwareFile(), "firmware.msf", true},
      {FileTypes::moduleSoftwareFile(), "vantor-update.s19", false},
      {FileTypes::s19Type(), "vantor-update.s19", true},
      {FileTypes::s19Type(), "firmware.msf", false},
      {FileTypes::s19Type(), "s19", false},
      {FileTypes::KVSimFile(), "X1.sim", true},
      {FileTypes::Jpeg(), "photo.jpeg", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.type.matches(QString::fromLatin1(c.fileName)), c.offered) << c.fileName;

  // The stored ".kcf;.mcf" turns into "*.kcf *.mcf" in brackets after the type's name.
  EXPECT_EQ(FileTypes::moduleConfigurationFile().nameFilter(),
            QStringLiteral("Korvel Settings File (*.kcf *.mcf)"));
  EXPECT_EQ(FileTypes::s19Type().nameFilter(), QStringLiteral("application/octet-stream (*.s19)"));
  EXPECT_EQ(FileTypes::moduleSoftwareFile().nameFilter(), QStringLiteral("Korvel Software File (*.msf)"));
}
}  // namespace
