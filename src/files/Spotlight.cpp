#include "files/Spotlight.h"

#include "files/Disk.h"
#include "files/SpotlightQuery.h"
#include "files/Tags.h"
#include "platform/Fs.h"
#include "platform/Queues.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Spotlight {

namespace {

using Clock = std::chrono::steady_clock;

// Deeper trees than this are not entered: no real work folder is that deep, and a bind
// mount loop must not run forever.
constexpr int maxDepth = 128;
// A scope's scan stops after this many entries; the answer is then the newest among them.
constexpr std::size_t maxScanned = 400000;
// All kept scans together hold at most this many entries (about 40 bytes and a path each).
constexpr std::size_t maxKept = 1000000;

struct Named {
  QByteArray name;
  unsigned char type;
};

// The names in a folder, without "." and "..", in the order the folder gives them.
std::vector<Named> namesIn(const QByteArray& folder) {
  std::vector<Named> out;
  DIR* d = opendir(folder.constData());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    out.push_back({QByteArray(n), e->d_type});
  }
  closedir(d);
  return out;
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
  QByteArray p = folder;
  if (!p.endsWith('/')) p += '/';
  p += name;
  return p;
}

// Whether an entry can be entered: a real directory (never a link to one), and not an
// online-only placeholder while downloads are off, since listing it would fetch it.
bool enterable(const QByteArray& path, unsigned char type) {
  if (type == DT_UNKNOWN) {
    auto st = Fs::lstat(path, false);
    if (!st || !st->isDir()) return false;
  } else if (type != DT_DIR) {
    return false;
  }
  return !(Fs::downloadsOff() && Fs::dataless(path));
}

// Visits every entry below root in pre-order, in folder order. visit(path, name, type)
// answers whether to go on: -1 stop everything, 0 do not enter this entry, 1 enter it when
// it is a folder.
template <typename Visit>
void enumerate(const QByteArray& root, Visit&& visit) {
  struct Level {
    QByteArray path;
    std::vector<Named> names;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({root, namesIn(root), 0});
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next >= top.names.size()) {
      stack.pop_back();
      continue;
    }
    const Named& n = top.names[top.next++];
    QByteArray path = joined(top.path, n.name);
    const int go = visit(path, n.name, n.type);
    if (go < 0) return;
    if (go > 0 && int(stack.size()) < maxDepth && enterable(path, n.type)) {
      auto names = namesIn(path);
      stack.push_back({std::move(path), std::move(names), 0});
    }
  }
}

bool walkRule(const QString& n) {
  return n.startsWith(u'.') || n.startsWith(QLatin1String("_claude-temp")) || n == u"node_modules" || n == u"Library" ||
         n.endsWith(QLatin1String(".app")) || n.endsWith(QLatin1String(".photoslibrary"));
}

bool noiseRule(const QString& n) { return walkRule(n) || n == u"__pycache__" || n == u"worktrees"; }

QString trimmedPath(QString p) {
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return p;
}

// --- Scans of a scope, kept for a few seconds ---

struct Entry {
  std::int64_t changed;  // ms since 1970
  std::size_t at;        // path bytes in the arena
  std::uint32_t length;
  std::uint32_t nameAt;  // where the name starts within the path
  bool regular;
  bool folder;
};

struct Scan {
  std::string arena;
  std::vector<Entry> entries;
  Clock::time_point made;

  QByteArray path(const Entry& e) const { return QByteArray::fromRawData(arena.data() + e.at, qsizetype(e.length)); }
  QByteArray name(const Entry& e) const {
    return QByteArray::fromRawData(arena.data() + e.at + e.nameAt, qsizetype(e.length - e.nameAt));
  }
};

