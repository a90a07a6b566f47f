#pragma once
// Raster helpers shared by the thumbnail renderer and picture conversion: one sRGB colour space,
// one canvas format (8-bit RGBA, premultiplied, QImage::Format_RGBA8888_Premultiplied), PDF
// pages and vector pictures drawn at a longest side, odd colour models redrawn in sRGB, and the
// light-or-dark backdrop rule for transparent pictures. Nothing here throws; failure is no image.
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
typedef struct _PopplerPage PopplerPage;
typedef struct _PopplerDocument PopplerDocument;

namespace Draw {

// Backdrop behind a thumbnail with transparent parts.
enum class Ground { light, dark };

// The one shared sRGB colour space.
const QColorSpace& srgb();

// A transparent canvas of at least 1 x 1 pixels in the canvas format, tagged with the colour
// space; nothing when the memory cannot be had.
std::optional<QImage> canvas(int width, int height, const QColorSpace& space = srgb());
// Sets the high-quality interpolation every canvas drawing uses.
void smooth(QPainter& painter);

// A PDF document opened from a regular file only (never a FIFO or an online-only file while
// downloads are off for the thread); nothing when it does not open.
struct PdfDeleter {
  void operator()(PopplerDocument* doc) const;
};
using Pdf = std::unique_ptr<PopplerDocument, PdfDeleter>;
Pdf openPdf(const QString& path);
// Page `index` (0-based) of a document, owned by the caller (g_object_unref); null when absent.
struct PageDeleter {
  void operator()(PopplerPage* page) const;
};
using Page = std::unique_ptr<PopplerPage, PageDeleter>;
Page pdfPage(PopplerDocument* doc, int index);
int pdfPages(PopplerDocument* doc);

// Size of a page as shown: the crop box, turned by the page's rotation.
QSizeF pageSize(PopplerPage* page);
// The page drawn upright with its longer side `longest` pixels, on white paper or on
// transparency.
std::optional<QImage> page(PopplerPage* page, double longest, bool paper);

// A vector picture (SVG) held in memory, with its size in points.
struct Vector {
  QByteArray data;
  QSizeF size;
  // Reads and measures the file; nothing when it cannot be read or parsed.
  static std::optional<Vector> load(const QString& path);
};
// The vector picture rasterised with its longer side `longest` pixels.
std::optional<QImage> nsImage(const Vector& image, double longest);

// The image itself when it is RGB or grey; otherwise a copy redrawn in sRGB.
QImage screen(const QImage& image);

// Backdrop for a picture with transparent parts; nothing for one that counts as opaque.
std::optional<Ground> ground(const QImage& image);

}  // namespace Draw
