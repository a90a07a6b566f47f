#include "files/FolderWatcher.h"

#include "files/Spotlight.h"
#include "platform/Fs.h"
#include "platform/Inotify.h"
#include "platform/Pace.h"
#include "platform/Queues.h"

#include <QSet>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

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

// The tree is watched, and its events read, on a thread of the stream's own; what changed
// comes back to the main thread through arrived(), by the stream's turn, and is gathered there.
class FolderWatcher::Stream {
public:
  Stream(const QStringList& paths, Call call) : call_(std::move(call)) {
    if (!inotify_.valid()) return;
    // The roots are watched at once, so the watcher knows whether it watches anything and no
    // change to a root's own entries is missed; the folders below follow on the thread.
    for (const QString& p : paths) {
      const QByteArray root = trimmed(Fs::encodeName(p));
      if (root.isEmpty()) continue;
      roots_.push_back(root);
      Todo t{int(roots_.size()) - 1, root, 0, Todo::Report::no, false};
      t.watched = add(t);
      if (t.watched) todo_.push_back(t);
    }
    if (watches_.empty()) return;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return;
    turn_ = ++turns();
    live()[turn_] = this;
    timer_ = new QTimer;
    timer_->setSingleShot(true);
    timer_->setInterval(Pace::ms(latencyMs));
    QObject::connect(timer_, &QTimer::timeout, [this] { deliver(); });
    thread_ = std::thread([this] { run(); });
  }

  ~Stream() {
    live().erase(turn_);
    if (thread_.joinable()) {
      stop_ = true;
      const std::uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
      thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    // A handler may release its watcher from inside a delivery: let Qt free the timer once its
    // signal has returned, and cut it off from this object now.
    if (timer_) {
      timer_->disconnect();
      timer_->stop();
      timer_->deleteLater();
    }
  }

  bool ok() const { return timer_ != nullptr; }
  int folders() const { return count_.load(); }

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
    // A folder that appeared while watching may hold changes already: reported when it is
    // watched. One whose making was read is reported even when watched a moment before (the
    // tree's first look may get there first); after lost events, only those not watched yet.
    enum class Report { no, unwatched, made } report;
    bool watched;  // a root the constructor watched: only what lies below is left
  };

  // Streams by turn, on the main thread: a change read by a stream released meanwhile finds
  // no stream and is dropped.
  static std::map<quint64, Stream*>& live() {
    static std::map<quint64, Stream*> streams;
    return streams;
  }
  static quint64& turns() {
    static quint64 n = 0;
    return n;
  }

  static void arrived(quint64 turn, const QStringList& paths) {
    const auto it = live().find(turn);
    if (it == live().end()) return;
    it->second->gather(paths);
  }

  // --- main thread ---

  void gather(const QStringList& paths) {
    for (const QString& p : paths)
      if (!pendingSet_.contains(p)) {
        pendingSet_.insert(p);
        pending_ << p;
      }
    if (!pending_.isEmpty() && !timer_->isActive()) timer_->start();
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

  // --- the stream's thread (and the constructor, before it starts) ---

  // Folders are watched breadth first, so the levels near a root come first; events are read
  // between slices of a large tree.
  static constexpr int slice = 256;

  void run() {
    while (!stop_) {
      for (int done = 0; !todo_.empty() && done < slice && !stop_; ++done) {
        const Todo t = std::move(todo_.front());
        todo_.pop_front();
        t.watched ? list(t) : watchOne(t);
      }
      send();
      pollfd fds[2] = {{inotify_.fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, todo_.empty() ? -1 : 0);
      if (ready < 0 && errno != EINTR) return;
      if (stop_ || (fds[1].revents & POLLIN)) return;
      if (fds[0].revents & POLLIN) readEvents();
    }
  }

  // Watches the folder; true when what lies below it is to be looked at.
  bool add(const Todo& t) {
    if (int(watches_.size()) >= maxFolders) return false;
    std::uint32_t mask = folderMask;
    if (t.depth > 0) mask |= IN_DONT_FOLLOW;
    const int wd = inotify_.add(t.path, mask);
    if (wd < 0) return false;
    bool known = false;  // already watched at this path: look below it all the same
    if (auto it = watches_.find(wd); it != watches_.end()) {
      known = it->second.path == t.path;
      if (!known) byPath_.erase(it->second.path);
    }
    if (!known) {
      watches_[wd] = {t.path, t.root, t.depth};
      byPath_[t.path] = wd;
      count_ = int(watches_.size());
      if (t.depth == 0) watchAncestors(t.root);
    }
    if (t.report == Todo::Report::made || (t.report == Todo::Report::unwatched && !known)) note(t.path);
    return true;
  }

  void watchOne(const Todo& t) {
    if (add(t)) list(t);
  }

  void list(const Todo& t) {
    if (!entersBelow(t.path, t.depth)) return;
    DIR* d = opendir(t.path.constData());
    if (!d) return;
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (n[0] == '.') continue;  // ".", ".." and dot folders
      QByteArray child = inside(t.path, QByteArray(n));
      if (e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && Fs::lstat(child, false).value_or(Fs::Stat{}).isDir()))
        todo_.push_back({t.root, std::move(child), t.depth + 1, t.report, false});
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
    count_ = int(watches_.size());
    if (!above_.contains(wd)) inotify_.remove(wd);  // still needed above a root
  }

  // The root is no longer where it was: report it, and watch whatever now stands there.
  void rootGone(int root) {
    const QByteArray& path = roots_[std::size_t(root)];
    note(path);
    unwatchTree(path);
    todo_.push_back({root, path, 0, Todo::Report::no, false});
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

  void note(const QByteArray& path) { noted_ << Fs::decodeName(path); }

  // What was noted since the last time goes to the main thread, in the order it was read.
  void send() {
    if (noted_.isEmpty()) return;
    Queues::onMain(nullptr, [turn = turn_, paths = std::exchange(noted_, {})] { arrived(turn, paths); });
  }

  void readEvents() {
    for (const Inotify::Event& e : inotify_.read()) {
      if (e.mask & IN_Q_OVERFLOW) {
        // Events were lost: every root may have changed anywhere, and folders made meanwhile
        // are not watched yet.
        for (std::size_t r = 0; r < roots_.size(); ++r) {
          note(roots_[r]);
          todo_.push_back({int(r), roots_[r], 0, Todo::Report::unwatched, false});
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
          count_ = int(watches_.size());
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
          todo_.push_back({w.root, child, w.depth + 1, Todo::Report::made, false});
      }
    }
  }

  Call call_;
  Inotify inotify_;
  // The thread's own once it has started.
  std::vector<QByteArray> roots_;
  std::map<int, Watch> watches_;
  std::map<QByteArray, int> byPath_;
  std::map<int, std::set<int>> above_;  // watches of folders above roots, and their roots
  std::deque<Todo> todo_;
  QStringList noted_;
  std::atomic<int> count_ = 0;
  std::atomic<bool> stop_ = false;
  int wake_ = -1;
  std::thread thread_;
  // The main thread's.
  quint64 turn_ = 0;
  QStringList pending_;
  QSet<QString> pendingSet_;
  QTimer* timer_ = nullptr;
};

FolderWatcher::FolderWatcher(const QStringList& paths, Call call) : call_(std::move(call)) {
  if (paths.isEmpty()) return;
  auto stream = std::make_unique<Stream>(paths, call_);
  if (stream->ok()) stream_ = std::move(stream);
}

FolderWatcher::~FolderWatcher() = default;

int FolderWatcher::folders() const { return stream_ ? stream_->folders() : 0; }
