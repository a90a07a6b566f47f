#include "update/Spawn.h"

#include <signal.h>
#include <spawn.h>

#include <vector>

extern char** environ;

namespace Spawn {

Started start(const QByteArray& program, const QList<QByteArray>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.constData()));
  for (const QByteArray& a : arguments) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: it goes on when this process and its terminal are gone. It starts with no
  // signal blocked, whatever this thread blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  Started s;
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.constData(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    s.error = rc;
  else
    s.pid = pid;
  return s;
}

}  // namespace Spawn
