#pragma once
// A pane on a scratch folder tree, and waiting for its background work.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "browser/Browser.h"
#include "common/Wait.h"

namespace PaneFixture {

// Runs the event loop until the condition holds or the time is up; answers the condition.
inline bool waitFor(const std::function<bool()>& condition, int ms = 10000) { return Wait::until(condition, ms); }

// Folders and files under a scratch root ("a/b/" makes folders, "a/x.txt" a file).
struct Tree {
  QTemporaryDir dir;
  QString root;
  explicit Tree(const QStringList& entries) {
    root = dir.path();
    for (const QString& e : entries) {
      if (e.endsWith('/')) {
        QDir().mkpath(root + "/" + e);
      } else {
        QDir().mkpath(QFileInfo(root + "/" + e).path());
        QFile f(root + "/" + e);
        f.open(QIODevice::WriteOnly);
        f.write("x");
      }
    }
  }
  QString at(const QString& rel) const { return rel.isEmpty() ? root : root + "/" + rel; }
  QUrl url(const QString& rel) const { return QUrl::fromLocalFile(at(rel)); }
};

inline std::unique_ptr<Browser> pane(const QString& folder) {
  auto b = std::make_unique<Browser>(Place::folder(QUrl::fromLocalFile(folder)), false);
  return b;
}

inline QStringList ids(const std::vector<ListRow>& rows, const QString& strip = {}) {
  QStringList out;
  for (const ListRow& r : rows) out << (strip.isEmpty() ? r.id : QString(r.id).remove(strip));
  return out;
}

}  // namespace PaneFixture