// The walk rules on raw name bytes (they are all ASCII).
bool prunedBytes(const char* n, std::size_t len) {
  auto ends = [&](const char* tail) {
    const std::size_t t = std::strlen(tail);
    return len >= t && std::memcmp(n + len - t, tail, t) == 0;
  };
  return n[0] == '.' || std::strncmp(n, "_claude-temp", 12) == 0 || std::strcmp(n, "node_modules") == 0 ||
         std::strcmp(n, "Library") == 0 || ends(".app") || ends(".photoslibrary");
}

struct Todo {
  QByteArray path;
  int depth;
};

// What one folder of a scan holds, and the folders to enter next.
struct Part {
  std::string arena;
  std::vector<Entry> entries;
  std::vector<Todo> next;
};

void listFolder(const Todo& dir, bool downloadsOff, Part& out) {
  DIR* d = opendir(dir.path.constData());
  if (!d) return;
  const int fd = dirfd(d);
  const QByteArray prefix = dir.path.endsWith('/') ? dir.path : dir.path + '/';
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.') continue;  // also "." and ".."
    struct stat st;
    if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::size_t len = std::strlen(n);
    Entry entry;
    entry.changed = std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    entry.at = out.arena.size();
    entry.length = std::uint32_t(std::size_t(prefix.size()) + len);
    entry.nameAt = std::uint32_t(prefix.size());
    entry.regular = S_ISREG(st.st_mode);
    entry.folder = S_ISDIR(st.st_mode);
    out.arena.append(prefix.constData(), std::size_t(prefix.size()));
    out.arena.append(n, len);
    out.entries.push_back(entry);
    if (entry.folder && dir.depth + 1 < maxDepth && !prunedBytes(n, len)) {
      QByteArray path = prefix + QByteArray(n, qsizetype(len));
      // Listing an online-only folder would fetch it.
      if (!(downloadsOff && Fs::dataless(path))) out.next.push_back({std::move(path), dir.depth + 1});
    }
  }
  closedir(d);
}

// Everything below the scope that an index would hold: dot entries are left out, and the
// noise folders are listed but not entered. One level of folders at a time, read in
// parallel; the order does not matter, since the answer is sorted.
std::shared_ptr<const Scan> scanTree(const QString& scope, const Stop& stop) {
  auto scan = std::make_shared<Scan>();
  const bool off = Fs::downloadsOff();
  std::vector<Todo> level{{Fs::encodeName(scope), 0}};
  while (!level.empty() && scan->entries.size() < maxScanned) {
    if (stop.stopped()) return nullptr;
    std::vector<Part> parts(level.size());
    Queues::apply(level.size(), [&](std::size_t i) {
      if (!stop.stopped()) listFolder(level[i], off, parts[i]);
    });
    std::vector<Todo> next;
    for (Part& part : parts) {
      const std::size_t base = scan->arena.size();
      scan->arena += part.arena;
      for (Entry e : part.entries) {
        e.at += base;
        scan->entries.push_back(e);
      }
      for (Todo& t : part.next) next.push_back(std::move(t));
    }
    level = std::move(next);
  }
  if (stop.stopped()) return nullptr;
  if (scan->entries.size() > maxScanned) scan->entries.resize(maxScanned);
  scan->made = Clock::now();
  return scan;
}

struct Slot {
  std::shared_ptr<const Scan> scan;  // empty while a thread is still scanning
};

// Searches run on pool threads that may still be scanning while the process ends; the kept
// scans, their lock and the timing hook are therefore never destroyed, so a late search
// never touches freed memory on the way out.
struct Kept {
  std::mutex lock;
  std::condition_variable done;
  std::map<QString, std::shared_ptr<Slot>> scans;
};
Kept& keptScans() {
  static Kept* k = new Kept;
  return *k;
}

bool fresh(const Scan& s) { return Clock::now() - s.made < std::chrono::milliseconds(scanKeptMs); }

