#pragma once
// Pictures read through the one safe road: a regular file only (never a FIFO, never an
// online-only file while downloads are off for the thread), with libvips and the allowed
// loaders, LibRaw for camera raw files, and Qt's readers for the icon and bitmap formats that
// libvips does not read.
#include <QImage>
#include <QString>

#include <optional>

namespace Pictures {

// The most pixels a picture may claim in its header and still be decoded, for thumbnails,
// previews and conversions alike: a few kilobytes can claim ten billion pixels.
inline constexpr long long maxPixels = 1LL << 28;

struct Header {
  int width = 0;  // stored pixels, before orientation
  int height = 0;
  int orientation = 1;            // EXIF orientation 1-8
  std::optional<QString> colour;  // "RGB", "Gray", "CMYK", "Lab"
  bool alpha = false;
};

// Facts from the header alone, no pixels decoded.
std::optional<Header> header(const QString& path, const QString& ext);

// A thumbnail with its longer side at most `longest` pixels, made with the reader's own
// shrink-on-load, turned upright, in sRGB (or grey), 8 bits per sample.
std::optional<QImage> thumbnail(const QString& path, const QString& ext, int longest);

bool isRaw(const QString& ext);
// Formats read by Qt's own readers rather than libvips.
bool isQtFormat(const QString& ext);

}  // namespace Pictures
