#pragma once
#include <QPixmap>
#include <QString>

// The application's own pictures, looked up by name: the device list's row
// icons ("Korvel_List_Icon", "KBOOT_List_Icon", 44 x 44) and the toolbar's
// icons ("Toolbar_Icon_Refresh", "Toolbar_Icon_KVSave", "Toolbar_Icon_KVLoad",
// "Toolbar_Icon_Framepicker", "Toolbar_Icon_Info", "Toolbar_Icon_General", 32 x 32)
// and the application icon ("AppIcon128pt", 128 x 128). Each is made on its first
// use and kept for the rest of the run; an unknown name gives a null pixmap.
namespace AppImages {
QPixmap Get(const QString& name);
}
