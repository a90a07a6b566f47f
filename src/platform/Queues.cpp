#include "platform/Queues.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace Queues {

namespace {
// The global pools and the serial queues alive now, under one lock; never destroyed, as
// queues made as statics leave the list during the program's exit.
std::mutex& lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<QThreadPool*>& pools() {
  static auto* all = new std::vector<QThreadPool*>;
  return *all;
}
std::vector<std::weak_ptr<QThreadPool>>& serials() {
  static auto* all = new std::vector<std::weak_ptr<QThreadPool>>;
  return *all;
}

// When the application object goes, the global pools' queued jobs are dropped and running ones
// finish first, and every job of a serial queue (file actions among them) runs to its end: a
// job still running while the program's statics are torn down would use them after they died.
void settlePools() {
  std::unique_lock hold(lock());
  const std::vector<QThreadPool*> global = pools();
  hold.unlock();
  for (QThreadPool* pool : global) pool->clear();
  for (QThreadPool* pool : global) pool->waitForDone();
  // Each waited for without the lock (a job may make a queue or a pool); a queue that goes
  // meanwhile leaves its pool to the last holder.
  hold.lock();
  std::vector<std::shared_ptr<QThreadPool>> queues;
  for (const auto& weak : serials())
    if (auto pool = weak.lock()) queues.push_back(std::move(pool));
  hold.unlock();
  for (const auto& pool : queues) pool->waitForDone();
}

// Called with the lock held.
void settleAtTeardown() {
  static bool added = false;
  if (!std::exchange(added, true)) qAddPostRoutine(settlePools);
}

QThreadPool* makePool(const char* name, int threads) {
  auto* pool = new QThreadPool;  // process-wide, never destroyed
  pool->setObjectName(QString::fromLatin1(name));
  pool->setMaxThreadCount(threads);
  const std::lock_guard<std::mutex> hold(lock());
  settleAtTeardown();
  pools().push_back(pool);
  return pool;
}

int cores() { return std::max(2, QThread::idealThreadCount()); }

QThreadPool* applyPool() {
  static QThreadPool* pool = makePool("apply", cores());
  return pool;
}
}  // namespace

QThreadPool* userInitiated() {
  static QThreadPool* pool = makePool("user-initiated", cores());
  return pool;
}

QThreadPool* utility() {
  static QThreadPool* pool = makePool("utility", std::max(2, cores() / 2));
  return pool;
}

void async(QThreadPool* pool, std::function<void()> fn, int priority) { pool->start(std::move(fn), priority); }

void background() {
  // The nice value of background work; an unprivileged thread can never raise it back.
  constexpr int nice = 10;
  thread_local const bool lowered = [] {
    ::setpriority(PRIO_PROCESS, ::id_t(::gettid()), nice);
    return true;
  }();
  (void)lowered;
}

bool isMain() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void onMain(QObject* context, std::function<void()> fn) {
  QObject* target = context ? context : QCoreApplication::instance();
  if (!target) return;
  QPointer<QObject> guard(target);
  QMetaObject::invokeMethod(
      target,
      [guard, fn = std::move(fn)] {
        if (guard) fn();
      },
      Qt::QueuedConnection);
}

namespace {
struct Loop {
  std::size_t n = 0;
  std::function<void(std::size_t)> body;
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;  // guarded by lock
  std::mutex lock;
  std::condition_variable finished;
  std::exception_ptr failure;

  void work() {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      std::exception_ptr caught;
      try {
        body(i);
      } catch (...) {
        caught = std::current_exception();
      }
      std::lock_guard hold(lock);
      if (caught && !failure) failure = caught;
      if (++done == n) finished.notify_all();
    }
  }
};
}  // namespace

void apply(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (n == 0) return;
  if (n == 1) {
    body(0);
    return;
  }
  auto loop = std::make_shared<Loop>();
  loop->n = n;
  loop->body = body;
  std::size_t helpers = std::min<std::size_t>(n - 1, std::size_t(applyPool()->maxThreadCount()));
  for (std::size_t h = 0; h < helpers; ++h) applyPool()->start([loop] { loop->work(); });
  loop->work();
  std::unique_lock hold(loop->lock);
  loop->finished.wait(hold, [&] { return loop->done == n; });
  if (loop->failure) std::rethrow_exception(loop->failure);
}

Serial::Serial(const QString& label) : label_(label), pool_(std::make_shared<QThreadPool>()) {
  pool_->setObjectName(label);
  pool_->setMaxThreadCount(1);
  pool_->setExpiryTimeout(-1);
  const std::lock_guard<std::mutex> hold(lock());
  settleAtTeardown();
  serials().push_back(pool_);
}

Serial::~Serial() {
  {
    const std::lock_guard<std::mutex> hold(lock());
    std::erase_if(serials(), [this](const std::weak_ptr<QThreadPool>& weak) {
      const auto pool = weak.lock();
      return !pool || pool == pool_;
    });
  }
  pool_->waitForDone();
}

void Serial::async(std::function<void()> fn) { pool_->start(std::move(fn)); }

void Serial::sync(const std::function<void()>& fn) {
  std::mutex m;
  std::condition_variable cv;
  bool ran = false;
  std::exception_ptr failure;
  pool_->start([&] {
    try {
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard hold(m);
    ran = true;
    cv.notify_all();
  });
  std::unique_lock hold(m);
  cv.wait(hold, [&] { return ran; });
  if (failure) std::rethrow_exception(failure);
}

bool Serial::drain(int msecs) { return pool_->waitForDone(msecs); }

}  // namespace Queues
