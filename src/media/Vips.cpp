/*
 * Sets libvips up once, decides which loader may read a file, feeds that loader from an open
 * descriptor and turns the decoded image into a QImage. A file typically goes through
 * readingSource(), then loaderFor(), which lets vips recognise the content and allowed() judge the
 * answer, and the loaded image ends in toImage(). readAll() is the other way in, for loaders that
 * take a buffer. Failures come back as null or empty values, and toImage() clears the vips error
 * text itself, so error() has nothing to add after it.
 */
#include <vips/vips.h>

#include "media/Vips.h"

#include "thumbs/VipsHome.h"

#include <QColorSpace>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace Vips {

namespace {
// Before main where this is linked into the program (start() may first run on a worker); in
// the media module it finds the value the program set.
[[maybe_unused]] const bool home = (VipsHome::preset(), true);
}  // namespace

// Threads that arrive during the first call wait in call_once until the whole setup is done, so
// none of them sees libvips with the loader blocks half applied. A failed start ends the process.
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
    // This must follow the general block, which would otherwise switch these loaders off again.
    // Unblocking a class also covers the classes below it, so the file, buffer and source variants
    // need no entries of their own.
    for (const char* name : {"VipsForeignLoadSvg", "VipsForeignLoadJxl", "VipsForeignLoadJp2k", "VipsForeignLoadRad",
                             "VipsForeignLoadOpenexr", "VipsForeignLoadMagick"})
      vips_operation_block_set(name, FALSE);
  });
}

// Both "VipsForeignLoadJpegFile" and "jpegload_source" become "jpegload". A class name resolves
// only once libvips has registered its types; an unknown one gives an empty string, which
// allowed() refuses.
static QString base(QString loader) {
  // vips answers with class names ("VipsForeignLoadJpegFile"); compare nicknames.
  if (loader.startsWith(QLatin1String("Vips"))) {
    const GType type = g_type_from_name(loader.toLatin1().constData());
    const char* nick = type ? vips_nickname_find(type) : nullptr;
    if (!nick) return {};
    loader = QString::fromLatin1(nick);
  }
  for (const char* suffix : {"_source", "_buffer"})
    if (loader.endsWith(QLatin1String(suffix))) loader.chop(int(strlen(suffix)));
  return loader;
}

// The extension is compared exactly, so it must be lower case and without a dot. SVG content in a
// file named photo.jpg is refused here, while PNG content under that name passes, because the
// common loaders ignore the extension.
bool allowed(const QString& loader, const QString& ext) {
  static const QSet<QString> common{"jpegload", "pngload", "webpload", "tiffload", "heifload",
                                    "gifload",  "jxlload", "jp2kload", "radload",  "openexrload"};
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
    // The vips error buffer accumulates text, so an unrecognised file must not leave its message
    // for a later error().
    vips_error_clear();
    return std::nullopt;
  }
  QString loader = QString::fromLatin1(name);
  if (!allowed(loader, ext)) return std::nullopt;
  return loader;
}

