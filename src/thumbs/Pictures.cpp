/*
 * Reads the facts of a picture and makes thumbnails within a given longest side, choosing by
 * extension between LibRaw, Qt's readers and libvips. header and thumbnail go the same way: they
 * open the file once through Fs, then work on that descriptor, which LibRaw and libvips reach by
 * its /proc name and Qt by a duplicate. The descriptor has to stay open until the pixels are
 * rendered, because libvips reads lazily. Failures come back as nothing, and libvips's error text
 * is cleared on the way, since it would otherwise pile up in its shared buffer.
 */
#include <libraw/libraw.h>
#include <unistd.h>
#include <vips/vips.h>

#include "thumbs/Pictures.h"

#include <QFile>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <memory>

#include "platform/Fs.h"
#include "thumbs/Vips.h"

namespace Pictures {

namespace {

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(const QString& path) : fd(Fs::openForReading(path)) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Not copyable, since two owners would close the same descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  explicit operator bool() const { return fd >= 0; }
  // The checked file by a name every library can open, so a FIFO cannot be swapped in between.
  QByteArray name() const { return "/proc/self/fd/" + QByteArray::number(fd); }
};

// Drops one reference; the image lives on while a later step of a libvips pipeline still holds it.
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

// Names the colour family whatever the bit depth; an interpretation outside the four families
// gives nothing.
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
  // 5 is a quarter turn anticlockwise, which EXIF calls 8; 6 is a quarter turn clockwise in both.
  // Anything else but 3 counts as upright.
  switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
  }
}

// Reads only the metadata; pixels and preview wait for the unpack calls. On failure the pointer
// closes the handle.
RawPtr openRaw(const Fd& fd) {
  RawPtr raw(libraw_init(0));
  if (!raw) return {};
  if (libraw_open_file(raw.get(), fd.name().constData()) != LIBRAW_SUCCESS) return {};
  return raw;
}

// Takes the image over and returns the turned one, or the same image when there is nothing to turn
// or the turn fails. Orientation 6 makes a 400 x 300 picture 300 x 400; the mirrored orientations
// (2, 4, 5, 7) are left as they are.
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

