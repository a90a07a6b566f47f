#pragma once
// A reference cell that carries a result out of a completion handler. The waiting side and the
// working side share ownership (std::shared_ptr<Box<T>>), so an answer that arrives after the
// waiter gave up writes into a cell that is still alive and is simply dropped.
#include <mutex>
#include <utility>

template <typename T>
class Box {
public:
  explicit Box(T v) : value(std::move(v)) {}
  T value;

  // For cells written on one thread and read on another after a time-out: the lock keeps a
  // late writer and the reader apart.
  void set(T v) {
    std::lock_guard lock(mutex_);
    value = std::move(v);
  }
  T get() {
    std::lock_guard lock(mutex_);
    return value;
  }

private:
  std::mutex mutex_;
};
