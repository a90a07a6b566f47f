// The Bin is the freedesktop Trash: the home Trash for items on the home folder's disk, else
// the Trash at the top of the item's file system. Qt's own trash call is not used: it loops
// for ever when the Trash's info folder cannot be written.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actions/ActionPaths.h"
#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/Names.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "platform/Words.h"

namespace FileActions {

using namespace paths;

namespace {

bool isFolderNotLink(const QString& path, bool ownedByUs) {
  struct stat st;
  return ::lstat(raw(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (!ownedByUs || st.st_uid == ::getuid());
}

// The .trashinfo that belongs to an item directly inside a Trash "files" folder.
QString infoFileOf(const QString& inBin) {
  const QString files = parent(inBin);
  if (lastName(files) != QLatin1String("files")) return {};
  const QString info = join(parent(files), QStringLiteral("info"));
  if (!isFolderNotLink(info, false)) return {};
  return join(info, lastName(inBin) + QStringLiteral(".trashinfo"));
}

QByteArray infoText(const QString& path) {
  // The name's own bytes: a name that is not UTF-8 must come back under the same bytes.
  return "[Trash Info]\nPath=" + raw(path).toPercentEncoding("/") +
         "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
}

// Records where an item binned by hand came from, so that the desktop's Trash can restore it.
void writeInfo(const QString& inBin, const QString& from) {
  const QString info = infoFileOf(inBin);
  if (info.isEmpty()) return;
  const int fd = ::open(raw(info).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const QByteArray text = infoText(from);
  [[maybe_unused]] ssize_t w = ::write(fd, text.constData(), size_t(text.size()));
  ::close(fd);
}

QString dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

// The home Trash as the freedesktop rules make it when it is missing.
QUrl homeBin() {
  const QString trash = join(dataHome(), QStringLiteral("Trash"));
  QDir().mkpath(dataHome());
  ::mkdir(raw(trash).constData(), 0700);
  for (const QString& sub : {QStringLiteral("files"), QStringLiteral("info")})
    ::mkdir(raw(join(trash, sub)).constData(), 0700);
  return url(join(trash, QStringLiteral("files")));
}

struct Trash {
  QString root;  // holds files/ and info/
  QString top;   // the file system's top folder; empty for the home Trash
};

// The Trash for an item on the device dev, made when missing; nothing when that disk has none
// this user may use.
std::optional<Trash> trashFor(const QString& item, dev_t dev) {
  struct stat st;
  QDir().mkpath(dataHome());
  if (::stat(raw(dataHome()).constData(), &st) == 0 && st.st_dev == dev) {
    const QString files = of(homeBin());
    return Trash{parent(files), {}};
  }
  const std::optional<QString> real = Fs::resolved(parent(item));
  if (!real) return std::nullopt;
  QString top = *real;
  while (top != QLatin1String("/") && ::stat(raw(parent(top)).constData(), &st) == 0 && st.st_dev == dev)
    top = parent(top);
  const QString uid = QString::number(::getuid());
  // A shared .Trash made by the administrator: a sticky folder, not a link.
  const QString shared = join(top, QStringLiteral(".Trash"));
  if (::lstat(raw(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const QString own = join(shared, uid);
    ::mkdir(raw(own).constData(), 0700);
    if (isFolderNotLink(own, true)) return Trash{own, top};
  }
  const QString own = join(top, QStringLiteral(".Trash-") + uid);
  ::mkdir(raw(own).constData(), 0700);
  if (isFolderNotLink(own, true)) return Trash{own, top};
  return std::nullopt;
}

// The name an item takes inside the Bin. The info file is that name plus ".trashinfo", and a
// numbered name adds a few bytes more, so a name near the file system's limit is shortened,
// keeping its extension, whole characters and the original name in the info file's Path,
// from which it is put back.
QString storedName(const QString& name, bool isFolder) {
  constexpr qsizetype room = NAME_MAX - qsizetype(sizeof ".trashinfo" - 1) - 6;  // " 99999"
  if (Fs::encodeName(name).size() <= room) return name;
  auto [base, ext] = Names::split(name, isFolder);
  if (Fs::encodeName(ext).size() > room / 2) {
    base = name;
    ext.clear();
  }
  const qsizetype budget = room - Fs::encodeName(ext).size();
  while (!base.isEmpty() && Fs::encodeName(base).size() > budget) {
    const bool pair = base.size() >= 2 && base.back().isLowSurrogate() && base.at(base.size() - 2).isHighSurrogate();
    base.chop(pair ? 2 : 1);
  }
  return base + ext;
}

QString binError(const QString& item, int code) {
  const QString name = Names::shown(lastName(item));
  switch (code) {
    case ENOENT:
      return QStringLiteral("%1 could not be moved to the Bin because it is no longer there.").arg(name);
    case EACCES:
    case EPERM:
      return QStringLiteral("%1 could not be moved to the Bin because you do not have permission.").arg(name);
    default:
      return QStringLiteral("%1 could not be moved to the Bin (%2).")
          .arg(name, QString::fromLocal8Bit(std::strerror(code)));
  }
}

}  // namespace

QUrl handBin() { return url(join(dataHome(), QStringLiteral("Trash/files"))); }

Moved bin(const QUrl& itemUrl) {
  const QString item = of(itemUrl);
  struct stat own;
  if (::lstat(raw(item).constData(), &own) != 0) throw SystemError(binError(item, errno), errno);
  const auto trash = trashFor(item, own.st_dev);
  if (!trash)
    throw SystemError(QStringLiteral("%1 could not be moved to the Bin because its disk has no Bin.")
                          .arg(Names::shown(lastName(item))));
  const QString files = join(trash->root, QStringLiteral("files"));
  const QString info = join(trash->root, QStringLiteral("info"));
  ::mkdir(raw(files).constData(), 0700);
  ::mkdir(raw(info).constData(), 0700);
  const bool isFolder = S_ISDIR(own.st_mode);
  const QString name = storedName(lastName(item), isFolder);
  const QString recorded =
      trash->top.isEmpty() ? item : item.mid(trash->top.size() + (trash->top == QLatin1String("/") ? 0 : 1));
  for (int k = 0; k < 500; ++k) {
    int calls = 0;
    const QString candidate = Names::free(name, isFolder, [&](const QString&) { return calls++ < k; });
    // The info file is made first and exclusively: it reserves the name in the Trash.
    const QString infoPath = join(info, candidate + QStringLiteral(".trashinfo"));
    const int fd = ::open(raw(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int code = errno;
      throw SystemError(binError(item, code), code);
    }
    const QString target = join(files, candidate);
    const int e = Copy::exclusiveRename(raw(item), raw(target));
    if (e == 0) {
      const QByteArray text = infoText(recorded);
      [[maybe_unused]] ssize_t w = ::write(fd, text.constData(), size_t(text.size()));
      ::close(fd);
      return {url(item), url(target)};
    }
    ::close(fd);
    ::unlink(raw(infoPath).constData());
    if (e == EEXIST) continue;
    if (e == EACCES || e == EPERM)
      return binByHand(itemUrl, std::make_exception_ptr(SystemError(binError(item, e), e)), homeBin());
    throw SystemError(binError(item, e), e);
  }
  throw Problem(QStringLiteral("No free name could be found in the Bin."));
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
  if (::lstat(raw(item).constData(), &own) != 0) throw Problem(QStringLiteral("It is no longer there."));
  if (::stat(raw(binFolder).constData(), &binSt) != 0 || binSt.st_dev != own.st_dev) std::rethrow_exception(refusal);
  if (Disk::holdsOnlineOnly(item))
    throw Problem(Words::local(QStringLiteral("It is online only, and macOS does not let this app put it in the "
                                              "Bin. Right click it, choose Show in Finder and bin it there.")));
  const bool isFolder = Disk::isFolder(item);
  const QString name = storedName(lastName(item), isFolder);
  for (int k = 0; k < 500; ++k) {
    // The Bin is never read: try k takes the (k + 1)-th name of the free-name sequence.
    int calls = 0;
    const QString candidate = Names::free(name, isFolder, [&](const QString&) { return calls++ < k; });
    const QString target = join(binFolder, candidate);
    try {
      exclusiveMove(itemUrl, url(target));
    } catch (const PosixError& e) {
      if (e.code() == EEXIST) continue;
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
        if (std::rename(raw(to).constData(), raw(from).constData()) != 0) throw PosixError(errno);
        out.moved.push_back({m->to, m->from});
      } else {
        out.moved.push_back(place(m->to, url(parent(from)), lastName(from)));
      }
      if (const QString info = infoFileOf(to); !info.isEmpty()) ::unlink(raw(info).constData());
    } catch (...) {
      out.problems << line(m->from, std::current_exception());
    }
  }
  return out;
}

bool isEmptyFolder(const QUrl& folderUrl) {
  DIR* dir = ::opendir(raw(of(folderUrl)).constData());
  if (!dir) return false;
  bool empty = true;
  while (struct dirent* e = ::readdir(dir)) {
    const QByteArray n(e->d_name);
    if (n == "." || n == ".." || n == ".DS_Store") continue;
    empty = false;
    break;
  }
  ::closedir(dir);
  return empty;
}

}  // namespace FileActions
