/*
 * Owns one non-blocking inotify descriptor and unpacks the kernel's variable-length records into
 * events.
 */
#include "platform/Inotify.h"

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

Inotify::Inotify() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

Inotify::~Inotify() {
  if (fd_ >= 0) ::close(fd_);
}

int Inotify::add(const QByteArray& path, std::uint32_t mask) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return inotify_add_watch(fd_, path.constData(), mask);
}

void Inotify::remove(int wd) {
  if (fd_ >= 0 && wd >= 0) inotify_rm_watch(fd_, wd);
}

std::vector<Inotify::Event> Inotify::read() {
  std::vector<Event> out;
  if (fd_ < 0) return out;
  alignas(inotify_event) char buffer[64 * 1024];
  // Reads until the queue is drained: the descriptor then fails with EAGAIN, which ends the loop
  // and keeps the events gathered so far.
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      inotify_event e;
      std::memcpy(&e, buffer + at, sizeof e);
      Event ev;
      ev.wd = e.wd;
      ev.mask = e.mask;
      ev.cookie = e.cookie;
      if (e.len > 0) {
        const char* name = buffer + at + sizeof e;  // NUL-padded to len
        ev.name = QByteArray(name, qsizetype(qstrnlen(name, e.len)));
      }
      out.push_back(std::move(ev));
      // A record is the fixed header plus e.len name bytes, padding included: a 16-byte header
      // with len 16 puts the next record 32 bytes on.
      at += ssize_t(sizeof e + e.len);
    }
  }
  return out;
}
