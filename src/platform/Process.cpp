/*
 * Starts a child with posix_spawn, collects its standard error through a pipe and waits for it
 * under one deadline. The loop in run() drains the pipe until its writers have closed it and only
 * then, or at the deadline, asks whether the child has ended. The child is reaped before run()
 * returns, and no state is shared between runs.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

extern char** environ;

namespace Process {

namespace {

// Output past this size is still read and thrown away, so a talkative child does not block on a
// full pipe.
constexpr qsizetype keptErrors = 1 << 20;

// Gives a descriptor that polls readable when the process ends, or -1 where it cannot be had;
// run() then falls back to short sleeps.
int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

Result run(const QByteArray& program, const QList<QByteArray>& arguments, int inputFd, int timeoutMs) {
  Result result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.launchError = errno;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // An empty mask and default actions, whatever the calling thread has set: blocked and ignored
  // signals would otherwise survive into the new program.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group, so a time-out reaches its children
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.constData()));
  for (const QByteArray& a : arguments) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    result.launchError = spawned;
    return result;
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  auto remaining = [&]() -> int {
    if (timeoutMs < 0) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Rounds down, so less than a millisecond left counts as expired.
    return left > 0 ? int(left) : 0;
  };

  const int pidfd = pidfdOpen(pid);
  bool pipeOpen = true, ended = false;
  int waitStatus = 0;
  char buffer[65536];
  while (!ended) {
    pollfd fds[2];
    int n = 0;
    if (pipeOpen) fds[n++] = {pipeFds[0], POLLIN, 0};
    // The pidfd joins only once the pipe is closed. Earlier, a child that had ended while a
    // descendant still held the pipe would make poll return at once, over and over.
    if (pidfd >= 0 && !pipeOpen) fds[n++] = {pidfd, POLLIN, 0};
    int wait = remaining();
    if (pidfd < 0 && !pipeOpen) wait = wait < 0 ? 10 : std::min(wait, 10);
    if (wait == 0 && timeoutMs >= 0) {
      // The deadline has passed: one last look, then the child is stopped.
      if (::waitpid(pid, &waitStatus, WNOHANG) == pid) {
        ended = true;
        break;
      }
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    // With nothing to poll, a 10 ms sleep takes its place, and waitpid below is tried on every
    // turn.
    int r = n ? ::poll(fds, nfds_t(n), wait) : (::usleep(10000), 0);
    if (r < 0 && errno != EINTR) break;
    if (pipeOpen && r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got > 0) {
        if (result.errors.size() < keptErrors)
          result.errors.append(buffer, std::min<qsizetype>(got, keptErrors - result.errors.size()));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // Zero bytes means that no write end is open any more, which is why the parent closes its
        // own copy right after the spawn.
        pipeOpen = false;
      }
    }
    if (!pipeOpen && ::waitpid(pid, &waitStatus, WNOHANG) == pid) ended = true;
  }
  ::waitpid(pid, ended ? nullptr : &waitStatus, ended ? WNOHANG : 0);
  if (pidfd >= 0) ::close(pidfd);
  ::close(pipeFds[0]);
  if (result.timedOut) return result;
  if (WIFEXITED(waitStatus)) {
    result.exited = true;
    result.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    result.status = WTERMSIG(waitStatus);
  }
  return result;
}

}  // namespace Process
