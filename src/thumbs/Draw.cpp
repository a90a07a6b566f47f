/*
 * Makes transparent canvases, redraws indexed and mask pictures onto one, and picks the backdrop
 * for a picture with transparent parts. screen and ground both paint onto a canvas first, and
 * ground then reads its pixels directly, relying on its RGBA byte order and premultiplied colours.
 */
#include "thumbs/Draw.h"

#include <QPainter>

#include <algorithm>

namespace Draw {

const QColorSpace& srgb() {
  static const QColorSpace space = [] {
    QColorSpace s(QColorSpace::SRgb);
    if (!s.isValid()) qFatal("The sRGB colour space could not be made.");
    return s;
  }();
  return space;
}

std::optional<QImage> canvas(int width, int height, const QColorSpace& space) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::transparent);
  image.setColorSpace(space.isValid() ? space : srgb());
  return image;
}

void smooth(QPainter& painter) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::Antialiasing, true);
}

QImage screen(const QImage& image) {
  if (image.isNull()) return image;
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
    case QImage::Format_Invalid:
      break;  // indexed and mask pictures are redrawn
    default:
      return image;  // RGB and grey
  }
  auto c = canvas(image.width(), image.height());
  if (!c) return image;
  QPainter p(&*c);
  p.drawImage(0, 0, image);
  // Ended by hand, so that the painter is no longer active on the canvas when it is copied out.
  p.end();
  return *c;
}

std::optional<Ground> ground(const QImage& image) {
  if (image.isNull() || !image.hasAlphaChannel()) return std::nullopt;
  auto c = canvas(48, 48);
  if (!c) return std::nullopt;
  {
    QPainter p(&*c);
    smooth(p);
    p.drawImage(QRect(0, 0, 48, 48), image);
  }
  int transparent = 0;
  double dark = 0, light = 0;
  for (int y = 0; y < 48; ++y) {
    const uchar* row = c->constScanLine(y);
    for (int x = 0; x < 48; ++x) {
      const uchar* px = row + x * 4;
      const double a = px[3] / 255.0;
      if (a < 0.95) ++transparent;
      if (a > 0.05) {
        // Dividing by the alpha undoes the premultiplication: half-transparent white is stored as
        // about 128, yet its L comes out near 1.
        const double L = (0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2]) / 255.0 / a;
        if (L < 0.35)
          dark += a;
        else if (L > 0.75)
          light += a;
      }
    }
  }
  // Fewer than 23 of the 2304 samples, just under 1%, still count as opaque.
  if (transparent < 23) return std::nullopt;
  // Light 301 against dark 100 gives a dark ground, 300 against 100 a light one.
  return light > 3 * dark ? Ground::dark : Ground::light;
}

}  // namespace Draw
