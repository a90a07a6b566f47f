#pragma once
// Small trees on disk for the search and watcher tests.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "common/Wait.h"

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace fixture {

// Makes the file (and its folders) below root; its modification time is `age` seconds ago.
inline QString file(const QString& root, const QString& rel, qint64 age = 60) {
  const QString path = root + u'/' + rel;
  QDir().mkpath(path.section(u'/', 0, -2));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("x");
  f.close();
  const qint64 when = QDateTime::currentSecsSinceEpoch() - age;
  timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
  return path;
}

inline QString folder(const QString& root, const QString& rel) {
  const QString path = root + u'/' + rel;
  QDir().mkpath(path);
  return path;
}

constexpr qint64 day = 86400;

inline bool spinUntil(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

}  // namespace fixture
