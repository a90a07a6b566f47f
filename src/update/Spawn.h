#pragma once
// Starts a program that outlives this process: in a session of its own, with our standard
// input, output and error, and no shell between.
#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace Spawn {

struct Started {
  pid_t pid = -1;
  int error = 0;  // errno when it could not be started
};

// argv[0] is the program path.
Started start(const QByteArray& program, const QList<QByteArray>& arguments);

}  // namespace Spawn
