#pragma once
// The desktop's shared thumbnail folders ($XDG_CACHE_HOME/thumbnails, the freedesktop layout):
// previews and facts that other programs made of a file, read without opening the file.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace Shared {

// The shared thumbnail of the file made for its present modification time, preferring the
// larger sizes (or the smaller ones when `side` is small); nothing when there is none.
std::optional<QString> thumbnail(const QString& path, double side);
// The tEXt entries of a PNG file ("Thumb::MTime", "Thumb::Image::Width", …).
QHash<QByteArray, QByteArray> texts(const QString& png);

}  // namespace Shared
