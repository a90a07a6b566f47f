#include "files/FolderWatcher.h"

#include "files/Spotlight.h"
#include "platform/Fs.h"
#include "platform/Inotify.h"
#include "platform/Pace.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <map>
#include <set>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>

namespace {

constexpr std::uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

QByteArray trimmed(QByteArray p) {
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p;
}

QByteArray inside(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

class FolderWatcher::Stream {
public:
  Stream(const QStringList& paths, Call call) : call_(std::move(call)) {
    if (!inotify_.valid()) return;
    timer_ = new QTimer;
    timer_->setSingleShot(true);
    timer_->setInterval(Pace::ms(latencyMs));
    QObject::connect(timer_, &QTimer::timeout, [this] { deliver(); });
    more_ = new QTimer;
    more_->setSingleShot(true);
    more_->setInterval(0);
    QObject::connect(more_, &QTimer::timeout, [this] { pump(); });
    for (const QString& p : paths) {
      const QByteArray root = trimmed(Fs::encodeName(p));
      if (root.isEmpty()) continue;
      roots_.push_back(root);
      todo_.push_back({int(roots_.size()) - 1, root, 0, false});
    }
    pump();
    if (watches_.empty()) return;
    notifier_ = new QSocketNotifier(inotify_.fd(), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { readEvents(); });
  }

  ~Stream() {
    // A handler may release its watcher from inside a delivery: let Qt free these once
    // their signal has returned, and cut them off from this object now.
    for (QObject* o : {static_cast<QObject*>(timer_), static_cast<QObject*>(more_), static_cast<QObject*>(notifier_)}) {
      if (!o) continue;
      o->disconnect();
      o->deleteLater();
    }
    if (notifier_) notifier_->setEnabled(false);
    if (timer_) timer_->stop();
    if (more_) more_->stop();
  }

  bool ok() const { return !watches_.empty(); }
  int folders() const { return int(watches_.size()); }

private:
  struct Watch {
    QByteArray path;
    int root;
    int depth;
  };
  struct Todo {
    int root;
    QByteArray path;
    int depth;
    bool report;  // a folder that appeared while watching: it may already hold changes
  };

  // Folders are watched breadth first, so the levels near a root come first. Small trees
  // are watched at once; a large one goes on in slices of a few milliseconds between events,
  // so the window never waits for it (a folder in /tmp watches all of /tmp: a thousand
  // folders there took a quarter of a second).
  static constexpr int atOnce = 64;
  static constexpr qint64 sliceNs = 3'000'000;

  void pump() {
    QElapsedTimer spent;
    spent.start();
    for (int done = 0; !todo_.empty() && (done < atOnce || spent.nsecsElapsed() < sliceNs); ++done) {
      Todo t = std::move(todo_.front());
      todo_.pop_front();
      watchOne(t);
    }
    if (!todo_.empty() && more_) more_->start();
  }

  void watchOne(const Todo& t) {
    if (int(watches_.size()) >= maxFolders) return;
    std::uint32_t mask = folderMask;
    if (t.depth > 0) mask |= IN_DONT_FOLLOW;
    const int wd = inotify_.add(t.path, mask);
    if (wd < 0) return;
    bool known = false;  // already watched at this path: look below it all the same
    if (auto it = watches_.find(wd); it != watches_.end()) {
      known = it->second.path == t.path;
      if (!known) byPath_.erase(it->second.path);
    }
    if (!known) {
      watches_[wd] = {t.path, t.root, t.depth};
      byPath_[t.path] = wd;
      if (t.report) note(t.path);
      if (t.depth == 0) watchAncestors(t.root);
    }
    if (!entersBelow(t.path, t.depth)) return;
    DIR* d = opendir(t.path.constData());
    if (!d) return;
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (n[0] == '.') continue;  // ".", ".." and dot folders
      QByteArray child = inside(t.path, QByteArray(n));
      if (e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && Fs::lstat(child, false).value_or(Fs::Stat{}).isDir()))
        todo_.push_back({t.root, std::move(child), t.depth + 1, t.report});
    }
    closedir(d);
  }

  // Inside a noise folder below a root nothing counts; dot folders are noise themselves
  // and never watched.
  static bool entersBelow(const QByteArray& path, int depth) {
    if (depth >= maxDepth) return false;
    return depth == 0 || !Spotlight::noiseName(Fs::decodeName(path.mid(path.lastIndexOf('/') + 1)));
  }

