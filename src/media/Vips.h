#pragma once
// libvips set up once for the process (operation cache off, few threads of its own, only the
// loaders we need), and the bridge from a vips image to a QImage.
#include <QImage>
#include <QString>

#include <optional>

#include "thumbs/Pictures.h"

typedef struct _VipsImage VipsImage;
typedef struct _VipsSource VipsSource;

namespace Vips {

// Starts libvips once (thread-safe). Every function below calls it.
void start();

// Whether a loader (vips nickname, e.g. "jpegload_source") may read a file with this
// lower-case extension: the common picture loaders for any picture name, the ImageMagick loader
// only for Photoshop files.
bool allowed(const QString& loader, const QString& ext);

inline constexpr long long maxPixels = Pictures::maxPixels;

// A source that reads the open file (a duplicate of `fd`) and never maps it into memory, so
// a file that another program cuts short while it is read gives a read error instead of a
// fault; loaders that want the whole file get a copy in memory. Null on failure; unref it.
VipsSource* readingSource(int fd);

// The whole regular file behind `fd` read into memory allocated with g_malloc (free it with
// g_free), for loaders that take only a buffer; null when it cannot be read or is empty.
void* readAll(int fd, size_t* size);

// The loader vips would use for the source, when allowed for the extension; else nothing.
std::optional<QString> loaderFor(VipsSource* source, const QString& ext);

// The image in sRGB (or grey), 8 bits per sample, as a QImage: Grayscale8, RGBX8888, or
// RGBA8888_Premultiplied when it has alpha. A null image on failure.
QImage toImage(VipsImage* image);

// The last vips error text, cleared.
QString error();

}  // namespace Vips
