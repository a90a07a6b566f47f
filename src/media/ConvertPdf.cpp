// One PDF from several items: document pages are drawn through poppler onto cairo's PDF surface
// and stay vector pages; every other picture becomes one page sized from its resolution.
// glib before Qt: its headers use names that Qt defines as keywords.
#include <vips/vips.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <poppler.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "actions/Convert.h"
#include "platform/Fs.h"
#include "actions/FileActions.h"
#include "media/Library.h"
#include "platform/Words.h"
#include "thumbs/Draw.h"
#include "media/Vips.h"

namespace Convert {

namespace {

const QString cannotRead = Words::local(QStringLiteral("macOS cannot read this picture."));
const QString notMade = QStringLiteral("The PDF could not be made.");

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
struct ImageDeleter {
  void operator()(VipsImage* i) const { g_object_unref(i); }
};

// The JPEG stream without the segments that carry camera, place and author data (EXIF and XMP
// in APP1, IPTC in APP13, comments), when it is a plain baseline or progressive JPEG of the
// given size with one or three components; empty otherwise.
QByteArray cleanJpeg(const QByteArray& data, int width, int height) {
  const auto* b = reinterpret_cast<const uchar*>(data.constData());
  const qsizetype n = data.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return {};
  QByteArray out("\xFF\xD8", 2);
  qsizetype at = 2;
  bool sized = false;
  while (at + 4 <= n) {
    if (b[at] != 0xFF) return {};
    const uchar marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const int length = (b[at + 2] << 8) | b[at + 3];
    if (length < 2 || at + 2 + length > n) return {};
    if (marker == 0xDA) {  // start of scan: the rest is image data
      if (!sized) return {};
      out.append(data.mid(at));
      return out;
    }
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      if (length < 8) return {};
      const int h = (b[at + 5] << 8) | b[at + 6], w = (b[at + 7] << 8) | b[at + 8];
      const int components = b[at + 9];
      if (w != width || h != height || (components != 1 && components != 3)) return {};
      sized = true;
    } else if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
      return {};  // lossless, hierarchical or arithmetic coding: leave it to the pixels
    }
    if (marker != 0xE1 && marker != 0xED && marker != 0xFE) out.append(data.mid(at, 2 + length));
    at += 2 + length;
  }
  return {};
}

QByteArray readRegular(const QString& path) {
  const int fd = ::open(Fs::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  QByteArray data;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    QFile file;
    if (file.open(fd, QIODevice::ReadOnly, QFile::DontCloseHandle)) data = file.readAll();
  }
  ::close(fd);
  return data;
}

void pictureSurface(cairo_t* cr, const QString& path, const QString& ext) {
  const Picture picture = full(path, ext);
  std::unique_ptr<VipsImage, ImageDeleter> image(picture.open());
  if (!image) throw FileActions::Problem(cannotRead);
  // The horizontal resolution of the file; vips reads an absent one as 1 pixel per mm, which
  // the 36 dpi floor turns into 72 like any other implausible value.
  double dpi = picture.file() ? vips_image_get_xres(image.get()) * 25.4 : 0;
  if (!(dpi >= 36)) dpi = 72;
  const double pw = picture.width() * 72.0 / dpi, ph = picture.height() * 72.0 / dpi;

  QImage pixels = Vips::toImage(image.get());
  image.reset();
  if (pixels.isNull()) throw FileActions::Problem(cannotRead);
  const bool alpha = pixels.hasAlphaChannel();
  pixels = pixels.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  const int w = pixels.width(), h = pixels.height();
  Surface surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw FileActions::Problem(QStringLiteral("The picture is too large to convert."));
  cairo_surface_flush(surface.get());
  uchar* dst = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < h; ++y) memcpy(dst + qsizetype(y) * stride, pixels.constScanLine(y), size_t(w) * 4);
  pixels = QImage();
  cairo_surface_mark_dirty(surface.get());

  // A JPEG that needs no turning goes into the document as it is, without its metadata.
  if (picture.file()) {
    std::unique_ptr<VipsImage, ImageDeleter> head(picture.open());
    if ((ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") && head &&
        vips_image_get_orientation(head.get()) <= 1 && vips_image_get_typeof(head.get(), "jpeg-chroma-subsample")) {
      const QByteArray jpeg = cleanJpeg(readRegular(path), w, h);
      if (!jpeg.isEmpty()) {
        auto* copy = static_cast<uchar*>(g_memdup2(jpeg.constData(), size_t(jpeg.size())));
        cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, copy, (unsigned long)jpeg.size(), g_free,
                                    copy);
      }
    }
  }
  vips_error_clear();

  cairo_pdf_surface_set_size(cairo_get_target(cr), pw, ph);
  cairo_save(cr);
  cairo_scale(cr, pw / w, ph / h);
  cairo_set_source_surface(cr, surface.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_show_page(cr);
}

// All pages of a PDF or Illustrator document; false when it does not open or has no pages.
bool documentPages(cairo_t* cr, const QString& path) {
  Draw::Pdf doc = Draw::openPdf(path);
  if (!doc) return false;
  const int count = Draw::pdfPages(doc.get());
  if (count < 1) return false;
  for (int i = 0; i < count; ++i) {
    Draw::Page page = Draw::pdfPage(doc.get(), i);
    if (!page) continue;
    const QSizeF size = Draw::pageSize(page.get());
    cairo_pdf_surface_set_size(cairo_get_target(cr), size.width(), size.height());
    cairo_save(cr);
    // poppler turns the page by its own rotation, clips to the crop box and draws vectors.
    poppler_page_render_for_printing(page.get(), cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  return true;
}

}  // namespace

void drawPdf(const std::vector<std::pair<QString, QString>>& files, const QString& out) {
  Vips::start();
  Surface surface(cairo_pdf_surface_create(Fs::encodeName(out).constData(), 612, 792));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw FileActions::Problem(notMade);
  Context cr(cairo_create(surface.get()));
  for (const auto& [path, e] : files) {
    if ((e == "pdf" || e == "ai") && documentPages(cr.get(), path)) continue;
    pictureSurface(cr.get(), path, e);
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw FileActions::Problem(notMade);
}

}  // namespace Convert
