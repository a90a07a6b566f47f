// Placing, copying, delivering and duplicating without overwriting: every try takes the first
// free name at that moment and relies on an exclusive step; a lost race costs one try.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "actions/ActionPaths.h"
#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/Names.h"
#include "platform/Copy.h"
#include "platform/Fs.h"

namespace FileActions {

namespace paths {

// Trailing slashes go, so that lastName and parent see the item's own name: "/a/b/" becomes
// "/a/b", while the root stays "/".
QString of(const QUrl& url) {
  QString p = url.isLocalFile() ? url.toLocalFile() : url.path();
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

QByteArray raw(const QString& path) { return Fs::encodeName(path); }

// A folder that already ends in a slash, such as the root, gets no second one: "/" and "a" give
// "/a".
QString join(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString lastName(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

// "/a/b" gives "/a"; "/a", whose only slash is at 0, gives "/", and so does a path without a
// slash.
QString parent(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash <= 0) return QStringLiteral("/");
  return path.left(slash);
}

// Composed forms are compared, so "é" as one character equals "e" with a combining accent. Letter
// case still counts.
bool sameText(const QString& a, const QString& b) {
  return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// True when the two paths differ only in letter case and share one directory entry. Disk::sameFile
// alone cannot tell that from two hard links, so the listing decides: "Photo" and "photo" as hard
// links are listed twice and give false, while a folder that ignores case lists one of them and
// gives true.
bool caseFolded(const QString& a, const QString& b) {
  if (a == b || parent(a) != parent(b) || lastName(a).compare(lastName(b), Qt::CaseInsensitive) != 0 ||
      !Disk::sameFile(a, b))
    return false;
  DIR* dir = ::opendir(raw(parent(a)).constData());
  // An unreadable folder counts as not folded, which sends rename to the exclusive move, the one
  // that cannot overwrite.
  if (!dir) return false;
  const QByteArray na = raw(lastName(a)), nb = raw(lastName(b));
  int listed = 0;
  while (struct dirent* e = ::readdir(dir))
    if (na == e->d_name || nb == e->d_name) ++listed;
  ::closedir(dir);
  return listed < 2;
}

// The test handed to Names::free and Names::duplicate. It holds its own copy of the folder and
// asks the disk at each call, so an answer is good only for that moment and callers still need an
// exclusive step.
std::function<bool(const QString&)> taken(const QString& folder) {
  return [folder](const QString& name) { return Disk::exists(join(folder, name)); };
}

// Always throws, so callers need no way on after it. ENOENT at the top is blamed on the
// destination folder, deeper down on the item itself.
void throwCopyError(int code, const QString& item, bool top, const QString& folder) {
  const QString name = Names::shown(lastName(item));
  QString why;
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      why = QStringLiteral("because there is not enough space");
      break;
    case EACCES:
    case EPERM:
      why = QStringLiteral("because you do not have permission");
      break;
    case ENOENT:
      why = top ? QStringLiteral("because the folder %1 is not there").arg(Names::shown(lastName(folder)))
                : QStringLiteral("because part of it is no longer there");
      break;
    case EROFS:
      why = QStringLiteral("because the disk cannot be written to");
      break;
    case EEXIST:
      why = QStringLiteral("because an item with the same name already exists");
      break;
    default:
      why = QStringLiteral("(%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
  }
  throw SystemError(QStringLiteral("%1 could not be copied %2.").arg(name, why), code);
}

}  // namespace paths

using namespace paths;

namespace {

// Bounds the retry loops: a folder where the chosen name keeps turning out taken ends in an error,
// not an endless loop.
constexpr int tries = 50;

const char* noFreeName = "No free name could be found.";

// errno of an exclusive rename: 0, EEXIST, EXDEV or another code.
int exclusive(const QString& from, const QString& to) { return Copy::exclusiveRename(raw(from), raw(to)); }

QString resolved(const QString& path) { return Fs::resolved(path).value_or(path); }

// Both paths are resolved first, so a link cannot hide that the folder lies inside the item. The
// slash test keeps siblings apart: for item "/a/b", folder "/a/b/c" has a slash at index 4 and is
// refused, while "/a/bc" has "c" there and passes.
void checkNotInside(const QString& item, const QString& folder) {
  if (!Disk::isFolder(item)) return;
  const QString a = resolved(item), b = resolved(folder);
  if (sameText(a, b) || (b.size() > a.size() && b.at(a.size()) == QLatin1Char('/') && sameText(b.left(a.size()), a)))
    throw Problem(QStringLiteral("A folder cannot go inside itself."));
}

bool folderExists(const QString& path) {
  struct stat st;
  return ::stat(raw(path).constData(), &st) == 0;  // links followed
}

// Copies under the first free form of name; the copy-engine's EEXIST at the top is a lost race.
QString copyTries(const QString& item, const QString& folder, const QString& name, bool isFolder) {
  for (int i = 0; i < tries; ++i) {
    const QString target = join(folder, Names::free(name, isFolder, taken(folder)));
    const Copy::Result r = Copy::item(raw(item), raw(target));
    if (r) return target;
    // Only a clash on the target itself is worth another name; EEXIST from deeper in the tree
    // would come back under any name and is reported.
    if (r.code == EEXIST && r.top) continue;
    throwCopyError(r.code, item, r.top, folder);
  }
  throw Problem(QString::fromLatin1(noFreeName));
}

bool inFolder(const QString& item, const QString& folder) { return sameText(parent(item), folder); }

}  // namespace

// Keeps to the exact target and never picks another name, unlike place; a taken name reaches the
// caller as PosixError with EEXIST.
void exclusiveMove(const QUrl& from, const QUrl& to) {
  if (int e = exclusive(of(from), of(to))) throw PosixError(e);
}

// All checks come before the first change on disk. The returned record holds the name really used,
// which may differ from the one asked for.
Moved place(const QUrl& itemUrl, const QUrl& folderUrl, const std::optional<QString>& asName) {
  const QString item = of(itemUrl), folder = of(folderUrl);
  if (!Disk::exists(item)) throw Problem(QStringLiteral("It is no longer there."));
  if (!folderExists(folder))
    throw Problem(QStringLiteral("The folder %1 is no longer there.").arg(Names::shown(lastName(folder))));
  checkNotInside(item, folder);
  const auto rootA = Disk::cloudRoot(item), rootB = Disk::cloudRoot(folder);
  // Two empty roots compare equal, so a move outside any cloud folder, or within one, never asks
  // whether the item holds online-only files.
  if (rootA != rootB && Disk::holdsOnlineOnly(item))
    throw Problem(QStringLiteral("It is online only. Download it first, then move it out of %1.")
                      .arg(rootA ? Names::shown(lastName(*rootA)) : QStringLiteral("its folder")));
  const QString name = asName.value_or(lastName(item));
  const bool isFolder = Disk::isFolder(item);
  for (int i = 0; i < tries; ++i) {
    const QString target = join(folder, Names::free(name, isFolder, taken(folder)));
    const int e = exclusive(item, target);
    if (e == 0) return {url(item), url(target)};
    if (e == EEXIST) continue;
    if (e == EXDEV) {
      // Another file system: a full copy first; the source goes to the Bin only once the copy
      // is complete, and a copy that fails leaves the source untouched.
      const QUrl made = copy(itemUrl, folderUrl, name);
      bin(itemUrl);
      return {url(item), made};
    }
    throw PosixError(e);
  }
  throw Problem(QString::fromLatin1(noFreeName));
}

// A missing folder is not tested beforehand: it shows up as the copy's ENOENT and gets its
// sentence from throwCopyError.
QUrl copy(const QUrl& itemUrl, const QUrl& folderUrl, const std::optional<QString>& asName) {
  const QString item = of(itemUrl), folder = of(folderUrl);
  if (!Disk::exists(item)) throw Problem(QStringLiteral("It is no longer there."));
  checkNotInside(item, folder);
  return url(copyTries(item, folder, asName.value_or(lastName(item)), Disk::isFolder(item)));
}

// Within one file system the file itself moves; across two it is copied and the source stays where
// it was.
QUrl deliver(const QUrl& fileUrl, const QUrl& folderUrl, const QString& name) {
  const QString file = of(fileUrl), folder = of(folderUrl);
  for (int i = 0; i < tries; ++i) {
    const QString target = join(folder, Names::free(name, false, taken(folder)));
    int e = exclusive(file, target);
    if (e == 0) return url(target);
    if (e == EEXIST) continue;
    if (e == EXDEV) {
      const Copy::Result r = Copy::item(raw(file), raw(target));
      if (r) return url(target);
      if (r.code == EEXIST && r.top) continue;
      // Named as the new file: the scratch file's name means nothing to the user.
      throwCopyError(r.code, name, r.top, folder);
    }
    throw PosixError(e);
  }
  throw Problem(QString::fromLatin1(noFreeName));
}

QUrl duplicate(const QUrl& itemUrl) {
  const QString item = of(itemUrl), folder = parent(item);
  // The name is chosen here, but copy passes it through Names::free again, so one taken in between
  // still leads to a free name.
  const QString name = Names::duplicate(lastName(item), Disk::isFolder(item), taken(folder));
  return copy(itemUrl, url(folder), name);
}

Outcome move(const QList<QUrl>& items, const QUrl& folderUrl) {
  Outcome out;
  const QString folder = of(folderUrl);
  for (const QUrl& item : items) {
    // An item already in the folder is skipped without a record or a problem. Its own name would
    // count as taken there, and place would rename it.
    if (inFolder(of(item), folder)) continue;
    // A failure becomes one problem line and the remaining items still get their turn.
    try {
      out.moved.push_back(place(item, folderUrl));
    } catch (...) {
      out.problems << line(item, std::current_exception());
    }
  }
  return out;
}

Outcome copy(const QList<QUrl>& items, const QUrl& folderUrl) {
  Outcome out;
  const QString folder = of(folderUrl);
  for (const QUrl& item : items) {
    try {
      // In its own folder an item is named by Names::duplicate, elsewhere it keeps its name if
      // free. Items go one after another, so a second "a.txt" from another folder sees the first
      // as taken.
      out.created << (inFolder(of(item), folder) ? duplicate(item) : copy(item, folderUrl));
    } catch (...) {
      out.problems << line(item, std::current_exception());
    }
  }
  return out;
}

Outcome duplicate(const QList<QUrl>& items) {
  Outcome out;
  // Each copy is finished before the next name is chosen, so an item listed twice gets two
  // differently named copies.
  for (const QUrl& item : items) {
    try {
      out.created << duplicate(item);
    } catch (...) {
      out.problems << line(item, std::current_exception());
    }
  }
  return out;
}

}  // namespace FileActions