namespace {

// The reading state of one source: its own descriptor and position.
struct Reader {
  // Owned by this reader and closed when the vips source is destroyed.
  int fd = -1;
  // The position is kept here because a duplicated descriptor shares its kernel offset with the
  // original; pread() leaves that offset alone.
  gint64 at = 0;
};

// A short read is fine: the position advances by the bytes received and vips asks again. Zero
// means the end of the file and -1 an error.
gint64 readSome(VipsSourceCustom*, void* buffer, gint64 length, gpointer data) {
  auto* r = static_cast<Reader*>(data);
  for (;;) {
    const ssize_t n = ::pread(r->fd, buffer, size_t(length), off_t(r->at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    r->at += n;
    return n;
  }
}

// With a file of 1000 bytes, SEEK_END and an offset of -100 give position 900. A target before the
// start fails and leaves the position unchanged; one past the end is accepted, and the next read
// then returns zero.
gint64 seekTo(VipsSourceCustom*, gint64 offset, int whence, gpointer data) {
  auto* r = static_cast<Reader*>(data);
  gint64 base = 0;
  if (whence == SEEK_CUR) {
    base = r->at;
  } else if (whence == SEEK_END) {
    struct stat st {};
    if (::fstat(r->fd, &st) != 0) return -1;
    base = st.st_size;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (base + offset < 0) return -1;
  r->at = base + offset;
  return r->at;
}

}  // namespace

// The caller keeps its own descriptor and may close it at once. Reading starts at byte 0, wherever
// the caller's offset stands.
VipsSource* readingSource(int fd) {
  start();
  const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (own < 0) return nullptr;
  VipsSourceCustom* source = vips_source_custom_new();
  auto* r = new Reader{own, 0};
  g_signal_connect(source, "read", G_CALLBACK(readSome), r);
  g_signal_connect(source, "seek", G_CALLBACK(seekTo), r);
  // Ties the Reader to the life of the source: the last unref closes the duplicate and frees the
  // state the two callbacks use.
  g_object_set_data_full(
      G_OBJECT(source), "zr-reader", r, +[](gpointer p) {
        auto* reader = static_cast<Reader*>(p);
        ::close(reader->fd);
        delete reader;
      });
  return VIPS_SOURCE(source);
}

void* readAll(int fd, size_t* size) {
  *size = 0;
  struct stat st {};
  // Only a regular file has a size that can be trusted as a length to read; pipes, devices and
  // folders stop here.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
  const size_t want = size_t(st.st_size);
  auto* data = static_cast<char*>(g_try_malloc(want));
  if (!data) return nullptr;
  size_t have = 0;
  while (have < want) {
    const ssize_t n = ::pread(fd, data + have, want - have, off_t(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or the file shrank meanwhile
    have += size_t(n);
  }
  // A partial file is never handed out, and the size stays 0 on this path. Bytes appended after
  // fstat() are not read.
  if (have < want) {
    g_free(data);
    return nullptr;
  }
  *size = have;
  return data;
}

QImage toImage(VipsImage* in) {
  start();
  if (!in) return {};
  VipsImage* cur = in;
  // An extra reference, so that the steps can release cur freely while the caller's image stays
  // untouched.
  g_object_ref(cur);
  bool failed = false;
  // On success the new image replaces cur and the old one is released. On failure cur stays as it
  // was, so the single unref at the end balances either way.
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
  const bool grey =
      (it == VIPS_INTERPRETATION_B_W || it == VIPS_INTERPRETATION_GREY16) && vips_image_get_bands(cur) <= 2;
  const bool greyAlpha = grey && vips_image_get_bands(cur) == 2;
  // Only plain grey stays grey. Grey with alpha goes to sRGB, since the result has no format for
  // two bands.
  const VipsInterpretation target = grey && !greyAlpha ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  if (it != target || vips_image_get_format(cur) != VIPS_FORMAT_UCHAR) {
    VipsImage* out = nullptr;
    if (vips_colourspace_issupported(cur)) step(vips_colourspace(cur, &out, target, nullptr), out);
    // The cast clips values to 0..255 and does not scale them.
    if (!failed && vips_image_get_format(cur) != VIPS_FORMAT_UCHAR) {
      out = nullptr;
      step(vips_cast_uchar(cur, &out, nullptr), out);
    }
  }
  // Extra bands are dropped: of six, bands 0 to 3 remain, and the fourth is then read as alpha.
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
    // Vips evaluates lazily, so much of the decoding may happen only here, and a damaged file can
    // still fail at this point.
    void* mem = vips_image_write_to_memory(cur, &size);
    if (!mem) {
      vips_error_clear();
    } else if (size == size_t(w) * size_t(h) * size_t(bands)) {
      const auto* bytes = static_cast<const uchar*>(mem);
      // Vips packs rows without padding, whereas QImage would assume rows aligned to 4 bytes. An
      // RGB row of 101 pixels is 303 bytes, not 304, so the stride is passed explicitly.
      const qsizetype row = qsizetype(w) * bands;
      switch (bands) {
        case 1:
          // The QImage only borrows the vips memory, which is freed below, so the pixels must be
          // copied. In the other cases the format conversion makes the copy.
          result = QImage(bytes, w, h, row, QImage::Format_Grayscale8).copy();
          break;
        case 3:
          result = QImage(bytes, w, h, row, QImage::Format_RGB888).convertToFormat(QImage::Format_RGBX8888);
          break;
        case 4:
          result =
              QImage(bytes, w, h, row, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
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
  // The text is copied before the buffer is cleared, as clearing empties the very memory it points
  // to.
  QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
  vips_error_clear();
  return text;
}

}  // namespace Vips
