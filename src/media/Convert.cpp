// glib before Qt: its headers use names that Qt defines as keywords.
#include <vips/vips.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libheif/heif.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <mutex>

#include "actions/Convert.h"
#include "platform/Fs.h"
#include "actions/FileActions.h"
#include "media/Library.h"
#include "platform/Words.h"
#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
#include "media/Vips.h"

namespace Convert {

namespace {

const QString cannotRead = Words::local(QStringLiteral("macOS cannot read this picture."));
const QString tooLarge = QStringLiteral("The picture is too large to convert.");
const QString notSmaller = QStringLiteral("The picture could not be made smaller.");
const QString cannotWriteType = Words::local(QStringLiteral("macOS cannot write this type."));
const QString notWritten = QStringLiteral("The new picture could not be written.");

[[noreturn]] void fail(const QString& text) {
  vips_error_clear();
  throw FileActions::Problem(text);
}

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using Img = std::unique_ptr<VipsImage, Unref>;
using Src = std::unique_ptr<VipsSource, Unref>;

// Runs one vips operation on `in`; the result replaces it. False (vips error set) on failure.
template <typename Op>
bool step(Img& in, Op&& op) {
  VipsImage* out = nullptr;
  if (op(in.get(), &out) != 0) return false;
  in.reset(out);
  return true;
}

bool isRgb(VipsInterpretation it) {
  return it == VIPS_INTERPRETATION_sRGB || it == VIPS_INTERPRETATION_RGB || it == VIPS_INTERPRETATION_RGB16 ||
         it == VIPS_INTERPRETATION_scRGB;
}
bool isMono(VipsInterpretation it) { return it == VIPS_INTERPRETATION_B_W || it == VIPS_INTERPRETATION_GREY16; }
VipsInterpretation model(VipsImage* image) { return vips_image_guess_interpretation(image); }

// ---- reading files -------------------------------------------------------------------------

// Only regular files are opened, and without blocking, so a FIFO named like a picture never
// hangs the caller.
int openRegular(const QString& path) {
  const int fd = ::open(Fs::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// What a picture file is read with. The file is opened afresh for every pipeline, so a picture
// can be encoded again (the size estimates do that) without keeping its pixels.
struct FileRecipe {
  QString path;
  QString ext;
  int orientation = 1;  // 1 to 8
  bool magick = false;  // read through ImageMagick, which has no streaming source in vips

  Src source() const {
    const int fd = openRegular(path);
    if (fd < 0) {
      vips_error("convert", "not a regular file");
      return nullptr;
    }
    // Read, never mapped: a mapping faults when another program cuts the file short.
    Src src(Vips::readingSource(fd));
    ::close(fd);  // the source holds its own duplicate
    return src;
  }

  // The decoded picture, not yet upright.
  Img load(VipsAccess access) const {
    if (magick) return loadMagick();
    Src src = source();
    if (!src) return nullptr;
    // The file may have changed since it was first read; the loader must still be allowed.
    const auto now = Vips::loaderFor(src.get(), ext);
    if (!now) {
      vips_error("convert", "no allowed loader");
      return nullptr;
    }
    Img image(vips_image_new_from_source(src.get(), "", "access", access, "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
    // The size is checked again: the file may have been replaced since it was first read.
    if (image && qint64(image->Xsize) * image->Ysize > Pictures::maxPixels) {
      vips_error("convert", "too large");
      return nullptr;
    }
    return image;
  }

  // ImageMagick reads from memory: a copy of the file, read (a mapping would fault when the
  // file is cut short meanwhile), kept until the image closes.
  Img loadMagick() const {
    const int fd = openRegular(path);
    if (fd < 0) return nullptr;
    size_t size = 0;
    void* data = Vips::readAll(fd, &size);
    ::close(fd);
    if (!data) {
      vips_error("convert", "cannot read file");
      return nullptr;
    }
    // ImageMagick guesses the format from the contents and reads far more than Photoshop
    // files (PostScript among them): only a Photoshop signature is handed to it.
    if (size < 4 || memcmp(data, "8BPS", 4) != 0) {
      g_free(data);
      vips_error("convert", "not a Photoshop file");
      return nullptr;
    }
    VipsImage* out = nullptr;
    if (vips_magickload_buffer(data, size, &out, "fail_on", VIPS_FAIL_ON_ERROR, nullptr) != 0) {
      g_free(data);
      return nullptr;
    }
    g_signal_connect(out, "postclose", G_CALLBACK(+[](VipsImage*, gpointer p) { g_free(p); }), data);
    return Img(out);
  }

  // Whether the file, as it is now, claims more pixels than are ever read.
  bool oversized() const {
    const auto h = Pictures::header(path, ext);
    return h && qint64(h->width) * h->height > Pictures::maxPixels;
  }

  // The whole picture, upright, decoded in order when no turn is needed.
  VipsImage* upright() const {
    const bool turn = orientation > 1 && orientation <= 8;
    Img image = load(turn ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL);
    if (!image) return nullptr;
    if (turn && !step(image, [](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); }))
      return nullptr;
    return image.release();
  }

  // The picture reduced to exactly width × height (upright sizes), shrinking on load where the
  // format allows it (JPEG decodes at 1/2, 1/4 or 1/8 directly).
  VipsImage* reduced(int width, int height) const {
    if (magick) {
      Img image(upright());
      if (!image) return nullptr;
      VipsImage* out = nullptr;
      if (vips_thumbnail_image(image.get(), &out, width, "height", height, "size", VIPS_SIZE_FORCE, nullptr) != 0)
        return nullptr;
      return out;
    }
    Src src = source();
    if (!src) return nullptr;
    if (!Vips::loaderFor(src.get(), ext)) {
      vips_error("convert", "no allowed loader");
      return nullptr;
    }
    VipsImage* out = nullptr;
    if (vips_thumbnail_source(src.get(), &out, width, "height", height, "size", VIPS_SIZE_FORCE,
                              // the thumbnail's own fail_on does not reach the loader here
                              "option_string", "fail_on=error", nullptr) != 0)
      return nullptr;
    return out;
  }
};

namespace {

// A picture that could not be made: too large when the file behind it now claims more pixels
// than are read (it was replaced by a larger one) or when it is no file at all (its canvas
// could not be made); otherwise the file can no longer be read (cut short, or broken, since
// its header was read).
[[noreturn]] void failMaking(const Picture& picture) {
  const auto& file = picture.file();
  fail(!file || file->oversized() ? tooLarge : cannotRead);
}

// ---- writing -------------------------------------------------------------------------------

int qualityPercent(double quality) { return int(std::clamp(std::lround(quality * 100.0), 1L, 100L)); }

// A copy of the header without any metadata but the colour profile: no EXIF, XMP, IPTC,
// orientation, comments or loader notes reach the new file.
bool clean(Img& image) {
  if (!step(image, [](VipsImage* in, VipsImage** out) { return vips_copy(in, out, nullptr); })) return false;
  gchar** fields = vips_image_get_fields(image.get());
  for (int i = 0; fields[i]; ++i)
    if (strcmp(fields[i], VIPS_META_ICC_NAME) != 0) vips_image_remove(image.get(), fields[i]);
  g_strfreev(fields);
  return true;
}

QByteArray profileOf(VipsImage* image) {
  const void* data = nullptr;
  size_t size = 0;
  if (!vips_image_get_typeof(image, VIPS_META_ICC_NAME) ||
      vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &size) != 0 || !data)
    return {};
  return QByteArray(static_cast<const char*>(data), qsizetype(size));
}

// Puts the colour profile into a JPEG stream as APP2 "ICC_PROFILE" segments right after the
// JFIF header (the saver was told to strip everything, which drops the profile too).
QByteArray withProfile(const QByteArray& jpeg, const QByteArray& profile) {
  if (profile.isEmpty() || jpeg.size() < 4) return jpeg;
  qsizetype at = 2;  // after SOI
  const auto* b = reinterpret_cast<const uchar*>(jpeg.constData());
  if (b[2] == 0xFF && b[3] == 0xE0 && jpeg.size() >= 6) at = 4 + ((b[4] << 8) | b[5]);
  constexpr qsizetype chunk = 65519;
  const int count = int((profile.size() + chunk - 1) / chunk);
  if (count > 255) return jpeg;
  QByteArray segments;
  for (int i = 0; i < count; ++i) {
    const QByteArray part = profile.mid(i * chunk, chunk);
    const int length = 2 + 12 + 2 + int(part.size());
    segments.append(char(0xFF)).append(char(0xE2));
    segments.append(char(length >> 8)).append(char(length & 0xFF));
    segments.append("ICC_PROFILE", 12);  // with its NUL
    segments.append(char(i + 1)).append(char(count));
    segments.append(part);
  }
  QByteArray out = jpeg.left(at);
  out.append(segments);
  out.append(jpeg.mid(at));
  return out;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size() && file.flush();
}

bool saveJpeg(VipsImage* image, const QString& path, double quality) {
  void* buffer = nullptr;
  size_t size = 0;
  if (vips_jpegsave_buffer(image, &buffer, &size, "Q", qualityPercent(quality), "strip", TRUE, nullptr) != 0)
    return false;
  QByteArray jpeg(static_cast<const char*>(buffer), qsizetype(size));
  g_free(buffer);
  return writeBytes(path, withProfile(jpeg, profileOf(image)));
}

// vips writes the profile as an iCCP chunk and nothing else once the header is clean.
bool saveTarget(VipsImage* image, const QString& path, bool tiff) {
  const int fd = ::open(Fs::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    vips_error("convert", "cannot create file");
    return false;
  }
  std::unique_ptr<VipsTarget, Unref> target(vips_target_new_to_descriptor(fd));
  int rc = tiff ? vips_tiffsave_target(image, target.get(), "strip", FALSE, nullptr)
                : vips_pngsave_target(image, target.get(), "strip", FALSE, nullptr);
  target.reset();
  if (::close(fd) != 0) rc = -1;
  return rc == 0;
}

// HEIC and AVIF through libheif directly: vips' saver adds an EXIF block of its own to every
// file, and we want the colour profile and nothing else.
bool saveHeif(VipsImage* input, const QString& path, double quality, bool av1) {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
  Img image(input);
  g_object_ref(input);
  const bool mono = av1 && isMono(model(image.get())) && vips_image_get_bands(image.get()) == 1;
  if (!mono && !isRgb(model(image.get())) && !step(image, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
      }))
    return false;
  if (!mono && vips_image_get_bands(image.get()) == 2 &&  // grey with alpha
      !step(image, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
      }))
    return false;
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR && !step(image, [&](VipsImage* in, VipsImage** out) {
        // 16-bit samples keep their top 8 bits; float pictures are already 0 to 1 in sRGB.
        const VipsInterpretation it = model(in);
        if (it == VIPS_INTERPRETATION_RGB16 || it == VIPS_INTERPRETATION_GREY16)
          return vips_colourspace(in, out, mono ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, nullptr);
        return vips_cast_uchar(in, out, nullptr);
      }))
    return false;
  if (vips_image_get_bands(image.get()) > 4 &&
      !step(image, [](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); }))
    return false;
  const int w = vips_image_get_width(image.get()), h = vips_image_get_height(image.get());
  const int bands = vips_image_get_bands(image.get());
  const QByteArray profile = profileOf(image.get());
  size_t size = 0;
  std::unique_ptr<uchar, decltype(&g_free)> pixels(static_cast<uchar*>(vips_image_write_to_memory(image.get(), &size)),
                                                   &g_free);
  if (!pixels || size != size_t(w) * size_t(h) * size_t(bands)) return false;

