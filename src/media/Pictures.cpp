#include <libraw/libraw.h>
#include <unistd.h>
#include <vips/vips.h>

#include "thumbs/Pictures.h"

#include <QFile>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Fs.h"
#include "media/Vips.h"

namespace Pictures {

namespace {

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(const QString& path) : fd(Fs::openForReading(path)) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  explicit operator bool() const { return fd >= 0; }
  // The checked file by a name every library can open, so a FIFO cannot be swapped in between.
  QByteArray name() const { return "/proc/self/fd/" + QByteArray::number(fd); }
};

struct VipsUnref {
  void operator()(VipsImage* image) const {
    if (image) g_object_unref(image);
  }
};
using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

struct RawClose {
  void operator()(libraw_data_t* raw) const {
    if (raw) libraw_close(raw);
  }
};
using RawPtr = std::unique_ptr<libraw_data_t, RawClose>;

std::optional<QString> modelName(VipsInterpretation it) {
  switch (it) {
    case VIPS_INTERPRETATION_sRGB:
    case VIPS_INTERPRETATION_RGB:
    case VIPS_INTERPRETATION_RGB16:
    case VIPS_INTERPRETATION_scRGB:
    case VIPS_INTERPRETATION_HSV:
      return QStringLiteral("RGB");
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_GREY16:
      return QStringLiteral("Gray");
    case VIPS_INTERPRETATION_CMYK:
      return QStringLiteral("CMYK");
    case VIPS_INTERPRETATION_LAB:
    case VIPS_INTERPRETATION_LABQ:
    case VIPS_INTERPRETATION_LABS:
      return QStringLiteral("Lab");
    default:
      return std::nullopt;
  }
}

// LibRaw's flip (0, 3, 5, 6) as an EXIF orientation.
int orientationOfFlip(int flip) {
  switch (flip) {
    case 3:
      return 3;
    case 5:
      return 8;
    case 6:
      return 6;
    default:
      return 1;
  }
}

RawPtr openRaw(const Fd& fd) {
  RawPtr raw(libraw_init(0));
  if (!raw) return {};
  if (libraw_open_file(raw.get(), fd.name().constData()) != LIBRAW_SUCCESS) return {};
  return raw;
}

VipsPtr rotated(VipsPtr image, int orientation) {
  VipsAngle angle = VIPS_ANGLE_D0;
  if (orientation == 3) angle = VIPS_ANGLE_D180;
  if (orientation == 6) angle = VIPS_ANGLE_D90;
  if (orientation == 8) angle = VIPS_ANGLE_D270;
  if (angle == VIPS_ANGLE_D0 || !image) return image;
  VipsImage* out = nullptr;
  if (vips_rot(image.get(), &out, angle, nullptr) != 0) {
    vips_error_clear();
    return image;
  }
  return VipsPtr(out);
}

std::optional<QImage> rawThumbnail(const Fd& fd, int longest) {
  RawPtr raw = openRaw(fd);
  if (!raw) return std::nullopt;
  const int orientation = orientationOfFlip(raw->sizes.flip);
  // The preview's memory outlives the image: vips reads a buffer lazily, while decoding.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> thumb(
      nullptr, [](libraw_processed_image_t* t) { libraw_dcraw_clear_mem(t); });
  VipsPtr image;
  // The camera's own preview first: it is what the camera showed and costs little.
  if (libraw_unpack_thumb(raw.get()) == LIBRAW_SUCCESS) {
    int err = 0;
    thumb.reset(libraw_dcraw_make_mem_thumb(raw.get(), &err));
    if (thumb) {
      VipsImage* out = nullptr;
      if (thumb->type == LIBRAW_IMAGE_JPEG) {
        // Turned here, once: by the preview's own orientation, or when it names none by the
        // raw file's.
        if (vips_thumbnail_buffer(thumb->data, thumb->data_size, &out, longest, "height", longest, "size",
                                  VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) == 0) {
          VipsPtr shrunk(out);
          if (vips_image_get_orientation(shrunk.get()) > 1) {
            if (vips_autorot(shrunk.get(), &out, nullptr) == 0) image.reset(out);
          } else {
            image = rotated(std::move(shrunk), orientation);
          }
        }
      } else if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->bits == 8 && (thumb->colors == 3 || thumb->colors == 1)) {
        VipsImage* mem = vips_image_new_from_memory_copy(thumb->data, thumb->data_size, thumb->width, thumb->height,
                                                         thumb->colors, VIPS_FORMAT_UCHAR);
        if (mem && vips_thumbnail_image(mem, &out, longest, "height", longest, "size", VIPS_SIZE_DOWN, nullptr) == 0)
          image = rotated(VipsPtr(out), orientation);
        if (mem) g_object_unref(mem);
      }
      vips_error_clear();
    }
  }
  if (!image) {
    // No preview: a half-size decode, already turned upright by LibRaw.
    raw->params.half_size = 1;
    raw->params.use_camera_wb = 1;
    int err = 0;
    if (libraw_unpack(raw.get()) == LIBRAW_SUCCESS && libraw_dcraw_process(raw.get()) == LIBRAW_SUCCESS) {
      libraw_processed_image_t* full = libraw_dcraw_make_mem_image(raw.get(), &err);
      if (full && full->type == LIBRAW_IMAGE_BITMAP && full->bits == 8) {
        VipsImage* mem = vips_image_new_from_memory_copy(full->data, full->data_size, full->width, full->height,
                                                         full->colors, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (mem && vips_thumbnail_image(mem, &out, longest, "height", longest, "size", VIPS_SIZE_DOWN, nullptr) == 0)
          image.reset(out);
        if (mem) g_object_unref(mem);
      }
      if (full) libraw_dcraw_clear_mem(full);
    }
    vips_error_clear();
  }
  if (!image) return std::nullopt;
  QImage q = Vips::toImage(image.get());
  if (q.isNull()) return std::nullopt;
  return q;
}

