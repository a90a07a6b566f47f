#pragma once
// Child processes: an absolute program path and an argument list (no shell), standard output
// to /dev/null, standard error captured, and a time-out after which the child and its process
// group are killed.
#include <QByteArray>
#include <QList>

namespace Process {

struct Result {
  int launchError = 0;    // errno when the program could not be started; nothing else is set
  bool timedOut = false;  // killed at the time-out
  bool exited = false;    // ended by exit(); otherwise by a signal
  int status = 0;         // the exit status, or the signal number
  QByteArray errors;      // what it wrote to standard error (at most the first MiB)
  bool ok() const { return launchError == 0 && !timedOut && exited && status == 0; }
};

// Runs program with arguments (argv[0] is the program path). inputFd, when not -1, becomes the
// child's standard input; otherwise the child inherits ours. Blocks until the child has ended
// and its standard error is read to the end, or until timeoutMs (negative: no limit).
Result run(const QByteArray& program, const QList<QByteArray>& arguments, int inputFd, int timeoutMs);

}  // namespace Process