// The scope's scan: a kept one, the one another thread is making, or a new one. Nothing when
// the caller stops.
std::shared_ptr<const Scan> scanOf(const QString& scope, const Stop& stop) {
  std::unique_lock lock(keptScans().lock);
  for (auto it = keptScans().scans.begin(); it != keptScans().scans.end();)
    it = it->second->scan && !fresh(*it->second->scan) ? keptScans().scans.erase(it) : std::next(it);
  for (;;) {
    if (stop.stopped()) return nullptr;
    auto it = keptScans().scans.find(scope);
    if (it == keptScans().scans.end()) break;
    if (it->second->scan) {
      if (fresh(*it->second->scan)) return it->second->scan;
      keptScans().scans.erase(it);
      break;
    }
    keptScans().done.wait_for(lock, std::chrono::milliseconds(50));
  }
  auto slot = std::make_shared<Slot>();
  keptScans().scans[scope] = slot;
  lock.unlock();
  auto scan = scanTree(scope, stop);
  lock.lock();
  auto it = keptScans().scans.find(scope);
  if (it != keptScans().scans.end() && it->second == slot) {
    if (scan)
      slot->scan = scan;
    else
      keptScans().scans.erase(it);  // abandoned: whoever waits scans for itself
  }
  // Kept scans of huge trees must not pile up: past the cap, the oldest others go first.
  for (;;) {
    std::size_t kept = 0;
    auto oldest = keptScans().scans.end();
    for (auto i = keptScans().scans.begin(); i != keptScans().scans.end(); ++i) {
      const auto& s = i->second->scan;
      if (!s) continue;
      kept += s->entries.size();
      if (s != scan && (oldest == keptScans().scans.end() || s->made < oldest->second->scan->made)) oldest = i;
    }
    if (kept <= maxKept || oldest == keptScans().scans.end()) break;
    keptScans().scans.erase(oldest);
  }
  keptScans().done.notify_all();
  return scan;
}

std::mutex& logLock() {
  static auto* m = new std::mutex;
  return *m;
}
LogHook& hook() {
  static auto* h = new LogHook;
  return *h;
}

}  // namespace

LogHook log() {
  std::lock_guard g(logLock());
  return hook();
}

void setLog(LogHook h) {
  std::lock_guard g(logLock());
  hook() = std::move(h);
}

void forgetScans() {
  std::lock_guard g(keptScans().lock);
  for (auto it = keptScans().scans.begin(); it != keptScans().scans.end();)
    it = it->second->scan ? keptScans().scans.erase(it) : std::next(it);
}

void forgetScans(const QStringList& changed) {
  std::lock_guard g(keptScans().lock);
  for (auto it = keptScans().scans.begin(); it != keptScans().scans.end();) {
    const QString& scope = it->first;
    const bool holds = std::any_of(changed.begin(), changed.end(), [&](const QString& c) {
      const QString p = trimmedPath(c);
      return p == scope || p.startsWith(scope.endsWith(u'/') ? scope : scope + u'/');
    });
    it = holds && it->second->scan ? keptScans().scans.erase(it) : std::next(it);
  }
}

