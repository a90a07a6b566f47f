#pragma once
// The media module's own functions beside those of the public headers it defines (Pictures,
// Video, Draw's documents, Convert's pictures), for Module.cpp and each other.
#include <QString>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "actions/Convert.h"
#include "thumbs/Video.h"

namespace Video {
// The ffmpeg reader behind Reader::open.
std::unique_ptr<Reader> openReader(const QString& path, std::chrono::milliseconds wait);
}  // namespace Video

namespace Convert {
// The whole picture of a file, upright; see Convert::full.
Picture full(const QString& path, const QString& ext);
// A camera raw file, fully developed.
Picture rawPicture(const QString& path);
// The picture as 8-bit RGB, transparency kept.
Picture opaque(const Picture& picture);
// A PDF at `out` of the files (path, extension) in order.
void drawPdf(const std::vector<std::pair<QString, QString>>& files, const QString& out);
}  // namespace Convert