  heif_image* raw = nullptr;
  const heif_chroma chroma = mono         ? heif_chroma_monochrome
                             : bands == 4 ? heif_chroma_interleaved_RGBA
                                          : heif_chroma_interleaved_RGB;
  if (heif_image_create(w, h, mono ? heif_colorspace_monochrome : heif_colorspace_RGB, chroma, &raw).code !=
      heif_error_Ok)
    return false;
  std::unique_ptr<heif_image, decltype(&heif_image_release)> img(raw, &heif_image_release);
  const heif_channel channel = mono ? heif_channel_Y : heif_channel_interleaved;
  if (heif_image_add_plane(img.get(), channel, w, h, 8).code != heif_error_Ok) return false;
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(img.get(), channel, &stride);
  if (!plane) return false;
  for (int y = 0; y < h; ++y)
    memcpy(plane + size_t(y) * size_t(stride), pixels.get() + size_t(y) * size_t(w) * size_t(bands),
           size_t(w) * size_t(bands));
  pixels.reset();
  if (!profile.isEmpty())
    heif_image_set_raw_color_profile(img.get(), "prof", profile.constData(), size_t(profile.size()));

  std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), &heif_context_free);
  heif_encoder* enc = nullptr;
  if (heif_context_get_encoder_for_format(ctx.get(), av1 ? heif_compression_AV1 : heif_compression_HEVC, &enc).code !=
      heif_error_Ok)
    return false;
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(enc, &heif_encoder_release);
  heif_encoder_set_lossy_quality(encoder.get(), qualityPercent(quality));
  heif_image_handle* handle = nullptr;
  if (heif_context_encode_image(ctx.get(), img.get(), encoder.get(), nullptr, &handle).code != heif_error_Ok)
    return false;
  heif_image_handle_release(handle);
  return heif_context_write_to_file(ctx.get(), Fs::encodeName(path).constData()).code == heif_error_Ok;
}

