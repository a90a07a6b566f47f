// Zip archives written in-process: the items are read where they lie (no staging copy) and
// the archive is made in a scratch folder, then delivered under a free name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actions/ActionPaths.h"
#include "actions/Archiver.h"
#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/Names.h"
#include "platform/Fs.h"

namespace FileActions {

using namespace paths;

namespace {

class Zip {
public:
  explicit Zip(const QString& out) {
    Archiver* archiver = Archiver::get();
    if (!archiver) throw Problem(QStringLiteral("Compressing needs the archive module, which is missing."));
    bool ok = false;
    w_ = archiver->zip(raw(out), ok);
    if (!ok) failed();
  }

  // Adds the entry at path (a folder with everything inside) under the archive name.
  void add(const QString& path, const QString& name) {
    struct stat st;
    if (::lstat(raw(path).constData(), &st) != 0) unreadable(path, errno);
    Archiver::Entry e;
    // The entry is named by the name's own bytes, so two names that differ only in bytes
    // that are not UTF-8 stay two entries and extract to the names they had.
    e.name = Fs::encodeName(name);
    e.utf8 = !Fs::hasRawBytes(name);
    e.permissions = st.st_mode & 07777;
    e.seconds = st.st_mtim.tv_sec;
    e.nanoseconds = st.st_mtim.tv_nsec;
    if (S_ISDIR(st.st_mode)) {
      e.kind = Archiver::Entry::Kind::folder;
      header(e);
      for (const QString& child : children(path)) add(join(path, child), name + QLatin1Char('/') + child);
    } else if (S_ISLNK(st.st_mode)) {
      std::vector<char> target(std::size_t(st.st_size) + 256);
      const ssize_t n = ::readlink(raw(path).constData(), target.data(), target.size() - 1);
      if (n < 0) unreadable(path, errno);
      e.kind = Archiver::Entry::Kind::link;
      e.target = QByteArray(target.data(), n);
      header(e);
    } else if (S_ISREG(st.st_mode)) {
      const int fd = ::open(raw(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) unreadable(path, errno);
      struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
      } closer{fd};
      e.kind = Archiver::Entry::Kind::file;
      e.size = st.st_size;
      header(e);
      std::vector<char> buffer(std::size_t(1) << 20);
      std::int64_t left = st.st_size;
      while (left > 0) {
        const ssize_t n =
            ::read(fd, buffer.data(), std::size_t(std::min<std::int64_t>(left, std::int64_t(buffer.size()))));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) unreadable(path, errno);
        if (n == 0)  // it shrank while being read
          unreadable(path, EIO);
        if (!w_->data(buffer.data(), std::size_t(n))) failed();
        left -= n;
      }
    }
    // FIFOs, sockets and devices hold no data and are left out: a zip has no place for them.
  }

  void finish() {
    if (!w_->finish()) failed();
  }

private:
  std::unique_ptr<Archiver::Writer> w_;

  void header(const Archiver::Entry& e) {
    if (!w_->add(e)) failed();
  }

  static QStringList children(const QString& path) {
    DIR* dir = ::opendir(raw(path).constData());
    if (!dir) unreadable(path, errno);
    QStringList names;
    errno = 0;
    while (struct dirent* e = ::readdir(dir)) {
      const char* n = e->d_name;
      if (std::strcmp(n, ".") && std::strcmp(n, "..")) names << Fs::decodeName(QByteArray(n));
    }
    const int code = errno;
    ::closedir(dir);
    if (code) unreadable(path, code);
    std::sort(names.begin(), names.end());
    return names;
  }

  [[noreturn]] static void unreadable(const QString& path, int code) {
    throw SystemError(QStringLiteral("%1 could not be read (%2).")
                          .arg(Names::shown(lastName(path)), QString::fromLocal8Bit(std::strerror(code))),
                      code);
  }

  [[noreturn]] void failed() {
    throw SystemError(QStringLiteral("The archive could not be written (%1).").arg(w_->error()), w_->code());
  }
};

}  // namespace

QUrl compress(const QList<QUrl>& items, const QUrl& folder) {
  if (items.isEmpty()) throw Problem(QStringLiteral("Nothing to compress."));
  for (const QUrl& item : items)
    if (!Disk::exists(of(item))) throw Problem(QStringLiteral("It is no longer there."));
  return withTemp([&](const QUrl& scratch) {
    const QString out = join(of(scratch), QStringLiteral("out.zip"));
    QString name;
    {
      Zip zip(out);
      if (items.size() == 1) {
        const QString path = of(items.first());
        zip.add(path, lastName(path));
        name = Names::split(lastName(path), Disk::isFolder(path)).first + QStringLiteral(".zip");
      } else {
        // Items of one name get numbered names, as they would in one folder.
        QSet<QString> used;
        for (const QUrl& item : items) {
          const QString path = of(item);
          const QString entry =
              Names::free(lastName(path), Disk::isFolder(path), [&](const QString& n) { return used.contains(n); });
          used.insert(entry);
          zip.add(path, entry);
        }
        name = QStringLiteral("Archive.zip");
      }
      zip.finish();
    }
    return deliver(url(out), folder, name);
  });
}

}  // namespace FileActions
