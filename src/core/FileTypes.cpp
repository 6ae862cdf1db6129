/*
 * Builds the document types and derives the rest from one semicolon-separated extension string.
 * suffixes() cuts that string up, and nameFilter() and matches() both work from its result, so
 * dialog filters and name checks agree. Each accessor makes its type on the first call, and all()
 * gathers pointers to those same objects.
 */
#include "FileTypes.h"

namespace {
const QString kConformsToData = QStringLiteral(", public.data");

// mimeType stays empty and imported is set for each type built here; the arguments are read as
// Latin-1.
DocumentType makeType(const char* name, const char* extensions, const char* typeCode,
                      const char* creatorCode) {
  return DocumentType{QString::fromLatin1(name), QString::fromLatin1(extensions),
                      QString::fromLatin1(typeCode), QString::fromLatin1(creatorCode),
                      QString(), true, kConformsToData};
}
}  // namespace

QStringList DocumentType::suffixes() const {
  QStringList list;
  // Empty parts are skipped: an empty suffix would make matches() accept a name that merely ends
  // in a dot.
  for (const QString& extension : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    list.append(extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension);
  return list;
}

QString DocumentType::nameFilter() const {
  QStringList patterns;
  for (const QString& suffix : suffixes()) patterns.append(QStringLiteral("*.") + suffix);
  return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool DocumentType::matches(const QString& fileName) const {
  // The dot is put back before comparing, so "run.SIM" matches "sim" but "runsim" does not.
  for (const QString& suffix : suffixes())
    if (fileName.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive)) return true;
  return false;
}

namespace FileTypes {
const DocumentType& moduleConfigurationFile() {
  static const DocumentType type = makeType("Korvel Settings File", ".kcf;.mcf", "TEXT", "KrTv");
  return type;
}
const DocumentType& moduleSoftwareFile() {
  static const DocumentType type = makeType("Korvel Software File", ".msf", "TEXT", "KrTv");
  return type;
}
const DocumentType& KVSimFile() {
  static const DocumentType type = makeType("Sim File", ".sim", "TEXT", "KrTv");
  return type;
}
const DocumentType& Jpeg() {
  static const DocumentType type = makeType("image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw");
  return type;
}
const DocumentType& Png() {
  static const DocumentType type = makeType("image/png", ".png", "PNGf", "ogle");
  return type;
}
const DocumentType& s19Type() {
  static const DocumentType type = makeType("application/octet-stream", ".s19", "", "");
  return type;
}
const QList<const DocumentType*>& all() {
  // Points at the accessors' own statics, not at copies, so an entry can be compared by address
  // with &Png().
  static const QList<const DocumentType*> types{&moduleConfigurationFile(), &moduleSoftwareFile(),
                                                &KVSimFile(), &Jpeg(), &Png(), &s19Type()};
  return types;
}
}  // namespace FileTypes
