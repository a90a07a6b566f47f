/*
 * Answers questions about paths with lstat, directory reads and the dataless flag, and works out
 * which home, Dropbox and cloud folders apply. The functions that open directories do so inside
 * withoutDownloading, so that looking at a folder does not fetch it. Home and Dropbox are worked
 * out on first use and then shared through places(), which resetForTests overwrites in place, so
 * it must not run beside readers.
 */
#include "files/Disk.h"

#include "files/Listing.h"
#include "platform/Fs.h"
#include "platform/Session.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace Disk {

namespace {

struct Places {
  QString home;
  std::optional<QString> dropbox;
};

QString systemHome() { return QDir::homePath(); }

QString homeFrom(const QStringList& args, const QString& fallback) {
  return Session::testValue(args, QStringLiteral("--demohome")).value_or(fallback);
}

// Uses stat, so a dangling link does not count as existing here, unlike in exists().
bool existsFollowing(const QString& path) {
  struct stat st {};
  return ::stat(Fs::encodeName(path).constData(), &st) == 0;
}

QString real(const QString& path) { return Fs::resolved(path).value_or(path); }

// The first candidate that exists wins: the personal account, then the business one, then the two
// usual places below home. The result has its links resolved, so cloudRoot matches paths written
// in that form.
std::optional<QString> dropboxFrom(const QString& home) {
  QStringList candidates;
  QFile info(home + QStringLiteral("/.dropbox/info.json"));
  if (info.open(QIODevice::ReadOnly)) {
    // Reads at most 1 MiB. A longer file is cut off, fails to parse and leaves only the usual
    // places.
    QJsonDocument doc = QJsonDocument::fromJson(info.read(1 << 20));
    if (doc.isObject()) {
      QJsonObject top = doc.object();
      // A single top-level value that is not an object discards the accounts too: {"personal":
      // {"path": "/a"}, "x": 1} adds no candidate.
      bool allObjects = true;
      for (auto it = top.begin(); it != top.end(); ++it) allObjects = allObjects && it->isObject();
      if (allObjects) {
        for (const char* account : {"personal", "business"}) {
          QJsonValue path = top.value(QLatin1String(account)).toObject().value(QLatin1String("path"));
          if (path.isString()) candidates << path.toString();
        }
      }
    }
  }
  candidates << home + QStringLiteral("/Library/CloudStorage/Dropbox") << home + QStringLiteral("/Dropbox");
  for (const QString& c : candidates)
    if (existsFollowing(c)) return real(c);
  return std::nullopt;
}

std::once_flag placesOnce;
Places& places() {
  static Places p;
  std::call_once(placesOnce, [] {
    p.home = homeFrom(Session::arguments(), systemHome());
    // Looks below the system home and not p.home, so --demohome leaves Dropbox where it is.
    p.dropbox = dropboxFrom(systemHome());
  });
  return p;
}

// Empty until resetForTests sets it; until then cloudRoot uses systemHome().
QString cloudHome;  // the home folder the cloud roots hang from; set with the places

bool isDot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Depth-first walk below a folder that stops at the first online-only entry. Folders below
// that cannot be opened are passed over, as the platform's enumerator does.
bool walkFindsOnline(const QByteArray& folder) {
  // An explicit stack keeps deep trees off the call stack, and each directory is closed before the
  // next is opened, so one descriptor is enough.
  std::vector<QByteArray> pending{folder};
  while (!pending.empty()) {
    QByteArray dir = std::move(pending.back());
    pending.pop_back();
    DIR* d = ::opendir(dir.constData());
    if (!d) continue;
    while (dirent* e = ::readdir(d)) {
      // Following "." would never end, and ".." would leave the folder.
      if (isDot(e->d_name)) continue;
      QByteArray path = dir + '/' + e->d_name;
      // Tested before the kind of entry, so an online-only folder ends the walk without being
      // opened.
      if (Fs::dataless(path)) {
        ::closedir(d);
        return true;
      }
      bool isDir = e->d_type == DT_DIR;
      // Some file systems do not report the type, so lstat decides. Links are not followed in
      // either case, so they cannot lead the walk in circles.
      if (e->d_type == DT_UNKNOWN) {
        auto st = Fs::lstat(path, false);
        isDir = st && st->isDir();
      }
      if (isDir) pending.push_back(path);
    }
    ::closedir(d);
  }
  return false;
}

}  // namespace

bool exists(const QString& path) { return Fs::lstat(path, false).has_value(); }

bool isFolder(const QString& path) {
  auto st = Fs::lstat(path, false);
  return st && st->isDir();
}

// An inode number is unique only within its device, so both are compared. A missing entry is not
// the same as anything, even itself.
bool sameFile(const QString& a, const QString& b) {
  auto sa = Fs::lstat(a, false), sb = Fs::lstat(b, false);
  return sa && sb && sa->dev == sb->dev && sa->ino == sb->ino;
}

bool isOnlineOnly(const QString& path) {
  QByteArray bytes = Fs::encodeName(path);
  return Fs::lstat(bytes, false) && Fs::dataless(bytes);
}

bool holdsOnlineOnly(const QString& path) {
  QByteArray bytes = Fs::encodeName(path);
  auto st = Fs::lstat(bytes, false);
  if (!st) return false;
  if (Fs::dataless(bytes)) return true;
  if (!st->isDir()) return false;
  return withoutDownloading([&] {
    // Opened once just to tell a folder that cannot be read from an empty one; the walk would
    // answer false for both.
    DIR* top = ::opendir(bytes.constData());
    if (!top) return true;  // undecidable: treat it as holding online-only entries
    ::closedir(top);
    return walkFindsOnline(bytes);
  });
}

std::optional<int> count(const QString& path) {
  // Read once, so the whole count follows one setting even if it changes meanwhile.
  const bool hidden = Listing::showHidden.load();
  return withoutDownloading([&]() -> std::optional<int> {
    DIR* d = ::opendir(Fs::encodeName(path).constData());
    if (!d) return std::nullopt;
    int n = 0;
    while (dirent* e = ::readdir(d)) {
      const char* name = e->d_name;
      if (isDot(name)) continue;
      if (!hidden && (name[0] == '.' || std::strncmp(name, "Icon\r", 5) == 0)) continue;
      ++n;
    }
    ::closedir(d);
    return n;
  });
}

const QString& home() { return places().home; }

const std::optional<QString>& dropbox() { return places().dropbox; }

// Dropbox is tried first, as it may lie outside both storage folders. Otherwise the root is the
// first name below one of them: <home>/Library/CloudStorage/X/a/b gives
// <home>/Library/CloudStorage/X, and the storage folder itself gives nothing.
std::optional<QString> cloudRoot(const QString& path) {
  places();
  const auto& d = places().dropbox;
  // The added slash keeps /home/u/Dropbox2 from counting as inside /home/u/Dropbox.
  if (d && (path == *d || path.startsWith(*d + QLatin1Char('/')))) return d;
  QString h = cloudHome.isEmpty() ? systemHome() : cloudHome;
  for (const QString& root :
       {h + QStringLiteral("/Library/CloudStorage/"), h + QStringLiteral("/Library/Mobile Documents/")}) {
    if (!path.startsWith(root)) continue;
    const QStringList pieces = path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) return root + pieces.first();
  }
  return std::nullopt;
}

void resetForTests(const QStringList& arguments, const QString& home) {
  // Uses up the one-time set-up first, so that it cannot replace the values set below.
  places();
  places().home = homeFrom(arguments, home);
  places().dropbox = dropboxFrom(home);
  cloudHome = home;
}

}  // namespace Disk
