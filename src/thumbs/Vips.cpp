/*
 * Decides which libvips loaders may read a file and turns libvips images into QImages. loaderFor()
 * lets libvips recognise a source by its content, then has allowed() accept or refuse that loader
 * by the file's extension. toImage() aims for 8-bit grey, RGB or RGBA and copies the pixels into
 * memory Qt owns. Both run start() first, so callers need no setup of their own.
 */
#include <vips/vips.h>

#include "thumbs/Vips.h"

#include <QColorSpace>
#include <QSet>

#include <cstdlib>
#include <mutex>

namespace Vips {

// Concurrent first callers wait here until the whole setup is done, so none meets half-configured
// loaders.
void start() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("zaruruz") != 0) qFatal("libvips could not start: %s", vips_error_buffer());
    // Thumbnails and conversions never ask for the same operation twice in a row; the cache
    // would only hold memory and open files.
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
    // Our own queues give the parallelism.
    vips_concurrency_set(1);
    // Loaders marked untrusted are off, except the few that read picture formats we show;
    // allowed() narrows those further by file name.
    vips_block_untrusted_set(TRUE);
    // These must follow the general block, which would switch them off again. A name also covers
    // its subclasses, so file, buffer and source variants open together.
    for (const char* name : {"VipsForeignLoadSvg", "VipsForeignLoadJxl", "VipsForeignLoadJp2k",
                             "VipsForeignLoadRad", "VipsForeignLoadOpenexr",
                             "VipsForeignLoadMagick"})
      vips_operation_block_set(name, FALSE);
  });
}

static QString base(QString loader) {
  // vips answers with class names ("VipsForeignLoadJpegFile"); compare nicknames.
  if (loader.startsWith(QLatin1String("Vips"))) {
    // A class name that is not registered ends as an empty nickname, which allowed() refuses.
    const GType type = g_type_from_name(loader.toLatin1().constData());
    const char* nick = type ? vips_nickname_find(type) : nullptr;
    if (!nick) return {};
    loader = QString::fromLatin1(nick);
  }
  // VipsForeignLoadJpegSource has the nickname jpegload_source and becomes jpegload here.
  for (const char* suffix : {"_source", "_buffer"})
    if (loader.endsWith(QLatin1String(suffix))) loader.chop(int(strlen(suffix)));
  return loader;
}

// The extension is compared as given: with svgload, svg passes while SVG or .svg is refused.
bool allowed(const QString& loader, const QString& ext) {
  static const QSet<QString> common{"jpegload", "pngload",  "webpload",   "tiffload",
                                    "heifload", "gifload",  "jxlload",    "jp2kload",
                                    "radload",  "openexrload"};
  const QString b = base(loader);
  if (common.contains(b)) return true;
  if (b == "svgload") return ext == "svg" || ext == "svgz";
  if (b == "magickload") return ext == "psd" || ext == "psb";
  return false;
}

std::optional<QString> loaderFor(VipsSource* source, const QString& ext) {
  start();
  const char* name = vips_foreign_find_load_source(source);
  if (!name) {
    // Left in place, this message would turn up in a later error() about something else.
    vips_error_clear();
    return std::nullopt;
  }
  QString loader = QString::fromLatin1(name);
  if (!allowed(loader, ext)) return std::nullopt;
  return loader;
}

QImage toImage(VipsImage* in) {
  start();
  if (!in) return {};
  VipsImage* cur = in;
  // A reference of our own, so the caller's stays untouched by the unref at the end.
  g_object_ref(cur);
  bool failed = false;
  auto step = [&](int rc, VipsImage* next) {
    if (rc != 0) {
      failed = true;
      vips_error_clear();
      return;
    }
    g_object_unref(cur);
    cur = next;
  };

  const VipsInterpretation it = vips_image_guess_interpretation(cur);
  const bool grey = (it == VIPS_INTERPRETATION_B_W || it == VIPS_INTERPRETATION_GREY16) &&
                    vips_image_get_bands(cur) <= 2;
  const bool greyAlpha = grey && vips_image_get_bands(cur) == 2;
  // QImage has no 8-bit grey format with alpha, so two-band grey is aimed at sRGB, while one-band
  // GREY16 is aimed at B_W.
  const VipsInterpretation target =
      grey && !greyAlpha ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  if (it != target || vips_image_get_format(cur) != VIPS_FORMAT_UCHAR) {
    VipsImage* out = nullptr;
    if (vips_colourspace_issupported(cur))
      step(vips_colourspace(cur, &out, target, nullptr), out);
    if (!failed && vips_image_get_format(cur) != VIPS_FORMAT_UCHAR) {
      out = nullptr;
      step(vips_cast_uchar(cur, &out, nullptr), out);
    }
  }
  if (!failed && vips_image_get_bands(cur) > 4) {
    VipsImage* out = nullptr;
    step(vips_extract_band(cur, &out, 0, "n", 4, nullptr), out);
  }
  if (!failed && vips_image_get_bands(cur) == 2) {  // grey + alpha that would not convert
    VipsImage* out = nullptr;
    step(vips_colourspace(cur, &out, VIPS_INTERPRETATION_sRGB, nullptr), out);
  }
  QImage result;
  if (!failed) {
    const int w = vips_image_get_width(cur), h = vips_image_get_height(cur);
    const int bands = vips_image_get_bands(cur);
    size_t size = 0;
    void* mem = vips_image_write_to_memory(cur, &size);
    if (!mem) {
      vips_error_clear();
    } else if (size == size_t(w) * size_t(h) * size_t(bands)) {
      const auto* bytes = static_cast<const uchar*>(mem);
      // Rows are packed, so the stride is given: a 101-pixel RGB row takes 303 bytes, where QImage
      // would assume 304.
      const qsizetype row = qsizetype(w) * bands;
      switch (bands) {
        case 1:
          // The QImage only borrows mem, so each case must end in a deep copy before g_free; the
          // format conversions below make one.
          result = QImage(bytes, w, h, row, QImage::Format_Grayscale8).copy();
          break;
        case 3:
          result = QImage(bytes, w, h, row, QImage::Format_RGB888)
                       .convertToFormat(QImage::Format_RGBX8888);
          break;
        case 4:
          result = QImage(bytes, w, h, row, QImage::Format_RGBA8888)
                       .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
          break;
        default:
          break;
      }
      g_free(mem);
    } else {
      g_free(mem);
    }
  }
  g_object_unref(cur);
  if (!result.isNull() && result.format() != QImage::Format_Grayscale8)
    result.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return result;
}

QString error() {
  // The text is copied out before the clear, which empties the buffer it came from.
  QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
  vips_error_clear();
  return text;
}

}  // namespace Vips
