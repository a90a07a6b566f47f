#pragma once
// Small helpers for the actions tests: a scratch tree per test, files with known contents,
// and a small tmpfs for moves across file systems.
#include <gtest/gtest.h>

#include <fcntl.h>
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
#include "common/Print.h"
#include "platform/Fs.h"

namespace fixture {

inline QUrl u(const QString& path) { return QUrl::fromLocalFile(path); }
inline QString p(const QUrl& url) { return url.toLocalFile(); }

// By the names' own bytes, so names that are not UTF-8 make files of their own.
inline void write(const QString& path, const QByteArray& data = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const int fd = ::open(Fs::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
  ::close(fd);
}

inline QByteArray read(const QString& path) {
  const int fd = ::open(Fs::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return QByteArray("<missing>");
  QByteArray out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
  ::close(fd);
  return out;
}

inline bool exists(const QString& path) {
  struct stat st;
  return ::lstat(Fs::encodeName(path).constData(), &st) == 0;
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

// A second file system: a tmpfs of the given size mounted on a fresh folder (unmounted when
// destroyed), else, when any size will do, a folder in /dev/shm if that is another device.
class OtherDisk {
public:
  OtherDisk(const QString& where, const char* size, bool sizeMatters) : path_(where) {
    QDir().mkpath(where);
    const QByteArray opts = QByteArray("size=") + size;
    mounted_ =
        ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, opts.constData()) == 0;
    if (mounted_ || sizeMatters) return;
    shm_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zr-actions-XXXXXX"));
    struct stat a, b;
    if (shm_->isValid() && ::stat(QFile::encodeName(where).constData(), &a) == 0 &&
        ::stat(QFile::encodeName(shm_->path()).constData(), &b) == 0 && a.st_dev != b.st_dev)
      path_ = shm_->path();
    else
      shm_.reset();
  }
  ~OtherDisk() {
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  }
  bool ok() const { return mounted_ || shm_; }
  const QString& path() const { return path_; }

private:
  QString path_;
  bool mounted_ = false;
  std::unique_ptr<QTemporaryDir> shm_;
};

class Test : public ::testing::Test {
public:
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/case-XXXXXX")};
  QString at(const QString& rel) const { return dir_.path() + QLatin1Char('/') + rel; }
  QString folder(const QString& rel) const {
    QDir().mkpath(at(rel));
    return at(rel);
  }
  // A second file system for moves across disks, or nothing.
  std::unique_ptr<OtherDisk> otherDisk(const char* size, bool sizeMatters) {
    auto t = std::make_unique<OtherDisk>(at(QStringLiteral("mnt")), size, sizeMatters);
    if (!t->ok()) return nullptr;
    return t;
  }
};

// Any second file system will do.
#define NEED_OTHER_DISK(var, size)                                                              \
  auto var = otherDisk(size, false);                                                            \
  if (!var)                                                                                     \
    GTEST_SKIP() << "no second file system: mounting a tmpfs needs root and mount rights, and " \
                    "/dev/shm is not another device here";
// A tmpfs of our own, of exactly this size, mounted for the test (its top is the mount).
#define NEED_OWN_TMPFS(var, size)                                                         \
  auto var = otherDisk(size, true);                                                       \
  if (!var)                                                                               \
    GTEST_SKIP() << "no tmpfs of our own: mounting a tmpfs needs root and mount rights, " \
                    "which this run does not have";

}  // namespace fixture