// The picture redrawn as 8-bit RGB, transparency flattened onto white when asked.
Picture rgb(const Picture& picture, bool white) {
  Picture out = Picture::of([picture, white]() -> VipsImage* {
    Img image(picture.open());
    if (!image) return nullptr;
    const VipsInterpretation it = model(image.get());
    if (!isRgb(it)) {
      const bool cmyk = it == VIPS_INTERPRETATION_CMYK;
      const bool profiled = vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0;
      bool done = false;
      if (cmyk || profiled) {
        // The embedded profile (for CMYK a stock one when it has none) says what the numbers mean.
        VipsImage* t = nullptr;
        if (vips_icc_transform(image.get(), &t, "srgb", "embedded", TRUE, "input_profile", cmyk ? "cmyk" : "srgb",
                               nullptr) == 0) {
          image.reset(t);
          done = true;
        } else {
          vips_error_clear();
        }
      }
      if (!done) {
        if (!step(image, [](VipsImage* in, VipsImage** o) {
              return vips_colourspace(in, o, VIPS_INTERPRETATION_sRGB, nullptr);
            }))
          return nullptr;
        // A grey or CMYK profile would no longer describe the pixels.
        if (!step(image, [](VipsImage* in, VipsImage** o) { return vips_copy(in, o, nullptr); })) return nullptr;
        vips_image_remove(image.get(), VIPS_META_ICC_NAME);
      }
    }
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR && !step(image, [](VipsImage* in, VipsImage** o) {
          return vips_colourspace(in, o, VIPS_INTERPRETATION_sRGB, nullptr);
        }))
      return nullptr;
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR &&
        !step(image, [](VipsImage* in, VipsImage** o) { return vips_cast_uchar(in, o, nullptr); }))
      return nullptr;
    if (vips_image_get_bands(image.get()) > 4 &&
        !step(image, [](VipsImage* in, VipsImage** o) { return vips_extract_band(in, o, 0, "n", 4, nullptr); }))
      return nullptr;
    if (white && vips_image_hasalpha(image.get()) && !step(image, [](VipsImage* in, VipsImage** o) {
          double bg[3] = {255, 255, 255};
          VipsArrayDouble* background = vips_array_double_new(bg, 3);
          const int rc = vips_flatten(in, o, "background", background, nullptr);
          vips_area_unref(VIPS_AREA(background));
          return rc;
        }))
      return nullptr;
    return image.release();
  });
  if (out.null()) failMaking(picture);
  return out;
}

