/*
 * Trims trailing slashes and cuts off the last component, working on the text alone without asking
 * the file system.
 */
#include "platform/Paths.h"

namespace Paths {

namespace {

// Stops at one character, so "//" gives "/" rather than nothing.
QString trimmed(QString path) {
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

}  // namespace

QString parentOf(const QString& path) {
  const QString p = trimmed(path);
  const qsizetype slash = p.lastIndexOf(u'/');
  if (slash < 0) return QString();
  if (slash == 0) return QStringLiteral("/");
  return p.left(slash);
}

QString pathOf(const QUrl& url) { return trimmed(url.isLocalFile() ? url.toLocalFile() : url.path()); }

}  // namespace Paths