// Qt's readers, image 0 of icon files.
std::optional<QImage> qtRead(const Fd& fd, int longest, Header* header) {
  QFile file;
  const int copy = ::dup(fd.fd);
  if (copy < 0 || !file.open(copy, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
    if (copy >= 0) ::close(copy);
    return std::nullopt;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (header) {
    if (!size.isValid()) return std::nullopt;
    header->width = size.width();
    header->height = size.height();
    header->colour = QStringLiteral("RGB");
    const QImage::Format f = reader.imageFormat();
    header->alpha = f != QImage::Format_Invalid && QImage(1, 1, f).hasAlphaChannel();
    return QImage();
  }
  if (size.isValid() && std::max(size.width(), size.height()) > longest) {
    reader.setScaledSize(size.scaled(longest, longest, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  if (std::max(image.width(), image.height()) > longest)
    image = image.scaled(longest, longest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image =
      image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
  return image;
}

// Whether the loader libvips picks for the file is one allowed for its extension.
bool allowedByVips(const QByteArray& name, const QString& ext) {
  Vips::start();
  const char* loader = vips_foreign_find_load(name.constData());
  if (loader && Vips::allowed(QString::fromLatin1(loader), ext)) return true;
  vips_error_clear();
  return false;
}

struct SourceUnref {
  void operator()(VipsSource* s) const {
    if (s) g_object_unref(s);
  }
};
using SourcePtr = std::unique_ptr<VipsSource, SourceUnref>;

bool isPhotoshop(const QString& ext) { return ext == "psd" || ext == "psb"; }

bool modest(double width, double height) {
  return width >= 1 && height >= 1 && width * height <= double(Vips::maxPixels);
}

const char* loaderOf(VipsImage* image) {
  const char* name = nullptr;
  if (vips_image_get_string(image, "vips-loader", &name) != 0) {
    vips_error_clear();
    return "";
  }
  return name ? name : "";
}

// Loaders that read only by file name (OpenEXR, which reads and never maps), when allowed.
bool loaderOnlyByName(const Fd& fd, const QString& ext) {
  if (!allowedByVips(fd.name(), ext)) return false;
  const char* loader = vips_foreign_find_load(fd.name().constData());
  return loader && QByteArray(loader).contains("Openexr");
}

// The header of the picture (pixels are decoded only when asked), read through a source that
// never maps the file; by name for the loaders that have no source of their own.
VipsPtr opened(const Fd& fd, const QString& ext) {
  Vips::start();
  SourcePtr src(Vips::readingSource(fd.fd));
  if (src && Vips::loaderFor(src.get(), ext)) {
    VipsPtr image(vips_image_new_from_source(src.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!image) vips_error_clear();
    return image;
  }
  vips_error_clear();
  if (!loaderOnlyByName(fd, ext)) return {};
  VipsPtr image(vips_image_new_from_file(fd.name().constData(), nullptr));
  if (!image) vips_error_clear();
  return image;
}

// Photoshop's fixed 26-byte header: signature, version 1 (PSD) or 2 (PSB), six reserved
// bytes, channels, height, width, depth and colour mode, all big-endian. Read here so that
// facts never hand a Photoshop file to ImageMagick.
std::optional<Header> photoshopHeader(const Fd& fd) {
  unsigned char b[26];
  ssize_t n = 0;
  do n = ::pread(fd.fd, b, sizeof b, 0);
  while (n < 0 && errno == EINTR);
  if (n != ssize_t(sizeof b) || memcmp(b, "8BPS", 4) != 0) return std::nullopt;
  auto be16 = [&](int at) { return int(b[at]) << 8 | int(b[at + 1]); };
  auto be32 = [&](int at) { return std::uint32_t(be16(at)) << 16 | std::uint32_t(be16(at + 2)); };
  const int version = be16(4), channels = be16(12), mode = be16(24);
  if (version != 1 && version != 2) return std::nullopt;
  Header h;
  h.height = int(std::min<std::uint32_t>(be32(14), 1u << 30));
  h.width = int(std::min<std::uint32_t>(be32(18), 1u << 30));
  if (h.width < 1 || h.height < 1) return std::nullopt;
  int colours = 3;
  switch (mode) {
    case 1:
    case 8:
      h.colour = QStringLiteral("Gray");
      colours = 1;
      break;
    case 3:
      h.colour = QStringLiteral("RGB");
      break;
    case 4:
      h.colour = QStringLiteral("CMYK");
      colours = 4;
      break;
    case 9:
      h.colour = QStringLiteral("Lab");
      break;
    default:
      break;
  }
  h.alpha = channels > colours;
  return h;
}

// Whether the bytes hold every section a Photoshop file declares, to the end of its merged
// picture: a file cut short (emptied or halved while it was read) is refused here, since
// ImageMagick would read past what is there or make a picture of the part it found.
bool photoshopWhole(const unsigned char* b, std::uint64_t size) {
  if (size < 26 || std::memcmp(b, "8BPS", 4) != 0) return false;
  auto be = [&](std::uint64_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + i];
    return v;
  };
  const bool big = be(4, 2) == 2;
  const std::uint64_t channels = be(12, 2), height = be(14, 4), width = be(18, 4), depth = be(22, 2);
  std::uint64_t at = 26;
  // Colour mode data, image resources, then layers and masks: each a length and its bytes.
  for (int section = 0; section < 3; ++section) {
    const int field = section == 2 && big ? 8 : 4;
    if (size - at < std::uint64_t(field)) return false;
    const std::uint64_t length = be(at, field);
    at += field;
    if (length > size - at) return false;
    at += length;
  }
  if (size - at < 2) return false;
  const std::uint64_t compression = be(at, 2);
  at += 2;
  const std::uint64_t rows = channels * height;  // at most 2^16 * 2^32: no overflow
  if (compression == 0) {
    const std::uint64_t rowBytes = (width * depth + 7) / 8;
    return rowBytes == 0 || rows <= (size - at) / rowBytes;
  }
  if (compression == 1) {  // run lengths: a table of each row's length, then the rows
    const int field = big ? 4 : 2;
    if (rows > (size - at) / field) return false;
    std::uint64_t data = 0;
    for (std::uint64_t r = 0; r < rows; ++r) data += be(at + r * field, field);
    at += rows * field;
    return data <= size - at;
  }
  return size > at;  // compressed with zip: its length is not known ahead
}

}  // namespace

bool isRaw(const QString& ext) {
  static const QSet<QString> raws{"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2",
                                  "raf", "orf", "rw2", "pef", "raw", "3fr", "erf", "mrw", "x3f"};
  return raws.contains(ext);
}

bool isQtFormat(const QString& ext) {
  static const QSet<QString> qt{"bmp", "ico", "icns", "tga"};
  return qt.contains(ext);
}

std::optional<Header> header(const QString& path, const QString& ext) {
  Fd fd(path);
  if (!fd) return std::nullopt;
  Header h;
  if (isRaw(ext)) {
    RawPtr raw = openRaw(fd);
    if (!raw) return std::nullopt;
    h.width = raw->sizes.width;
    h.height = raw->sizes.height;
    h.orientation = orientationOfFlip(raw->sizes.flip);
    h.colour = QStringLiteral("RGB");
    return h;
  }
  if (isQtFormat(ext)) {
    if (!qtRead(fd, 0, &h)) return std::nullopt;
    return h;
  }
  if (isPhotoshop(ext)) return photoshopHeader(fd);
  // Opening is lazy: only the header is read.
  VipsPtr image = opened(fd, ext);
  if (!image) return std::nullopt;
  h.width = vips_image_get_width(image.get());
  h.height = vips_image_get_height(image.get());
  h.orientation = vips_image_get_orientation(image.get());
  h.colour = modelName(vips_image_guess_interpretation(image.get()));
  h.alpha = vips_image_hasalpha(image.get());
  return h;
}

std::optional<QImage> thumbnail(const QString& path, const QString& ext, int longest) {
  Fd fd(path);
  if (!fd || longest <= 0) return std::nullopt;
  if (isRaw(ext)) return rawThumbnail(fd, longest);
  if (isQtFormat(ext)) return qtRead(fd, longest, nullptr);
  // Shrink-on-load at the wanted size; EXIF orientation applied, CMYK imported to sRGB.
  // The size the header claims is checked first: a few kilobytes may claim billions of pixels.
  VipsImage* out = nullptr;
  std::unique_ptr<void, decltype(&g_free)> copy(nullptr, g_free);
  if (isPhotoshop(ext)) {
    const auto h = photoshopHeader(fd);
    if (!h || !modest(h->width, h->height)) return std::nullopt;
    // ImageMagick maps a file it reads by name, and a mapping faults when the file is cut
    // short meanwhile: it reads a copy in memory instead.
    size_t size = 0;
    copy.reset(Vips::readAll(fd.fd, &size));
    if (!copy || !photoshopWhole(static_cast<const unsigned char*>(copy.get()), size) ||
        vips_thumbnail_buffer(copy.get(), size, &out, longest, "height", longest, "size", VIPS_SIZE_DOWN, nullptr) !=
            0) {
      vips_error_clear();
      return std::nullopt;
    }
  } else {
    VipsPtr head = opened(fd, ext);
    if (!head) return std::nullopt;
    // Vector drawings are drawn at the wanted size; their own size costs nothing.
    const bool vector =
        vips_image_get_typeof(head.get(), "vips-loader") && QByteArray(loaderOf(head.get())).startsWith("svgload");
    if (!vector && !modest(vips_image_get_width(head.get()), vips_image_get_height(head.get()))) return std::nullopt;
    head.reset();
    SourcePtr src(Vips::readingSource(fd.fd));
    const int rc =
        src ? vips_thumbnail_source(src.get(), &out, longest, "height", longest, "size", VIPS_SIZE_DOWN, nullptr)
            : vips_thumbnail(fd.name().constData(), &out, longest, "height", longest, "size", VIPS_SIZE_DOWN, nullptr);
    if (rc != 0 && loaderOnlyByName(fd, ext)) {
      vips_error_clear();
      out = nullptr;
      if (vips_thumbnail(fd.name().constData(), &out, longest, "height", longest, "size", VIPS_SIZE_DOWN, nullptr) != 0)
        out = nullptr;
    }
    if (!out) {
      vips_error_clear();
      return std::nullopt;
    }
  }
  VipsPtr image(out);
  // A picture with a profile of its own (Adobe RGB, Display P3…) is brought into sRGB from
  // it; untagged pictures are taken as sRGB already.
  if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME)) {
    VipsImage* srgb = nullptr;
    if (vips_icc_transform(image.get(), &srgb, "srgb", "embedded", TRUE, nullptr) == 0)
      image.reset(srgb);
    else
      vips_error_clear();
  }
  QImage q = Vips::toImage(image.get());
  if (q.isNull()) return std::nullopt;
  return q;
}

}  // namespace Pictures
