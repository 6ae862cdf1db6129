#pragma once
#include <QtGlobal>

class Korvel;

// The widget side of a device object: its panel builder, its selection and
// its windows. The application's host carries the device's own operations of
// these names out here.
namespace KorvelPanel {

void BuildInterface(Korvel& device);
void BuildInterfaceControl(Korvel& device, qint64& x, qint64& y, qint64 menuIndex, qint64 controlNumber,
                           qint64 controlPUI);
void Selected(Korvel& device, bool selected);
void GetInfo(Korvel& device);
void OpenConsole(Korvel& device);
void OpenRenameWindow(Korvel& device);
void GetUpdates(Korvel& device);

}  // namespace KorvelPanel
