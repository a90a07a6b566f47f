#include "files/FolderWatcher.h"

#include "files/Spotlight.h"
#include "platform/Fs.h"
#include "platform/Inotify.h"

#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>

namespace {

constexpr std::uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                     IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_EXCL_UNLINK;

QByteArray trimmed(QByteArray p) {
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p;
}

}  // namespace

class FolderWatcher::Stream {
public:
  Stream(const QStringList& paths, Call call) : call_(std::move(call)) {
    if (!inotify_.valid()) return;
    for (const QString& p : paths) {
      const QByteArray root = trimmed(Fs::encodeName(p));
      if (root.isEmpty()) continue;
      roots_.push_back(root);
      watchTree(int(roots_.size()) - 1, root, 0, nullptr);
    }
    if (watches_.empty()) return;
    timer_ = new QTimer;
    timer_->setSingleShot(true);
    timer_->setInterval(latencyMs);
    QObject::connect(timer_, &QTimer::timeout, [this] { deliver(); });
    notifier_ = new QSocketNotifier(inotify_.fd(), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { readEvents(); });
  }

  ~Stream() {
    // A handler may release its watcher from inside a delivery: let Qt free these once
    // their signal has returned, and cut them off from this object now.
    for (QObject* o : {static_cast<QObject*>(timer_), static_cast<QObject*>(notifier_)}) {
      if (!o) continue;
      o->disconnect();
      o->deleteLater();
    }
    if (notifier_) notifier_->setEnabled(false);
    if (timer_) timer_->stop();
  }

  bool ok() const { return !watches_.empty(); }
  int folders() const { return int(watches_.size()); }

private:
  struct Watch {
    QByteArray path;
    int root;
    int depth;
  };

  // Watches a folder and the folders below it; returns how many were added and notes each
  // new one in `fresh`.
  int watchTree(int root, const QByteArray& path, int depth, std::vector<QByteArray>* fresh) {
    if (int(watches_.size()) >= maxFolders) return 0;
    std::uint32_t mask = folderMask;
    if (depth > 0) mask |= IN_DONT_FOLLOW;
    const int wd = inotify_.add(path, mask);
    if (wd < 0) return 0;
    int added = 0;
    if (auto it = watches_.find(wd); it != watches_.end()) {
      if (it->second.path == path) return 0;  // already watched here
      byPath_.erase(it->second.path);
    } else {
      added = 1;
    }
    watches_[wd] = {path, root, depth};
    byPath_[path] = wd;
    if (fresh) fresh->push_back(path);
    if (depth >= maxDepth) return added;
    const QString rootText = Fs::decodeName(roots_[std::size_t(root)]);
    std::vector<QByteArray> children;
    if (DIR* d = opendir(path.constData())) {
      while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.') continue;  // ".", ".." and dot folders are noise
        QByteArray child = path + '/' + n;
        if (e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && Fs::lstat(child, false).value_or(Fs::Stat{}).isDir()))
          children.push_back(std::move(child));
      }
      closedir(d);
    }
    for (const QByteArray& child : children)
      if (!Spotlight::isNoise(Fs::decodeName(child), rootText)) added += watchTree(root, child, depth + 1, fresh);
    return added;
  }

  void unwatch(int wd) {
    auto it = watches_.find(wd);
    if (it == watches_.end()) return;
    byPath_.erase(it->second.path);
    watches_.erase(it);
    inotify_.remove(wd);
  }

  // Stops watching the folder and everything below it.
  void unwatchTree(const QByteArray& path) {
    std::vector<int> gone;
    if (auto it = byPath_.find(path); it != byPath_.end()) gone.push_back(it->second);
    const QByteArray prefix = path + '/';
    for (auto it = byPath_.lower_bound(prefix); it != byPath_.end() && it->first.startsWith(prefix); ++it)
      gone.push_back(it->second);
    for (int wd : gone) unwatch(wd);
  }

  void note(const QByteArray& path) {
    const QString p = Fs::decodeName(path);
    if (!pendingSet_.contains(p)) {
      pendingSet_.insert(p);
      pending_ << p;
    }
    if (!timer_->isActive()) timer_->start();
  }

  void rescanRoot(int root) {
    std::vector<QByteArray> fresh;
    watchTree(root, roots_[std::size_t(root)], 0, &fresh);
    for (const auto& p : fresh) note(p);
  }

  void readEvents() {
    for (const Inotify::Event& e : inotify_.read()) {
      if (e.mask & IN_Q_OVERFLOW) {
        // Events were lost: every root may have changed anywhere, and folders made meanwhile
        // are not watched yet.
        for (std::size_t r = 0; r < roots_.size(); ++r) {
          note(roots_[r]);
          rescanRoot(int(r));
        }
        continue;
      }
      if (e.mask & IN_IGNORED) {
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
          if (w.depth == 0) {
            // The watched folder itself went away: report it, and watch whatever now
            // stands at its path.
            note(w.path);
            unwatchTree(w.path);
            rescanRoot(w.root);
          }
          continue;
        }
        if (e.mask & IN_ATTRIB) note(w.path);
        continue;
      }
      note(w.path);
      if (!(e.mask & IN_ISDIR)) continue;
      const QByteArray child = w.path + '/' + e.name;
      if (e.mask & (IN_MOVED_FROM | IN_DELETE)) {
        unwatchTree(child);
      } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
        const QString rootText = Fs::decodeName(roots_[std::size_t(w.root)]);
        if (w.depth < maxDepth && !Spotlight::isNoise(Fs::decodeName(child), rootText)) {
          // Folders made inside it before the watch stood are reported, so nothing made in
          // that moment is missed.
          std::vector<QByteArray> fresh;
          watchTree(w.root, child, w.depth + 1, &fresh);
          for (const auto& p : fresh) note(p);
        }
      }
    }
  }

  void deliver() {
    if (pending_.isEmpty()) return;
    const QStringList paths = std::move(pending_);
    pending_.clear();
    pendingSet_.clear();
    // The handler may release the watcher: call a copy, and touch nothing afterwards.
    const Call call = call_;
    if (call) call(paths);
  }

  Call call_;
  Inotify inotify_;
  std::vector<QByteArray> roots_;
  std::map<int, Watch> watches_;
  std::map<QByteArray, int> byPath_;
  QStringList pending_;
  QSet<QString> pendingSet_;
  QTimer* timer_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

FolderWatcher::FolderWatcher(const QStringList& paths, Call call) : call_(std::move(call)) {
  if (paths.isEmpty()) return;
  auto stream = std::make_unique<Stream>(paths, call_);
  if (stream->ok()) stream_ = std::move(stream);
}

FolderWatcher::~FolderWatcher() = default;

int FolderWatcher::folders() const { return stream_ ? stream_->folders() : 0; }
