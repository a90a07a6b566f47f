// The conversion formats, the cwebp encoder's places and arguments, and the sizing rule: the
// parts of conversion that need no media library, shared by the app and the media module.
#include "actions/Convert.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace Convert {

const std::vector<Format>& all() {
  // Built on first use and shared afterwards. This order is also the order in which formats()
  // offers them.
  static const std::vector<Format> cases{Format::jpeg, Format::png,  Format::webp,
                                         Format::avif, Format::heic, Format::tiff};
  return cases;
}

// These texts are stored as a setting, so changing one makes format() return nothing for a value
// saved earlier.
QString raw(Format format) {
  switch (format) {
    case Format::jpeg:
      return QStringLiteral("JPEG");
    case Format::png:
      return QStringLiteral("PNG");
    case Format::webp:
      return QStringLiteral("WebP");
    case Format::avif:
      return QStringLiteral("AVIF");
    case Format::heic:
      return QStringLiteral("HEIC");
    case Format::tiff:
      return QStringLiteral("TIFF");
  }
  // Reached only by a value outside the enum, and ends the program; a new format needs a case
  // here, in type() and in ext().
  qFatal("unknown format");
}

// Searches through raw() rather than a second table, so the two cannot disagree. "JPEG" is found,
// "jpeg" is not.
std::optional<Format> format(const QString& text) {
  for (Format f : all())
    if (raw(f) == text) return f;
  return std::nullopt;
}

QString type(Format format) {
  switch (format) {
    case Format::jpeg:
      return QStringLiteral("public.jpeg");
    case Format::png:
      return QStringLiteral("public.png");
    case Format::webp:
      return QStringLiteral("org.webmproject.webp");
    case Format::avif:
      return QStringLiteral("public.avif");
    case Format::heic:
      return QStringLiteral("public.heic");
    case Format::tiff:
      return QStringLiteral("public.tiff");
  }
  qFatal("unknown format");
}

// Names both the scratch output and the delivered file. It is not simply raw() in lower case: JPEG
// gives "jpg" and TIFF gives "tif".
QString ext(Format format) {
  switch (format) {
    case Format::jpeg:
      return QStringLiteral("jpg");
    case Format::png:
      return QStringLiteral("png");
    case Format::webp:
      return QStringLiteral("webp");
    case Format::avif:
      return QStringLiteral("avif");
    case Format::heic:
      return QStringLiteral("heic");
    case Format::tiff:
      return QStringLiteral("tif");
  }
  qFatal("unknown format");
}

bool hasQuality(Format format) {
  return format == Format::jpeg || format == Format::webp || format == Format::avif || format == Format::heic;
}

const std::set<Format>& resizable() {
  static const std::set<Format> set{Format::jpeg, Format::png, Format::webp};
  return set;
}

// The list is returned by reference, so a change takes effect at the next cwebp() call. No lock
// protects it: change it only while no other thread is looking up an encoder.
std::vector<QString>& cwebpPaths() {
  static std::vector<QString> paths{QStringLiteral("/opt/homebrew/bin/cwebp"), QStringLiteral("/usr/local/bin/cwebp"),
                                    QStringLiteral("/usr/bin/cwebp")};
  return paths;
}

std::optional<QString> cwebp() {
  for (const QString& path : cwebpPaths()) {
    const QFileInfo info(path);
    // Both tests are needed, since a folder can carry the execute permission as well.
    if (info.isFile() && info.isExecutable()) return path;
  }
  return std::nullopt;
}

std::vector<Format> formats() {
  std::vector<Format> list;
  // Asked once before the loop, so the disk is not searched again for each format.
  const bool webp = cwebp().has_value();
  for (Format f : all())
    if (f != Format::webp || webp) list.push_back(f);
  return list;
}

QStringList cwebpArguments(double quality, const QString& in, const QString& out) {
  // Each argument is its own list element and no shell is involved, so paths with spaces need no
  // quoting. Quality runs from 0 to 1 and its fraction is dropped after scaling: 0.8 gives "80",
  // 0.755 gives "75".
  return {QStringLiteral("-quiet"),
          QStringLiteral("-metadata"),
          QStringLiteral("icc"),
          QStringLiteral("-q"),
          QString::number(int(quality * 100.0)),
          in,
          QStringLiteral("-o"),
          out};
}

std::pair<int, int> fitted(int width, int height, std::optional<int> maxW, std::optional<int> maxH) {
  // A scale of 1 means no change. A limit that is absent, zero, negative or not below the side
  // leaves it alone.
  double sW = 1;
  if (maxW && *maxW > 0 && *maxW < width) sW = double(*maxW) / width;
  double s = sW;
  // The height takes over only when it asks for a smaller scale. For 4000 by 3000 within 1000 by
  // 600, the width gives 0.25 and the height 0.2, so the result is 800 by 600.
  if (maxH && *maxH > 0 && *maxH < height && double(*maxH) / height < sW) s = double(*maxH) / height;
  if (s >= 1) return {width, height};
  // Rounding could bring a thin side to 0: 5000 by 2 at a maximum width of 100 scales the height
  // to 0.04, which becomes 1.
  const auto side = [s](int v) { return std::max(1, int(std::lround(v * s))); };
  return {side(width), side(height)};
}

}  // namespace Convert
