// The Bin is the freedesktop Trash. Binning goes through Qt's trash call, which picks the
// home Trash or the Trash at the top of the item's file system and says where the item went.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

#include "actions/ActionPaths.h"
#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/Names.h"

namespace FileActions {

using namespace paths;

namespace {

// The .trashinfo that belongs to an item directly inside a Trash "files" folder.
QString infoFileOf(const QString& inBin) {
  const QString files = parent(inBin);
  if (lastName(files) != QLatin1String("files"))
    return {};
  const QString trash = parent(files);
  const QString trashName = lastName(trash);
  if (trashName != QLatin1String("Trash") && !trashName.startsWith(QLatin1String(".Trash")))
    return {};
  return join(join(trash, QStringLiteral("info")), lastName(inBin) + QStringLiteral(".trashinfo"));
}

// Records where an item binned by hand came from, so that the desktop's Trash can restore it.
void writeInfo(const QString& inBin, const QString& from) {
  const QString info = infoFileOf(inBin);
  if (info.isEmpty())
    return;
  const int fd = ::open(raw(info).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(from, "/") +
                          "\nDeletionDate=" +
                          QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
  [[maybe_unused]] ssize_t w = ::write(fd, text.constData(), size_t(text.size()));
  ::close(fd);
}

bool isLink(const QString& item) {
  struct stat st;
  return ::lstat(raw(item).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool refusedForPermission(const QString& item) {
  const QByteArray folder = raw(parent(item));
  if (::access(folder.constData(), W_OK | X_OK) == 0)
    return false;
  return errno == EACCES || errno == EPERM;
}

// The home Trash as the freedesktop rules make it when it is missing.
QUrl homeBin() {
  const QUrl files = handBin();
  const QString trash = parent(of(files));
  ::mkdir(raw(parent(trash)).constData(), 0700);
  ::mkdir(raw(trash).constData(), 0700);
  for (const QString& sub : {QStringLiteral("files"), QStringLiteral("info")})
    ::mkdir(raw(join(trash, sub)).constData(), 0700);
  return files;
}

}  // namespace

QUrl handBin() {
  return url(join(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                  QStringLiteral("Trash/files")));
}

Moved bin(const QUrl& itemUrl) {
  const QString item = of(itemUrl);
  QFile file(item);
  if (file.moveToTrash()) {
    const QString landed = file.fileName();
    if (landed.isEmpty() || landed == item)
      throw Problem(QStringLiteral(
          "It went to the Bin, but macOS did not say where, so it cannot be undone here."));
    return {url(item), url(landed)};
  }
  const QString name = Names::shown(lastName(item));
  if (refusedForPermission(item)) {
    const SystemError refusal(
        QStringLiteral("%1 could not be moved to the Bin because you do not have permission.").arg(name),
        EACCES);
    return binByHand(itemUrl, std::make_exception_ptr(refusal), homeBin());
  }
  const SystemError failure(QStringLiteral("%1 could not be moved to the Bin (%2).").arg(name, file.errorString()));
  // Qt's trash call follows a final link to decide whether the item exists and which Trash
  // it belongs to, so a dangling link, or one that leads to another disk, is refused; the
  // link itself goes to the home Bin by hand.
  if (isLink(item))
    return binByHand(itemUrl, std::make_exception_ptr(failure), homeBin());
  throw failure;
}

Outcome bin(const QList<QUrl>& items) {
  Outcome out;
  for (const QUrl& item : items) {
    try {
      out.moved.push_back(bin(item));
    } catch (...) {
      out.problems << line(item, std::current_exception());
    }
  }
  return out;
}

Moved binByHand(const QUrl& itemUrl, const std::exception_ptr& refusal, const QUrl& binUrl) {
  const QString item = of(itemUrl), binFolder = of(binUrl);
  struct stat own, binSt;
  if (::lstat(raw(item).constData(), &own) != 0)
    throw Problem(QStringLiteral("It is no longer there."));
  if (::stat(raw(binFolder).constData(), &binSt) != 0 || binSt.st_dev != own.st_dev)
    std::rethrow_exception(refusal);
  if (Disk::holdsOnlineOnly(item))
    throw Problem(QStringLiteral("It is online only, and macOS does not let this app put it in the "
                                 "Bin. Right click it, choose Show in Finder and bin it there."));
  const QString name = lastName(item);
  const bool isFolder = Disk::isFolder(item);
  for (int k = 0; k < 500; ++k) {
    // The Bin is never read: try k takes the (k + 1)-th name of the free-name sequence.
    int calls = 0;
    const QString candidate = Names::free(name, isFolder, [&](const QString&) { return calls++ < k; });
    const QString target = join(binFolder, candidate);
    try {
      exclusiveMove(itemUrl, url(target));
    } catch (const PosixError& e) {
      if (e.code() == EEXIST)
        continue;
      throw;
    }
    writeInfo(target, item);
    return {url(item), url(target)};
  }
  throw Problem(QStringLiteral("No free name could be found in the Bin."));
}

Outcome putBack(const std::vector<Moved>& moves) {
  Outcome out;
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    const QString from = of(m->from), to = of(m->to);
    try {
      if (caseFolded(from, to)) {
        // A change of letter case on a disk that ignores case: both names lead to one file.
        if (std::rename(raw(to).constData(), raw(from).constData()) != 0)
          throw PosixError(errno);
        out.moved.push_back({m->to, m->from});
      } else {
        out.moved.push_back(place(m->to, url(parent(from)), lastName(from)));
      }
      if (const QString info = infoFileOf(to); !info.isEmpty())
        ::unlink(raw(info).constData());
    } catch (...) {
      out.problems << line(m->from, std::current_exception());
    }
  }
  return out;
}

bool isEmptyFolder(const QUrl& folderUrl) {
  DIR* dir = ::opendir(raw(of(folderUrl)).constData());
  if (!dir)
    return false;
  bool empty = true;
  while (struct dirent* e = ::readdir(dir)) {
    const QByteArray n(e->d_name);
    if (n == "." || n == ".." || n == ".DS_Store")
      continue;
    empty = false;
    break;
  }
  ::closedir(dir);
  return empty;
}

}  // namespace FileActions
