#include "views/Drops.h"

#include <QDir>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/Fs.h"
#include "views/ListView.h"
#include "platform/Paths.h"

namespace Drops {

const QStringList& types() {
  static const QStringList list{
      QStringLiteral("text/uri-list"), QStringLiteral("image/png"),
      QStringLiteral("image/jpeg"),    QStringLiteral("image/webp"),
      QStringLiteral("image/gif"),     QStringLiteral("image/tiff"),
      QStringLiteral("image/bmp"),     QStringLiteral("image/avif"),
      QStringLiteral("image/heic"),    QStringLiteral("application/x-qt-image"),
  };
  return list;
}

bool accepts(const QMimeData& data) {
  for (const QString& t : types())
    if (data.hasFormat(t)) return true;
  return false;
}

QList<QUrl> urls(const DragInfo& info) {
  QList<QUrl> out;
  for (const QUrl& u : info.urls)
    if (u.isLocalFile() && !u.toLocalFile().isEmpty()) out.push_back(u);
  return out;
}

std::vector<DragInfo::Promise> promises(const DragInfo& info) { return info.promises; }

bool sameDisk(const QUrl& a, const QUrl& b) {
  const auto first = Fs::lstat(a.toLocalFile(), false);
  struct stat second {};
  if (!first || ::stat(Fs::encodeName(b.toLocalFile()).constData(), &second) != 0) return false;
  return first->dev == second.st_dev;
}

namespace {

// The path with dot and dot-dot parts resolved and no trailing slash.
QString standard(const QString& path) { return QDir::cleanPath(path); }

// The path with every link resolved; the standard path when it cannot be resolved.
QString real(const QString& path) { return Fs::resolved(path).value_or(standard(path)); }

bool within(const QString& folder, const QString& path) {
  if (path == folder) return true;
  if (folder == QLatin1String("/")) return path.startsWith('/');
  return path.startsWith(folder + '/');
}

unsigned copyIfAllowed(unsigned mask) { return (mask & DragInfo::copy) ? DragInfo::copy : DragInfo::none; }

}  // namespace

unsigned operation(const DragInfo& info, const QUrl& folder) {
  return operation(info, folder, QGuiApplication::queryKeyboardModifiers());
}

unsigned operation(const DragInfo& info, const QUrl& folder, Qt::KeyboardModifiers modifiers) {
  // 1: a sidebar shortcut is no file to put anywhere.
  if (auto* list = qobject_cast<ListView*>(info.source.data()); list && list->shortcutsOnly) return DragInfo::none;
  const QList<QUrl> dragged = urls(info);
  const unsigned mask = info.allowed;
  // 2: nothing but promised pictures.
  if (dragged.isEmpty()) return promises(info).empty() ? DragInfo::none : DragInfo::copy;

  const QString target = standard(folder.toLocalFile());
  const QString realTarget = real(target);
  // 3: never into itself or below itself, by the text and by where the links lead.
  std::vector<QString> paths;
  for (const QUrl& u : dragged) {
    const QString p = standard(u.toLocalFile());
    paths.push_back(p);
    if (within(p, target) || within(real(p), realTarget)) return DragInfo::none;
  }
  const bool option = modifiers & Qt::AltModifier;
  const bool command = modifiers & Qt::ControlModifier;
  // 4: everything already lies in the folder.
  bool allThere = true;
  for (const QString& p : paths) {
    const QString parent = Paths::parentOf(p);
    if (parent != target && real(parent) != realTarget) {
      allThere = false;
      break;
    }
  }
  if (allThere) return option ? copyIfAllowed(mask) : DragInfo::none;
  // 5
  if (option) return copyIfAllowed(mask);
  // 6: another disk copies unless Command forces a move.
  if (!command)
    for (const QUrl& u : dragged)
      if (!sameDisk(u, folder)) return copyIfAllowed(mask);
  // 7
  if (mask & DragInfo::move) return DragInfo::move;
  if (mask & DragInfo::generic) return DragInfo::generic;
  return copyIfAllowed(mask);
}

}  // namespace Drops
