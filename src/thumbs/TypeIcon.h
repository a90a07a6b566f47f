#pragma once
// The desktop's picture for the type of a file, read from the icon theme folders directly, so
// any thread may ask (the toolkit's icon loader belongs to the main thread).
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace TypeIcon {

// The icon for a file extension (empty: plain data), at least 256 pixels on its longer side
// when the theme has one that large; a plain page when no theme has any. Kept per extension.
QImage image(const QString& ext);

// The largest bitmap of an icon name in the first theme that has it: `bases` are icon
// folders (such as /usr/share/icons), each holding themes by name.
std::optional<QString> file(const QString& name, const QStringList& themes, const QStringList& bases);

}  // namespace TypeIcon
