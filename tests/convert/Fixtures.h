#pragma once
// Small pictures made with libvips for the conversion tests, and what a written file holds.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

#include <optional>

#include "common/Print.h"
#include "files/Item.h"

namespace Fixture {

struct Shape {
  int width = 64;
  int height = 48;
  bool alpha = false;  // left half transparent
  bool grey = false;
  bool noise = false;   // pixels that compress differently at each quality
  bool p3 = false;      // pixels in Display P3 with its profile embedded
  bool camera = false;  // EXIF with camera make and GPS position, XMP and IPTC
  int orientation = 1;
  std::optional<double> dpi;

  static Shape of(int w, int h) {
    Shape s;
    s.width = w, s.height = h;
    return s;
  }
  Shape& withAlpha() { return alpha = true, *this; }
  Shape& inGrey() { return grey = true, *this; }
  Shape& noisy() { return noise = true, *this; }
  Shape& inP3() { return p3 = true, *this; }
  Shape& fromCamera() { return camera = true, *this; }
  Shape& turned(int o) { return orientation = o, *this; }
  Shape& at(double d) { return dpi = d, *this; }
};

// Writes the picture; the saver follows the extension of path.
void picture(const QString& path, const Shape& shape);
// A PDF of one page per (width, height) in points, each with the text "Page <n>".
void pdf(const QString& path, const std::vector<std::pair<double, double>>& pages);
Item item(const QString& path);

// The stock P3 profile vips embeds, for comparing with what a file carries.
QByteArray p3Profile();

struct Facts {
  int width = 0;
  int height = 0;
  int bands = 0;
  QString loader;       // vips loader nickname, e.g. "jpegload"
  QString compression;  // heif-compression for HEIF files
  bool exif = false;
  bool xmp = false;
  bool iptc = false;
  int orientation = 1;
  QByteArray icc;
  QString interpretation;
};
Facts read(const QString& path);
// Pixel (R, G, B, A) at x, y of the file, alpha 255 when it has none.
std::vector<double> pixel(const QString& path, int x, int y);

// Whether a HEIF file's primary image decodes as monochrome (vips always decodes HEIF to RGB).
bool heifMono(const QString& path);

// Entries in the temporary folder whose names start with "redave-rodaza-".
int scratchFolders();

}  // namespace Fixture
