#pragma once
#include <QPixmap>
#include <QString>

// The widgets' named pictures. Each is made on first use and kept for the rest
// of the run: from the application's Qt resources (":/pictures/<name>.png")
// when a build bundles one, else drawn here. Arrow pictures are drawn for
// every arrow name the widgets use; an unknown name gives an empty picture.
namespace Pictures {
QPixmap Named(const QString& name);
}  // namespace Pictures
