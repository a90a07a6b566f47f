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
#include <vector>

namespace Queues {

namespace {
std::vector<QThreadPool*>& pools() {
  static std::vector<QThreadPool*> all;
  return all;
}

// When the application object goes, queued jobs are dropped and running ones finish first: a
// job still running while the program's statics are torn down would use them after they died.
void settlePools() {
  for (QThreadPool* pool : pools()) pool->clear();
  for (QThreadPool* pool : pools()) pool->waitForDone();
}

QThreadPool* makePool(const char* name, int threads) {
  auto* pool = new QThreadPool;  // process-wide, never destroyed
  pool->setObjectName(QString::fromLatin1(name));
  pool->setMaxThreadCount(threads);
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  if (pools().empty()) qAddPostRoutine(settlePools);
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

Serial::Serial(const QString& label) : label_(label), pool_(std::make_unique<QThreadPool>()) {
  pool_->setObjectName(label);
  pool_->setMaxThreadCount(1);
  pool_->setExpiryTimeout(-1);
}

Serial::~Serial() { pool_->waitForDone(); }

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