  // A root also moves when a folder above it is renamed or moved: the folders above each
  // root are watched for that alone (added to whatever else watches them).
  void watchAncestors(int root) {
    QByteArray p = roots_[std::size_t(root)];
    while (p.size() > 1) {
      const qsizetype slash = p.lastIndexOf('/');
      if (slash < 0) break;
      p = slash == 0 ? QByteArray("/") : p.left(slash);
      const int wd = inotify_.add(p, IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_MASK_ADD);
      if (wd >= 0) above_[wd].insert(root);
    }
  }

  void unwatch(int wd) {
    auto it = watches_.find(wd);
    if (it == watches_.end()) return;
    byPath_.erase(it->second.path);
    watches_.erase(it);
    if (!above_.contains(wd)) inotify_.remove(wd);  // still needed above a root
  }

  // The root is no longer where it was: report it, and watch whatever now stands there.
  void rootGone(int root) {
    const QByteArray& path = roots_[std::size_t(root)];
    note(path);
    unwatchTree(path);
    todo_.push_back({root, path, 0, false});
  }

  // Stops watching the folder and everything below it.
  void unwatchTree(const QByteArray& path) {
    std::vector<int> gone;
    if (auto it = byPath_.find(path); it != byPath_.end()) gone.push_back(it->second);
    const QByteArray prefix = inside(path, QByteArray());
    for (auto it = byPath_.lower_bound(prefix); it != byPath_.end() && it->first.startsWith(prefix); ++it)
      gone.push_back(it->second);
    for (int wd : gone) unwatch(wd);
    std::erase_if(todo_, [&](const Todo& t) { return t.path == path || t.path.startsWith(prefix); });
  }

  void note(const QByteArray& path) {
    const QString p = Fs::decodeName(path);
    if (!pendingSet_.contains(p)) {
      pendingSet_.insert(p);
      pending_ << p;
    }
    if (!timer_->isActive()) timer_->start();
  }

  void readEvents() {
    for (const Inotify::Event& e : inotify_.read()) {
      if (e.mask & IN_Q_OVERFLOW) {
        // Events were lost: every root may have changed anywhere, and folders made meanwhile
        // are not watched yet.
        for (std::size_t r = 0; r < roots_.size(); ++r) {
          note(roots_[r]);
          todo_.push_back({int(r), roots_[r], 0, true});
        }
        continue;
      }
      if (e.name.isEmpty() && (e.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT))) {
        if (auto up = above_.find(e.wd); up != above_.end()) {
          const std::set<int> moved = up->second;
          for (int r : moved) rootGone(r);
        }
      }
      if (e.mask & IN_IGNORED) {
        above_.erase(e.wd);
        if (auto it = watches_.find(e.wd); it != watches_.end()) {
          byPath_.erase(it->second.path);
          watches_.erase(it);
        }
        continue;
      }
      auto it = watches_.find(e.wd);
      if (it == watches_.end()) continue;  // a folder no longer watched
      const Watch w = it->second;
      if (e.name.isEmpty()) {
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          if (w.depth == 0) rootGone(w.root);  // the watched folder itself went away
          continue;
        }
        if (e.mask & IN_ATTRIB) note(w.path);
        continue;
      }
      note(w.path);
      if (!(e.mask & IN_ISDIR)) continue;
      const QByteArray child = inside(w.path, e.name);
      if (e.mask & (IN_MOVED_FROM | IN_DELETE)) {
        unwatchTree(child);
      } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
        // Folders made inside it before its watch stood are reported, so nothing made in
        // that moment is missed.
        if (!e.name.startsWith('.') && entersBelow(w.path, w.depth))
          todo_.push_back({w.root, child, w.depth + 1, true});
      }
    }
    pump();
  }

  void deliver() {
    if (pending_.isEmpty()) return;
    const QStringList paths = std::move(pending_);
    pending_.clear();
    pendingSet_.clear();
    // A search right after this must not answer from a scan made before the change.
    Spotlight::forgetScans(paths);
    // The handler may release the watcher: call a copy, and touch nothing afterwards.
    const Call call = call_;
    if (call) call(paths);
  }

  Call call_;
  Inotify inotify_;
  std::vector<QByteArray> roots_;
  std::map<int, Watch> watches_;
  std::map<QByteArray, int> byPath_;
  std::map<int, std::set<int>> above_;  // watches of folders above roots, and their roots
  std::deque<Todo> todo_;
  QStringList pending_;
  QSet<QString> pendingSet_;
  QTimer* timer_ = nullptr;
  QTimer* more_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

FolderWatcher::FolderWatcher(const QStringList& paths, Call call) : call_(std::move(call)) {
  if (paths.isEmpty()) return;
  auto stream = std::make_unique<Stream>(paths, call_);
  if (stream->ok()) stream_ = std::move(stream);
}

FolderWatcher::~FolderWatcher() = default;

int FolderWatcher::folders() const { return stream_ ? stream_->folders() : 0; }