// Whether a failed encoding was the picture's fault: the pipeline is run again on its own.
bool readable(const Picture& picture) {
  Img image(picture.open());
  double average = 0;
  const bool ok = image && vips_avg(image.get(), &average, nullptr) == 0;
  vips_error_clear();
  return ok;
}

}  // namespace

// ---- pictures ------------------------------------------------------------------------------

VipsImage* Picture::open() const {
  if (!make_) {
    vips_error("convert", "no picture");
    return nullptr;
  }
  Vips::start();
  return (*make_)();
}

Picture Picture::of(std::function<VipsImage*()> make) {
  Vips::start();
  Picture picture;
  picture.make_ = std::make_shared<const std::function<VipsImage*()>>(std::move(make));
  Img image(picture.open());
  if (!image) return {};
  picture.width_ = vips_image_get_width(image.get());
  picture.height_ = vips_image_get_height(image.get());
  return picture;
}

Picture Picture::of(const QImage& source) {
  Vips::start();
  if (source.isNull()) return {};
  const bool grey = source.format() == QImage::Format_Grayscale8 || source.format() == QImage::Format_Grayscale16;
  const QImage image = source.convertToFormat(grey                       ? QImage::Format_Grayscale8
                                              : source.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                         : QImage::Format_RGB888);
  const int w = image.width(), h = image.height();
  const int bands = grey ? 1 : source.hasAlphaChannel() ? 4 : 3;
  QByteArray pixels;
  pixels.resize(qsizetype(w) * h * bands);
  for (int y = 0; y < h; ++y)
    memcpy(pixels.data() + qsizetype(y) * w * bands, image.constScanLine(y), size_t(w) * bands);
  VipsImage* made =
      vips_image_new_from_memory_copy(pixels.constData(), size_t(pixels.size()), w, h, bands, VIPS_FORMAT_UCHAR);
  if (!made) return {};
  Img memory(made);
  if (!step(memory, [](VipsImage* in, VipsImage** out) { return vips_copy(in, out, nullptr); })) return {};
  memory->Type = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  const QByteArray profile = source.colorSpace().isValid() ? source.colorSpace().iccProfile() : QByteArray();
  if (!profile.isEmpty())
    vips_image_set_blob_copy(memory.get(), VIPS_META_ICC_NAME, profile.constData(), size_t(profile.size()));
  std::shared_ptr<VipsImage> held(memory.release(), [](VipsImage* i) { g_object_unref(i); });
  return of([held]() -> VipsImage* {
    g_object_ref(held.get());
    return held.get();
  });
}