// Tries the embedded preview first and decodes the sensor data only when that yields no image, so
// any failure in the preview branch just leaves image empty.
std::optional<QImage> rawThumbnail(const Fd& fd, int longest) {
  RawPtr raw = openRaw(fd);
  if (!raw) return std::nullopt;
  const int orientation = orientationOfFlip(raw->sizes.flip);
  // The preview's memory outlives the image: vips reads a buffer lazily, while decoding.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> thumb(
      nullptr, [](libraw_processed_image_t* t) { libraw_dcraw_clear_mem(t); });
  // Must be declared after thumb: locals are destroyed in reverse order, so the image goes before
  // the memory it may still read.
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
        if (vips_thumbnail_buffer(thumb->data, thumb->data_size, &out, longest, "height",
                                  longest, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                                  nullptr) == 0) {
          VipsPtr shrunk(out);
          // no_rotate kept the tag on the shrunk preview, so it can still be read here; 1 also
          // stands for no tag at all.
          if (vips_image_get_orientation(shrunk.get()) > 1) {
            if (vips_autorot(shrunk.get(), &out, nullptr) == 0) image.reset(out);
          } else {
            image = rotated(std::move(shrunk), orientation);
          }
        }
      } else if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->bits == 8 &&
                 (thumb->colors == 3 || thumb->colors == 1)) {
        VipsImage* mem = vips_image_new_from_memory_copy(thumb->data, thumb->data_size,
                                                         thumb->width, thumb->height,
                                                         thumb->colors, VIPS_FORMAT_UCHAR);
        if (mem && vips_thumbnail_image(mem, &out, longest, "height", longest, "size",
                                        VIPS_SIZE_DOWN, nullptr) == 0)
          image = rotated(VipsPtr(out), orientation);
        // Only this reference goes: the thumbnail made from mem holds its own.
        if (mem) g_object_unref(mem);
      }
      vips_error_clear();
    }
  }
  if (!image) {
    // No preview: a half-size decode, already turned upright by LibRaw.
    raw->params.half_size = 1;
    // Both settings have to be in place before LibRaw processes the picture. Half size turns 6000
    // x 4000 into about 3000 x 2000.
    raw->params.use_camera_wb = 1;
    int err = 0;
    if (libraw_unpack(raw.get()) == LIBRAW_SUCCESS &&
        libraw_dcraw_process(raw.get()) == LIBRAW_SUCCESS) {
      libraw_processed_image_t* full = libraw_dcraw_make_mem_image(raw.get(), &err);
      if (full && full->type == LIBRAW_IMAGE_BITMAP && full->bits == 8) {
        VipsImage* mem = vips_image_new_from_memory_copy(full->data, full->data_size,
                                                         full->width, full->height,
                                                         full->colors, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (mem && vips_thumbnail_image(mem, &out, longest, "height", longest, "size",
                                        VIPS_SIZE_DOWN, nullptr) == 0)
          image.reset(out);
        if (mem) g_object_unref(mem);
      }
      // Can be freed before the image is rendered, because libvips was given a copy of the pixels.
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
  // QFile closes the handle it is given, so it gets a duplicate and fd keeps its own.
  const int copy = ::dup(fd.fd);
  if (copy < 0 || !file.open(copy, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
    if (copy >= 0) ::close(copy);
    return std::nullopt;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // With a header to fill, nothing is decoded: the empty image returned only signals success, and
  // longest is not used.
  if (header) {
    if (!size.isValid()) return std::nullopt;
    header->width = size.width();
    header->height = size.height();
    header->colour = QStringLiteral("RGB");
    const QImage::Format f = reader.imageFormat();
    // The reader names just a pixel format, so a 1 x 1 image of that format is asked whether it
    // has alpha.
    header->alpha = f != QImage::Format_Invalid && QImage(1, 1, f).hasAlphaChannel();
    return QImage();
  }
  // Scaling is asked of the reader before decoding: 4000 x 3000 with a longest side of 400 becomes
  // 400 x 300.
  if (size.isValid() && std::max(size.width(), size.height()) > longest) {
    reader.setScaledSize(size.scaled(longest, longest, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Catches a picture whose size the reader could not tell beforehand, which was therefore decoded
  // in full.
  if (std::max(image.width(), image.height()) > longest)
    image = image.scaled(longest, longest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied
                                                        : QImage::Format_RGBX8888);
  return image;
}

// Whether the loader libvips picks for the file is one allowed for its extension.
bool allowedByVips(const QByteArray& name, const QString& ext) {
  Vips::start();
  // The /proc name has no suffix, so libvips goes by the contents; a file whose contents call for
  // a loader not allowed for its extension is refused before it is opened as an image.
  const char* loader = vips_foreign_find_load(name.constData());
  if (loader && Vips::allowed(QString::fromLatin1(loader), ext)) return true;
  vips_error_clear();
  return false;
}

}  // namespace

// The extension is compared as it stands, so it must come in lower case and without the dot: "nef"
// matches, "NEF" does not. The same goes for isQtFormat.
bool isRaw(const QString& ext) {
  static const QSet<QString> raws{"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf",
                                  "sr2", "raf", "orf", "rw2", "pef", "raw", "3fr", "erf",
                                  "mrw", "x3f"};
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
    // The size is given as stored, before any turn; the orientation beside it tells how to turn
    // it.
    h.width = raw->sizes.width;
    h.height = raw->sizes.height;
    h.orientation = orientationOfFlip(raw->sizes.flip);
    h.colour = QStringLiteral("RGB");
    return h;
  }
  if (isQtFormat(ext)) {
    // Tests whether there is a value, not whether the image is null, so the empty image counts as
    // success.
    if (!qtRead(fd, 0, &h)) return std::nullopt;
    return h;
  }
  const QByteArray name = fd.name();
  if (!allowedByVips(name, ext)) return std::nullopt;
  // Opening is lazy: only the header is read.
  VipsPtr image(vips_image_new_from_file(name.constData(), nullptr));
  if (!image) {
    vips_error_clear();
    return std::nullopt;
  }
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
  const QByteArray name = fd.name();
  if (!allowedByVips(name, ext)) return std::nullopt;
  // Shrink-on-load at the wanted size; EXIF orientation applied, CMYK imported to sRGB.
  VipsImage* out = nullptr;
  // Width and height limits are both longest, so the picture fits a square: with 512, 6000 x 4000
  // becomes 512 x 341, while 100 x 80 keeps its size.
  if (vips_thumbnail(name.constData(), &out, longest, "height", longest, "size",
                     VIPS_SIZE_DOWN, nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  VipsPtr image(out);
  // A picture with a profile of its own (Adobe RGB, Display P3…) is brought into sRGB from
  // it; untagged pictures are taken as sRGB already.
  if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME)) {
    VipsImage* srgb = nullptr;
    // If the profile cannot be applied, the thumbnail is kept with its colours unconverted.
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
