// The update's reports in the firmware-loading window. They write only to a
// window that is open: the link may clear the progress text outside an
// update, and that must not open a window.
#include <QLabel>

#include "ProgramFirmware.h"
#include "windows/LoadSoftwareWindow.h"

namespace ProgramFirmware {

void Log(const QString& line) {
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->AppendLog(line);
}

void SetStatus(const QString& text, const QString&) {
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->StatusTextStatic->setText(text);
}

void SetProgress(const QString& text) {
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->ProgressTextStatic->setText(text);
}

void UpdateProgress(qint64 percent) {
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->SetProgressValue(percent);
}

}  // namespace ProgramFirmware
