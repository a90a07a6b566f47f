#pragma once
// Small helpers for the actions tests: a scratch tree per test, files with known contents,
// and a small tmpfs for moves across file systems.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <ostream>
#include <memory>
#include <optional>

#include "actions/FileActions.h"

// Readable failure messages for Qt values (gtest would print their bytes).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QUrl& url, std::ostream* os) { *os << url.toString().toStdString(); }

namespace fixture {

inline QUrl u(const QString& path) { return QUrl::fromLocalFile(path); }
inline QString p(const QUrl& url) { return url.toLocalFile(); }

inline void write(const QString& path, const QByteArray& data = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

inline QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool exists(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Sorted entry names (hidden ones included).
inline QStringList names(const QString& folder) {
  QStringList n = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  std::sort(n.begin(), n.end());
  return n;
}

inline QString binFiles() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
}
inline QString binInfo() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/info");
}

// The sentence a call throws, or "<no error>".
template <typename F>
QString sentence(F&& f) {
  try {
    f();
  } catch (...) {
    return FileActions::plain(std::current_exception());
  }
  return QStringLiteral("<no error>");
}

// A tmpfs of the given size mounted on a fresh folder; unmounted when destroyed.
class Tmpfs {
public:
  explicit Tmpfs(const QString& where, const char* size) : path_(where) {
    QDir().mkpath(where);
    const QByteArray opts = QByteArray("size=") + size;
    ok_ = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, opts.constData()) == 0;
  }
  ~Tmpfs() {
    if (ok_)
      ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const QString& path() const { return path_; }

private:
  QString path_;
  bool ok_ = false;
};

class Test : public ::testing::Test {
public:
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/case-XXXXXX")};
  QString at(const QString& rel) const { return dir_.path() + QLatin1Char('/') + rel; }
  QString folder(const QString& rel) const {
    QDir().mkpath(at(rel));
    return at(rel);
  }
  // A second file system for moves across disks, or a skip with the reason.
  std::unique_ptr<Tmpfs> otherDisk(const char* size = "16m") {
    if (::geteuid() != 0)
      return nullptr;
    auto t = std::make_unique<Tmpfs>(at(QStringLiteral("mnt")), size);
    if (!t->ok())
      return nullptr;
    return t;
  }
};

#define NEED_OTHER_DISK(var, size)                                                               \
  auto var = otherDisk(size);                                                                    \
  if (!var)                                                                                      \
    GTEST_SKIP() << "no second file system: mounting a tmpfs needs root and mount rights, which " \
                    "this run does not have";

}  // namespace fixture
