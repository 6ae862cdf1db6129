#pragma once
#include <QIcon>
#include <QString>

// Turns a device's short menu names into the names and 44 x 44 icons its menu
// list shows, from the resource table "menuNameIconMap.json" (a JSON array of
// objects with "short", "proper" and "image") and the icon files in
// "menuIcons" (image + ".png" at 44 px, image + "_88px.png" at 88 px).
namespace MenuEnhancer {

// The icon tile's size in points.
inline constexpr int kIconSize = 44;

// Fills the tables from the table's text (the application's menuNameIconMap()).
// An empty text is an empty table; a text that is not a valid table is logged
// at level 3 and also taken as empty, so start-up always goes on.
void Init(const QString& tableText);
// The proper name for a short name, or the short name itself. Throws
// NilObjectException before Init.
QString GetProperName(const QString& shortName);
// The table's icon for a short name (a null icon when its files could not be
// loaded), or a freshly drawn tile with the name's first letter. Throws
// NilObjectException before Init.
QIcon GetIcon(const QString& shortName);
// The icon made from the two files of an image; null when the resource folder
// or its "menuIcons" folder cannot be reached or neither file loads.
QIcon loadMenuIcon(const QString& image);

}  // namespace MenuEnhancer
