#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// A document type the program opens or saves: the name dialogs show, its
// extensions and the classic type and creator codes it is known by.
struct DocumentType {
  QString name;
  QString extensions;  // ";"-separated, each with its leading dot
  QString typeCode;
  QString creatorCode;
  QString mimeType;
  bool imported = true;
  QString conformsTo;

  // The extensions without their dots: {"kcf", "mcf"}.
  QStringList suffixes() const;
  // A Qt file dialog filter: "Korvel Settings File (*.kcf *.mcf)".
  QString nameFilter() const;
  // True when the file name ends in one of the extensions, letter case ignored.
  bool matches(const QString& fileName) const;
};

// The program's six document types, made once and the same for the whole run.
namespace FileTypes {
const DocumentType& moduleConfigurationFile();
const DocumentType& moduleSoftwareFile();
const DocumentType& KVSimFile();
const DocumentType& Jpeg();
const DocumentType& Png();
const DocumentType& s19Type();
// All six, in the order above.
const QList<const DocumentType*>& all();
}  // namespace FileTypes
