#pragma once
// What the capture steps need besides Checks::shot and Checks::screen.
#include <QString>
#include <QStringList>

class QImage;
class QWidget;

namespace Captures {

// Whether a capture may be written at the path: nothing is there, or a regular file.
bool takes(const QString& path);

// Writes the picture as PNG to a scratch name beside the path and renames it into place, so a
// reader never sees half a file. When the write fails the older file at the path is removed
// too, so that it cannot pass for the new capture. Only a missing path or a regular file is ever
// written or removed. True when the picture is in place.
bool writePng(const QImage& image, const QString& path);

// The application's windows on screen, in the application's window order, each as
// "layer <layer> <width in points>".
QStringList ownWindows();
// The window-server layer a window of this type stands in: 0 for ordinary windows, 3 for
// floating tool windows, 8 for modal panels, 25 for tool tips, 101 for pop-up menus.
int layer(const QWidget* window);

}  // namespace Captures
