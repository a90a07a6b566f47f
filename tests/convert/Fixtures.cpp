/*
 * Writes sample images with libvips and PDF pages with cairo, then reopens files to report their
 * size, metadata, profile and pixels. A picture is built in memory as a chain of libvips
 * operations, each replacing the last, and the path's extension picks the saver at the end.
 * Functions that use libvips call Vips::start() before their first operation, while the PDF writer
 * and the HEIF check use cairo and libheif directly. Failures become test failures in the writers,
 * but some readers signal them only by an empty or false result.
 */
#include <vips/vips.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <libheif/heif.h>

#include "Fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/Vips.h"

namespace Fixture {

namespace {

// Gives up one GObject reference. libvips keeps its own references to an operation's inputs, so an
// Img may be reset while later images still depend on the old one.
struct Unref {
  void operator()(VipsImage* i) const {
    if (i) g_object_unref(i);
  }
};
using Img = std::unique_ptr<VipsImage, Unref>;

// The call must write to out_ and reads the old img, which is replaced only after success. FAIL()
// returns from the enclosing function, so this works only in a void function with a local named
// img.
#define STEP(call)                                  \
  do {                                              \
    VipsImage* out_ = nullptr;                      \
    if ((call) != 0) FAIL() << vips_error_buffer(); \
    img.reset(out_);                                \
  } while (0)

// A little-endian EXIF block: IFD0 with Make "Canon" and a GPS IFD with latitude 52° 31' N.
std::vector<unsigned char> exif() {
  // These six bytes precede the TIFF data; the offsets below count from the "II" after them.
  std::vector<unsigned char> b = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](unsigned v) { b.push_back(v & 255), b.push_back(v >> 8); };
  auto u32 = [&](unsigned v) {
    for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 255);
  };
  b.insert(b.end(), {'I', 'I'});
  u16(42), u32(8);
  // With two 12-byte entries, IFD0 ends at 8 + 2 + 24 + 4 = 38. The six-byte make string goes
  // there, which puts the GPS IFD at 44.
  const unsigned after = 8 + 2 + 2 * 12 + 4, gps = after + 6;
  u16(2);
  // Each entry is tag, type, count, then a four-byte field. Six bytes of text don't fit in that
  // field, so it holds the offset 38 instead.
  u16(0x010f), u16(2), u32(6), u32(after);
  u16(0x8825), u16(4), u32(1), u32(gps);
  u32(0);
  b.insert(b.end(), {'C', 'a', 'n', 'o', 'n', 0});
  u16(2);
  // "N" and its terminator fit in the field itself, padded to four bytes.
  u16(1), u16(2), u32(2), b.insert(b.end(), {'N', 0, 0, 0});
  // Three rationals of eight bytes each start right after this IFD, at 44 + 2 + 24 + 4 = 74.
  u16(2), u16(5), u32(3), u32(gps + 2 + 2 * 12 + 4);
  u32(0);
  u32(52), u32(1), u32(31), u32(1), u32(0), u32(1);
  return b;
}

