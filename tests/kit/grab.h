#pragma once
// Grabs for looking at: written to $KIT_GRABS when it is set, never otherwise.
#include <QDir>
#include <QImage>
#include <QWidget>

inline QImage grabbed(QWidget& w, const QString& name) {
  const QImage img = w.grab().toImage();
  const QString dir = qEnvironmentVariable("KIT_GRABS");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    img.save(dir + "/" + name + ".png");
  }
  return img;
}

// The colour at a point given in device-independent pixels.
inline QColor at(const QImage& img, double x, double y) {
  const double r = img.devicePixelRatio();
  return img.pixelColor(int(x * r), int(y * r));
}

// Rows (in device-independent pixels) that hold any pixel far from the ground colour.
// Columns from..to and rows rowFrom..rowTo are in image pixels; -1 means to the edge.
inline std::pair<double, double> inkRows(const QImage& img, const QColor& ground, int from = 0, int to = -1,
                                         int rowFrom = 0, int rowTo = -1) {
  const int w = img.width(), h = img.height();
  if (to < 0) to = w;
  if (rowTo < 0) rowTo = h;
  int top = h, bottom = -1;
  for (int y = rowFrom; y < rowTo; ++y)
    for (int x = from; x < to; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) >
          120) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  const double r = img.devicePixelRatio();
  return {top / r, (bottom + 1) / r};
}