Picture Picture::of(std::shared_ptr<const FileRecipe> file) {
  Picture picture = of([file]() { return file->upright(); });
  if (!picture.null()) picture.file_ = std::move(file);
  return picture;
}

namespace {

Picture fromFile(const QString& path, const QString& ext) {
  Vips::start();
  auto recipe = std::make_shared<FileRecipe>();
  recipe->path = path;
  recipe->ext = ext;
  Img header;
  if (ext == "psd" || ext == "psb") {
    // vips reads Photoshop files only through ImageMagick, which has no streaming source.
    recipe->magick = true;
    header = recipe->loadMagick();
  } else {
    Src src = recipe->source();
    if (!src) fail(cannotRead);
    if (!Vips::loaderFor(src.get(), ext)) fail(cannotRead);
    header.reset(vips_image_new_from_source(src.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                            VIPS_FAIL_ON_ERROR, nullptr));
  }
  if (!header) fail(cannotRead);
  const qint64 w = vips_image_get_width(header.get()), h = vips_image_get_height(header.get());
  if (w < 1 || h < 1) fail(cannotRead);
  // Checked from the header alone, before a single pixel is decoded.
  if (w * h > Pictures::maxPixels) fail(tooLarge);
  recipe->orientation = vips_image_get_orientation(header.get());
  header.reset();
  Picture picture = Picture::of(std::shared_ptr<const FileRecipe>(std::move(recipe)));
  if (picture.null()) fail(cannotRead);
  return picture;
}

const std::set<QString>& rawEnds() {
  static const std::set<QString> ends{"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2",
                                      "raf", "orf", "rw2", "pef", "raw", "3fr", "erf", "mrw", "x3f"};
  return ends;
}

}  // namespace

