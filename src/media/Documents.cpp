// PDF pages through poppler and cairo, vector pictures through libvips: the library half of
// Draw, inside the media module.
// glib-based headers come before Qt's, whose "signals" keyword they would trip over.
#include <cairo.h>
#include <poppler.h>
#include <unistd.h>
#include <vips/vips.h>

#include "thumbs/Draw.h"

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/Fs.h"
#include "media/Vips.h"

namespace Draw {

void PdfDeleter::operator()(PopplerDocument* doc) const {
  if (doc) g_object_unref(doc);
}
void PageDeleter::operator()(PopplerPage* page) const {
  if (page) g_object_unref(page);
}

Pdf openPdf(const QString& path) {
  const int fd = Fs::openForReading(path);
  if (fd < 0) return {};
  GError* error = nullptr;
  // poppler owns the descriptor from here on, also when it fails.
  PopplerDocument* doc = poppler_document_new_from_fd(fd, nullptr, &error);
  if (error) g_error_free(error);
  return Pdf(doc);
}

Page pdfPage(PopplerDocument* doc, int index) {
  if (!doc || index < 0 || index >= poppler_document_get_n_pages(doc)) return {};
  return Page(poppler_document_get_page(doc, index));
}

int pdfPages(PopplerDocument* doc) { return doc ? poppler_document_get_n_pages(doc) : 0; }

QSizeF pageSize(PopplerPage* page) {
  if (!page) return {};
  // poppler answers with the crop box, already turned by the page's rotation.
  double w = 0, h = 0;
  poppler_page_get_size(page, &w, &h);
  return {w, h};
}

std::optional<QImage> page(PopplerPage* page, double longest, bool paper) {
  const QSizeF shown = pageSize(page);
  const double w = shown.width(), h = shown.height();
  if (!(w > 0) || !(h > 0) || !(longest > 0)) return std::nullopt;
  const double s = longest / std::max(w, h);
  const int W = std::clamp(int(std::ceil(w * s)), 1, std::max(1, int(std::ceil(longest))));
  const int H = std::clamp(int(std::ceil(h * s)), 1, std::max(1, int(std::ceil(longest))));

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  if (paper) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_scale(cr, W / w, H / h);
  // poppler turns the page by its own rotation and clips to the crop box.
  poppler_page_render(page, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  std::optional<QImage> out;
  if (auto c = canvas(W, H)) {
    // Cairo's ARGB32 is QImage's ARGB32_Premultiplied in native byte order.
    QImage drawn(cairo_image_surface_get_data(surface), W, H, cairo_image_surface_get_stride(surface),
                 QImage::Format_ARGB32_Premultiplied);
    *c = drawn.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    c->setColorSpace(srgb());
    if (!c->isNull()) out = std::move(c);
  }
  cairo_surface_destroy(surface);
  return out;
}

std::optional<Vector> Vector::load(const QString& path) {
  const int fd = Fs::openForReading(path);
  if (fd < 0) return std::nullopt;
  // A vector picture larger than this is not drawn.
  constexpr qsizetype cap = qsizetype(64) << 20;
  QByteArray data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || data.size() + n > cap) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, n);
  }
  ::close(fd);
  Vips::start();
  VipsImage* header = nullptr;
  if (vips_svgload_buffer(data.data(), size_t(data.size()), &header, nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  // At 72 dpi one pixel is one point.
  Vector v{data, QSizeF(vips_image_get_width(header), vips_image_get_height(header))};
  g_object_unref(header);
  return v;
}

std::optional<QImage> nsImage(const Vector& image, double longest) {
  const double w = image.size.width(), h = image.size.height();
  if (!(w > 0) || !(h > 0) || !(longest > 0)) return std::nullopt;
  const double s = longest / std::max(w, h);
  const int W = std::max(1, int(std::ceil(w * s))), H = std::max(1, int(std::ceil(h * s)));
  Vips::start();
  VipsImage* drawn = nullptr;
  QByteArray data = image.data;  // vips reads from the buffer while the image lives
  if (vips_svgload_buffer(data.data(), size_t(data.size()), &drawn, "scale", s, nullptr) != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  QImage raster = Vips::toImage(drawn);
  g_object_unref(drawn);
  if (raster.isNull()) return std::nullopt;
  auto c = canvas(W, H);
  if (!c) return std::nullopt;
  if (raster.size() == c->size() && raster.format() == QImage::Format_RGBA8888_Premultiplied) {
    raster.setColorSpace(srgb());
    return raster;
  }
  QPainter p(&*c);
  smooth(p);
  p.drawImage(QRectF(0, 0, w * s, h * s), raster);
  p.end();
  return c;
}

}  // namespace Draw
