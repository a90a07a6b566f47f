/*
 * Turns a file extension into a picture for its type: the MIME database gives icon names, the
 * theme folders are searched for a PNG of each, and a drawn page stands in when none loads.
 * Results, the drawn page included, stay in a process-wide table under a mutex, so an icon
 * installed later is not picked up for an extension already asked for.
 */
#include "thumbs/TypeIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

#include <mutex>

namespace {

// Bitmap sizes of the freedesktop layout, largest first.
const int sizes[] = {512, 256, 128, 96, 64, 48, 32, 24, 16};

QStringList bases() {
  QStringList out;
  const QString home = QDir::homePath() + QStringLiteral("/.icons");
  if (QFileInfo(home).isDir()) out << home;
  // The home folder stays first, so at equal theme and size its icon wins.
  for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                      QStandardPaths::LocateDirectory))
    if (!out.contains(dir)) out << dir;
  return out;
}

QImage page() {
  // No theme at all: a plain page, so the tile still says "no picture".
  QImage out(256, 256, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it must be cleared before painting.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 150, 155), 8));
  p.setBrush(QColor(235, 235, 240));
  p.drawRoundedRect(QRectF(48, 16, 160, 224), 12, 12);
  return out;
}

}  // namespace

std::optional<QString> TypeIcon::file(const QString& name, const QStringList& themes, const QStringList& folders) {
  if (name.isEmpty()) return std::nullopt;
  // Theme outranks size, and size outranks folder: a 16-pixel Adwaita icon is taken before a
  // 512-pixel hicolor one.
  for (const QString& theme : themes)
    for (int size : sizes)
      for (const QString& base : folders) {
        const QString dir = QStringLiteral("%1/%2/%3x%3/").arg(base, theme).arg(size);
        for (const char* group : {"mimetypes", "places", "apps"}) {
          const QString path = dir + QLatin1String(group) + QLatin1Char('/') + name + QStringLiteral(".png");
          if (QFileInfo(path).isFile()) return path;
        }
      }
  return std::nullopt;
}

QImage TypeIcon::image(const QString& ext) {
  static std::mutex mutex;
  static QHash<QString, QImage> cache;
  {
    // Held for the lookup only, so slow disk searches block nobody. Two threads may then make the
    // same icon, and the later insert replaces the earlier.
    std::lock_guard guard(mutex);
    auto it = cache.constFind(ext);
    if (it != cache.constEnd()) return *it;
  }
  static const QStringList folders = bases();
  static const QStringList themes{QStringLiteral("Adwaita"), QStringLiteral("hicolor")};
  QMimeDatabase mimes;
  // Only the made-up name is matched, so "x.pdf" need not exist.
  const QMimeType type = ext.isEmpty()
                             ? mimes.mimeTypeForName(QStringLiteral("application/octet-stream"))
                             : mimes.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
  QImage out;
  for (const QString& name : {type.iconName(), type.genericIconName(), QStringLiteral("application-x-generic"),
                              QStringLiteral("text-x-generic")}) {
    if (auto path = file(name, themes, folders)) {
      out = QImage(*path);
      // A file that exists but cannot be decoded leaves this null, and the next, more general name
      // is tried.
      if (!out.isNull()) break;
    }
  }
  if (out.isNull()) out = page();
  out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::lock_guard guard(mutex);
  cache.insert(ext, out);
  return out;
}