QStringList find(const QString& query, const QStringList& scopes, int limit, const Stop& stop) {
  QElapsedTimer timer;
  timer.start();
  QStringList out;
  const auto q = Query::parse(query);
  if (q && limit > 0) {
    Fs::DownloadsOff off;
    struct Hit {
      std::int64_t changed;
      const Scan* scan;
      const Entry* entry;
    };
    std::vector<std::shared_ptr<const Scan>> held;
    std::vector<Hit> hits;
    QSet<QString> done;
    for (const QString& s : scopes) {
      const QString scope = trimmedPath(s);
      if (scope.isEmpty() || done.contains(scope)) continue;
      done.insert(scope);
      auto scan = scanOf(scope, stop);
      if (!scan) continue;
      held.push_back(scan);
      // Entries are judged in parallel chunks; tag queries read an attribute for each.
      constexpr std::size_t chunk = 4096;
      const std::size_t n = scan->entries.size();
      std::vector<std::vector<Hit>> found((n + chunk - 1) / chunk);
      Queues::apply(found.size(), [&](std::size_t c) {
        if (stop.stopped()) return;
        Fs::DownloadsOff offHere;
        for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i) {
          const Entry& e = scan->entries[i];
          Facts f;
          f.name = Fs::decodeName(scan->name(e));
          f.regular = e.regular;
          f.folder = e.folder;
          f.changed = e.changed;
          if (q->readsTags()) f.tags = [&] { return Tags::read(Fs::decodeName(scan->path(e))); };
          if (q->matches(f)) found[c].push_back({e.changed, scan.get(), &e});
        }
      });
      for (auto& part : found) hits.insert(hits.end(), part.begin(), part.end());
    }
    if (!stop.stopped()) {
      std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.changed != b.changed) return a.changed > b.changed;
        return a.scan->path(*a.entry) < b.scan->path(*b.entry);
      });
      // Scopes may overlap (a cloud folder inside documents): each path once.
      QSet<QByteArray> seen;
      for (const Hit& h : hits) {
        const QByteArray p = h.scan->path(*h.entry);
        if (seen.contains(p)) continue;
        seen.insert(QByteArray(p.constData(), p.size()));
        out << Fs::decodeName(p);
        if (out.size() >= limit) break;
      }
    }
  }
  if (const LogHook h = log())
    h(QString::asprintf("search, %d asked: %.0f ms", limit, double(timer.nsecsElapsed()) / 1e6));
  return out;
}

std::vector<Item> walk(const QString& folder, double seconds, const std::function<bool(const QString&)>& match,
                       const Stop& stop) {
  return Disk::withoutDownloading([&] {
    std::vector<Item> out;
    const QByteArray root = Fs::encodeName(folder);
    struct stat st;  // the folder itself may be reached through a link
    if (::stat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, seconds)));
    std::size_t count = 0;
    enumerate(root, [&](const QByteArray& path, const QByteArray& nameBytes, unsigned char) {
      ++count;
      if (count % 256 == 0 && (Clock::now() > deadline || stop.stopped())) return -1;
      const QString name = Fs::decodeName(nameBytes);
      if (walkRule(name)) return 0;
      if (match(name)) {
        if (auto item = Item::init(Fs::decodeName(path))) {
          out.push_back(std::move(*item));
          if (out.size() >= 5000) return -1;
        }
      }
      return 1;
    });
    if (stop.stopped()) out.clear();
    return out;
  });
}

std::vector<Item> walk(const QString& folder, const std::function<bool(const QString&)>& match) {
  return walk(folder, 3.0, match);
}

bool prunes(const QString& name) { return walkRule(name); }

bool noiseName(const QString& name) { return noiseRule(name); }

bool isNoise(const QString& path, const QString& root) {
  const QStringList parts = path.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i + 1 < parts.size(); ++i)
    if (noiseRule(parts[i])) return true;
  const QString last = trimmedPath(path).section(u'/', -1);
  return last.startsWith(u'.');
}

QStringList workFolders() {
  const QString home = QDir::homePath();
  QStringList candidates;
  for (auto where :
       {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation}) {
    const QString p = trimmedPath(QStandardPaths::writableLocation(where));
    // A user folder switched off points at home itself; searching all of home is not meant.
    if (!p.isEmpty() && p != home && !candidates.contains(p)) candidates << p;
  }
  const QString cloud = home + QStringLiteral("/Library/CloudStorage");
  for (const auto& n : namesIn(Fs::encodeName(cloud))) {
    const QString name = Fs::decodeName(n.name);
    if (name.startsWith(u'.') || name == u"private") continue;
    candidates << cloud + u'/' + name;
  }
  candidates << home + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
  if (const auto& box = Disk::dropbox(); box && !candidates.contains(*box)) candidates << *box;
  QStringList out;
  for (const QString& c : candidates) {
    struct stat st;
    if (::stat(Fs::encodeName(c).constData(), &st) == 0) out << c;
  }
  return out;
}

}  // namespace Spotlight