Picture full(const QString& path, const QString& e) {
  Vips::start();
  if (e == "pdf" || e == "ai") {
    Draw::Pdf doc = Draw::openPdf(path);
    if (!doc) fail(cannotRead);
    Draw::Page page = Draw::pdfPage(doc.get(), 0);
    if (!page) fail(cannotRead);
    const auto image = Draw::page(page.get(), 3000, e == "pdf");
    if (!image) fail(cannotRead);
    Picture picture = Picture::of(*image);
    if (picture.null()) fail(cannotRead);
    return picture;
  }
  if (e == "svg") {
    const auto vector = Draw::Vector::load(path);
    if (!vector) fail(cannotRead);
    const auto image = Draw::nsImage(*vector, 3000);
    if (!image) fail(cannotRead);
    Picture picture = Picture::of(*image);
    if (picture.null()) fail(cannotRead);
    return picture;
  }
  if (rawEnds().count(e)) return rawPicture(path);
  return fromFile(path, e);
}

Picture prepared(const Picture& picture, Format format, std::optional<int> maxW, std::optional<int> maxH) {
  if (picture.null()) fail(cannotRead);
  Picture sized = picture;
  if (resizable().count(format)) {
    const auto [w, h] = fitted(picture.width(), picture.height(), maxW, maxH);
    if (w != picture.width() || h != picture.height()) {
      if (const auto& file = picture.file()) {
        sized = Picture::of([file, w, h]() { return file->reduced(w, h); });
      } else {
        sized = Picture::of([picture, w, h]() -> VipsImage* {
          Img image(picture.open());
          if (!image) return nullptr;
          VipsImage* out = nullptr;
          if (vips_thumbnail_image(image.get(), &out, w, "height", h, "size", VIPS_SIZE_FORCE, nullptr) != 0)
            return nullptr;
          return out;
        });
      }
      if (sized.null()) failMaking(picture);
      if (sized.width() != w || sized.height() != h) fail(notSmaller);
    }
  }
  Img head(sized.open());
  if (!head) fail(cannotRead);
  const VipsInterpretation it = model(head.get());
  const bool alpha = vips_image_hasalpha(head.get());
  head.reset();
  switch (format) {
    case Format::tiff:
      return sized;
    case Format::jpeg:
      return alpha ? rgb(sized, true) : sized;
    case Format::png:
    case Format::avif:
      return isRgb(it) || isMono(it) ? sized : rgb(sized, false);
    case Format::heic:
      // The HEVC encoder has no grey mode: it would store grey as colour with a grey profile
      // that no longer fits, so grey pictures become RGB here.
      return isRgb(it) ? sized : rgb(sized, false);
    case Format::webp:
      return isRgb(it) ? sized : rgb(sized, false);
  }
  return sized;
}

void write(const Picture& picture, const QString& type, const QString& path, double quality) {
  static const std::set<QString> types{"public.jpeg", "public.png", "public.tiff", "public.heic", "public.avif"};
  if (!types.count(type)) fail(cannotWriteType);
  Img image(picture.open());
  if (!image) fail(cannotRead);
  if (!clean(image)) fail(notWritten);
  bool ok = false;
  if (type == "public.jpeg")
    ok = saveJpeg(image.get(), path, quality);
  else if (type == "public.png")
    ok = saveTarget(image.get(), path, false);
  else if (type == "public.tiff")
    ok = saveTarget(image.get(), path, true);
  else
    ok = saveHeif(image.get(), path, quality, type == "public.avif");
  image.reset();
  if (!ok) {
    vips_error_clear();
    QFile::remove(path);  // a half-written picture is worse than none
    fail(readable(picture) ? notWritten : cannotRead);
  }
}

void write(const QImage& image, const QString& type, const QString& path, double quality) {
  static const std::set<QString> types{"public.jpeg", "public.png", "public.tiff", "public.heic", "public.avif"};
  if (!types.count(type)) fail(cannotWriteType);
  const Picture picture = Picture::of(image);
  if (picture.null()) fail(notWritten);
  write(picture, type, path, quality);
}

Picture opaque(const Picture& picture) { return rgb(picture, false); }

}  // namespace Convert
