#pragma once
// Reports changes below a set of folders. Events come on the main thread, gathered over
// 0.3 s, as the paths of the folders whose contents changed; a watched folder that is moved
// or deleted is reported itself, and so is every watched folder when the system drops
// events. Releasing the watcher ends the watching; no call comes after that.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FolderWatcher {
public:
  using Call = std::function<void(const QStringList& paths)>;

  static constexpr int latencyMs = 300;
  // Below a watched folder, folders deeper than this, or past this many, are not watched.
  static constexpr int maxDepth = 16;
  static constexpr int maxFolders = 8192;

  // Create and release on the main thread. No paths (or none that can be watched): nothing
  // is watched and call never runs.
  FolderWatcher(const QStringList& paths, Call call);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  bool watching() const { return stream_ != nullptr; }
  // How many folders are watched now (for tests and diagnostics).
  int folders() const;

  class Stream;

private:
  std::unique_ptr<Stream> stream_;
  Call call_;
};