// Order matters: colour conversions run before alpha is joined, and metadata is set last, on the
// final image. A failed assertion leaves only this function, so the calling test carries on.
void make(const QString& path, const Shape& s) {
  Vips::start();
  Img img;
  {
    VipsImage* out_ = nullptr;
    if (s.noise) {
      ASSERT_EQ(vips_gaussnoise(&out_, s.width, s.height, "mean", 128.0, "sigma", 40.0, nullptr), 0);
    } else {
      ASSERT_EQ(vips_xyz(&out_, s.width, s.height, nullptr), 0);
    }
    img.reset(out_);
  }
  if (!s.noise) {  // a smooth gradient: x in red, y in green
    STEP(vips_extract_band(img.get(), &out_, 0, "n", 1, nullptr));
    // x takes over the reference, leaving img empty until the joined bands are put into it.
    Img x(img.release());
    VipsImage* y0 = nullptr;
    ASSERT_EQ(vips_xyz(&y0, s.width, s.height, nullptr), 0);
    Img yy(y0);
    VipsImage* y1 = nullptr;
    ASSERT_EQ(vips_extract_band(yy.get(), &y1, 1, nullptr), 0);
    yy.reset(y1);
    VipsImage* joined = nullptr;
    VipsImage* bands[3] = {x.get(), yy.get(), x.get()};
    ASSERT_EQ(vips_bandjoin(bands, &joined, 3, nullptr), 0);
    img.reset(joined);
    // Scales coordinates to bytes: at width 64, x = 32 gives 127.5 and the last column about 251.
    // Blue reuses x with factor 0, so it is 90 everywhere.
    double a[3] = {255.0 / s.width, 255.0 / s.height, 0}, b[3] = {0, 0, 90};
    STEP(vips_linear(img.get(), &out_, a, b, 3, "uchar", TRUE, nullptr));
  } else {
    // The cast clips noise beyond 0 to 255; the one band is then used three times, so the noise
    // has no colour.
    STEP(vips_cast_uchar(img.get(), &out_, nullptr));
    VipsImage* three[3] = {img.get(), img.get(), img.get()};
    VipsImage* joined = nullptr;
    ASSERT_EQ(vips_bandjoin(three, &joined, 3, nullptr), 0);
    img.reset(joined);
  }
  STEP(vips_copy(img.get(), &out_, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr));
  if (s.grey) STEP(vips_colourspace(img.get(), &out_, VIPS_INTERPRETATION_B_W, nullptr));
  // Converts the pixels and attaches the profile, taking sRGB as the source whatever the image
  // carries.
  if (s.p3) STEP(vips_icc_transform(img.get(), &out_, "p3", "input_profile", "srgb", "embedded", FALSE, nullptr));
  if (s.alpha) {
    VipsImage* xy = nullptr;
    ASSERT_EQ(vips_xyz(&xy, s.width, s.height, nullptr), 0);
    Img ramp(xy);
    VipsImage* xb = nullptr;
    ASSERT_EQ(vips_extract_band(ramp.get(), &xb, 0, nullptr), 0);
    ramp.reset(xb);
    VipsImage* mask = nullptr;  // 0 on the left half, 255 on the right
    // The comparison is strict: at width 64, column 32 is still 0 and column 33 is the first at
    // 255.
    ASSERT_EQ(vips_more_const1(ramp.get(), &mask, s.width / 2.0, nullptr), 0);
    Img m(mask);
    VipsImage* joined = nullptr;
    ASSERT_EQ(vips_bandjoin2(img.get(), m.get(), &joined, nullptr), 0);
    img.reset(joined);
  }
  // Header fields are changed below, and libvips images may be shared, so the edits go to a
  // private copy.
  STEP(vips_copy(img.get(), &out_, nullptr));
  if (s.dpi) {
    // libvips stores pixels per millimetre: 254 dpi becomes 10.
    img->Xres = *s.dpi / 25.4;
    img->Yres = *s.dpi / 25.4;
  }
  if (s.camera) {
    const auto e = exif();
    vips_image_set_blob_copy(img.get(), VIPS_META_EXIF_NAME, e.data(), e.size());
    const char* xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                      "xmlns:dc='http://purl.org/dc/elements/1.1/' dc:creator='Secret'/></rdf:RDF></x:xmpmeta>";
    vips_image_set_blob_copy(img.get(), VIPS_META_XMP_NAME, xmp, strlen(xmp));
    const unsigned char iptc[] = {0x1c, 2, 80, 0, 6, 'S', 'e', 'c', 'r', 'e', 't'};
    vips_image_set_blob_copy(img.get(), VIPS_META_IPTC_NAME, iptc, sizeof iptc);
  }
  if (s.orientation != 1) vips_image_set_int(img.get(), VIPS_META_ORIENTATION, s.orientation);
  const QByteArray file = QFile::encodeName(path);
  if (path.endsWith(".psd")) {
    // FALSE lifts the block on this saver, for the whole process and not just this call.
    vips_operation_block_set("VipsForeignSaveMagick", FALSE);  // the application never writes PSD
    ASSERT_EQ(vips_magicksave(img.get(), file.constData(), "format", "psd", nullptr), 0) << vips_error_buffer();
  } else {
    ASSERT_EQ(vips_image_write_to_file(img.get(), file.constData(), nullptr), 0) << vips_error_buffer();
  }
}

}  // namespace

void picture(const QString& path, const Shape& shape) { make(path, shape); }

