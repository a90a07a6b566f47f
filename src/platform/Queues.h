#pragma once
// Background queues: the global pools, serial queues, a concurrent loop and hand-back to the
// main thread.
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <functional>
#include <memory>

namespace Queues {

// Shared pools for work the user waits for, and for housekeeping.
QThreadPool* userInitiated();
QThreadPool* utility();

// Runs `fn` on `pool`.
void async(QThreadPool* pool, std::function<void()> fn, int priority = 0);

// Lowers the calling thread's priority for the rest of its life (once; later calls do
// nothing), so that its work gives way to the main thread when they share the cores. Threads
// it starts inherit the lower priority. Qt's own thread priorities do nothing here: under
// Linux's normal scheduler only a thread's nice value counts.
void background();

// Runs `fn` on the main thread, unless `context` is destroyed first. A null context means
// the application object. Work on another thread passes null and checks a QPointer it took on
// the main thread: the context's pointer is read here, on the calling thread, where the object
// may be going at that very moment.
void onMain(QObject* context, std::function<void()> fn);
bool isMain();

// Runs body(0) … body(n-1) concurrently and returns when all have finished. The caller takes
// part, so the loop finishes even when every pool thread is busy (or when it is called from a
// pool thread); the first exception a body throws is rethrown here after the loop.
void apply(std::size_t n, const std::function<void(std::size_t)>& body);

// A queue that runs its jobs one at a time, in the order they were queued, on a thread of its
// own.
class Serial {
public:
  explicit Serial(const QString& label);
  ~Serial();
  Serial(const Serial&) = delete;
  Serial& operator=(const Serial&) = delete;

  const QString& label() const { return label_; }
  void async(std::function<void()> fn);
  // Runs `fn` on the queue and waits for it. Never call it from a job of the same queue.
  void sync(const std::function<void()>& fn);
  // Waits until every queued job has run (for tests and shutdown).
  bool drain(int msecs = -1);

private:
  QString label_;
  std::shared_ptr<QThreadPool> pool_;  // shared with the application's teardown while it waits
};

}  // namespace Queues
