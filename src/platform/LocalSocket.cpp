/*
 * Connects, writes and reads lines on non-blocking Unix sockets, waiting with poll against a
 * deadline on the steady clock. Each timed call sets its deadline once on entry, so retries and
 * partial transfers share one budget instead of restarting it. readLine alternates between
 * readSome, which takes what has arrived, and a wait for more, while its buffer keeps the partial
 * line between rounds.
 */
#include "platform/LocalSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Fs.h"

namespace LocalSocket {

namespace {

using Clock = std::chrono::steady_clock;

// Cut to whole milliseconds and held at 0 once the time has passed, because poll takes a negative
// timeout as no limit.
int left(Clock::time_point until) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return ms > 0 ? int(ms) : 0;
}

// Waits for `events` on fd until `until`; true when they came.
bool await(int fd, short events, Clock::time_point until) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, left(until));
    // poll also reports POLLERR and POLLHUP unasked, so true can mean a broken connection; the
    // caller's next send or read then returns the error.
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace

int connect(const QString& path, int msecs) {
  const QByteArray bytes = Fs::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte is kept for the terminating NUL, which the zeroed address supplies: a 108-byte
  // sun_path takes at most 107 bytes of path.
  if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
  const auto until = Clock::now() + std::chrono::milliseconds(msecs);
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    // Saved first, since close may overwrite errno.
    const int e = errno;
    ::close(fd);
    // A full queue empties as the listener takes its clients: try again shortly.
    if ((e != EAGAIN && e != EINTR) || left(until) == 0) return -1;
    ::poll(nullptr, 0, std::min(10, left(until)));
  }
}

std::optional<uid_t> peer(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return cred.uid;
}

pid_t peerProcess(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.pid;
}

bool writeAll(int fd, const QByteArray& bytes, int msecs) {
  const auto until = Clock::now() + std::chrono::milliseconds(msecs);
  qsizetype done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by default
    // ends the process.
    const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && await(fd, POLLOUT, until)) continue;
    return false;
  }
  return true;
}

Reading readSome(int fd, QByteArray& line, qsizetype limit) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      const qsizetype from = line.size();
      line.append(buffer, n);
      // Only the new bytes are searched, so the line passed in must not already hold a newline.
      if (const qsizetype end = line.indexOf('\n', from); end >= 0) {
        // Bytes read past the newline are dropped: "ab\ncd" leaves "ab\n".
        line.truncate(end + 1);
        return Reading::line;
      }
      if (line.size() > limit) return Reading::failed;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Reading::more;
    return Reading::failed;
  }
}

std::optional<QByteArray> readLine(int fd, int msecs, qsizetype limit) {
  const auto until = Clock::now() + std::chrono::milliseconds(msecs);
  QByteArray line;
  for (;;) {
    switch (readSome(fd, line, limit)) {
      case Reading::line:
        return line;
      case Reading::failed:
        return std::nullopt;
      case Reading::more:
        if (!await(fd, POLLIN, until)) return std::nullopt;
    }
  }
}

}  // namespace LocalSocket