// The initial 100 by 100 is only a placeholder, since each page sets its own size before anything
// is drawn on it.
void pdf(const QString& path, const std::vector<std::pair<double, double>>& pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(QFile::encodeName(path).constData(), 100, 100);
  cairo_t* cr = cairo_create(surface);
  int n = 0;
  for (const auto& [w, h] : pages) {
    cairo_pdf_surface_set_size(surface, w, h);
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.8);
    cairo_rectangle(cr, 10, 10, w / 2, h / 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    // y grows downwards, so the baseline sits 12 points above the bottom edge: 88 on a page 100
    // high.
    cairo_move_to(cr, 12, h - 12);
    const QByteArray text = QStringLiteral("Page %1").arg(++n).toUtf8();
    cairo_show_text(cr, text.constData());
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the file, so the status checked next covers those writes too.
  cairo_surface_finish(surface);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

// On failure the test is marked failed but continues with a default Item.
Item item(const QString& path) {
  auto made = Item::init(path);
  EXPECT_TRUE(made.has_value()) << path.toStdString();
  return made ? *made : Item{};
}

// Uses the same transform options as make(), so the bytes can be compared with a picture made in
// P3; the pixels themselves don't matter.
QByteArray p3Profile() {
  Vips::start();
  VipsImage* black = nullptr;
  vips_black(&black, 2, 2, "bands", 3, nullptr);
  Img img(black);
  VipsImage* t = nullptr;
  vips_icc_transform(img.get(), &t, "p3", "input_profile", "srgb", "embedded", FALSE, nullptr);
  img.reset(t);
  const void* data = nullptr;
  size_t size = 0;
  if (vips_image_get_blob(img.get(), VIPS_META_ICC_NAME, &data, &size) != 0) return {};
  // Copies the bytes, because the blob belongs to img and goes away with it.
  return QByteArray(static_cast<const char*>(data), qsizetype(size));
}

// A file that doesn't open adds a test failure and yields default Facts.
Facts read(const QString& path) {
  Vips::start();
  Facts f;
  Img img(vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr));
  if (!img) {
    ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << vips_error_buffer();
    vips_error_clear();
    return f;
  }
  f.width = vips_image_get_width(img.get());
  f.height = vips_image_get_height(img.get());
  f.bands = vips_image_get_bands(img.get());
  const char* s = nullptr;
  // Asking for the type first keeps an absent field from counting as a libvips error.
  if (vips_image_get_typeof(img.get(), "vips-loader") && vips_image_get_string(img.get(), "vips-loader", &s) == 0)
    f.loader = QString::fromUtf8(s);
  if (vips_image_get_typeof(img.get(), "heif-compression") &&
      vips_image_get_string(img.get(), "heif-compression", &s) == 0)
    f.compression = QString::fromUtf8(s);
  f.exif = vips_image_get_typeof(img.get(), VIPS_META_EXIF_NAME) != 0;
  f.xmp = vips_image_get_typeof(img.get(), VIPS_META_XMP_NAME) != 0;
  f.iptc = vips_image_get_typeof(img.get(), VIPS_META_IPTC_NAME) != 0;
  f.orientation = vips_image_get_orientation(img.get());
  const void* data = nullptr;
  size_t size = 0;
  if (vips_image_get_typeof(img.get(), VIPS_META_ICC_NAME) &&
      vips_image_get_blob(img.get(), VIPS_META_ICC_NAME, &data, &size) == 0)
    f.icc = QByteArray(static_cast<const char*>(data), qsizetype(size));
  f.interpretation =
      QString::fromUtf8(vips_enum_nick(VIPS_TYPE_INTERPRETATION, vips_image_guess_interpretation(img.get())));
  return f;
}

// Returns an empty vector when the file doesn't open or the point can't be read, so check the size
// before indexing.
std::vector<double> pixel(const QString& path, int x, int y) {
  Vips::start();
  Img img(vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr));
  if (!img) return {};
  double* values = nullptr;
  int n = 0;
  if (vips_getpoint(img.get(), &values, &n, x, y, nullptr) != 0) return {};
  std::vector<double> v(values, values + n);
  g_free(values);
  // Grey is spread over three channels, and the last step then adds alpha: {90} becomes {90, 90,
  // 90, 255}, while {90, 0} becomes {90, 90, 90, 0} and skips it.
  if (v.size() == 1) v = {v[0], v[0], v[0]};
  if (v.size() == 2) v = {v[0], v[0], v[0], v[1]};
  if (v.size() == 3) v.push_back(255);
  return v;
}

// False also covers a file that can't be read or decoded, so it doesn't by itself prove a colour
// image.
bool heifMono(const QString& path) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), &heif_context_free);
  if (heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code) return false;
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(ctx.get(), &handle).code) return false;
  heif_image* image = nullptr;
  // Undefined colourspace and chroma ask libheif for the image's own layout; requesting RGB would
  // hide a monochrome one.
  const bool ok = heif_decode_image(handle, &image, heif_colorspace_undefined, heif_chroma_undefined, nullptr).code ==
                  heif_error_Ok;
  const bool mono = ok && heif_image_get_colorspace(image) == heif_colorspace_monochrome;
  if (image) heif_image_release(image);
  heif_image_handle_release(handle);
  return mono;
}

// The temporary folder is shared with other processes, so a count means most when compared with
// one taken earlier.
int scratchFolders() {
  return int(QDir(QDir::tempPath())
                 .entryList({QStringLiteral("redave-rodaza-*")},
                            QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                 .size());
}

}  // namespace Fixture
