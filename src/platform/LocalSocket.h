#pragma once
// Local (Unix domain) stream sockets by path, on plain descriptors: what the single-copy
// hand-over and the update's sign of life need, without a networking library to load at start.
#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace LocalSocket {

// A descriptor connected to the socket at `path` (non-blocking, close-on-exec), tried until
// `msecs` have passed while its queue is full; -1 when nobody listens there.
int connect(const QString& path, int msecs);

// The user id at the other end of a connected socket; none when it cannot be read.
std::optional<uid_t> peer(int fd);
// The process id at the other end; -1 when it cannot be read.
pid_t peerProcess(int fd);

// Writes all of `bytes` within `msecs`; false on an error or when the time is up.
bool writeAll(int fd, const QByteArray& bytes, int msecs);
// Reads up to and including the first newline within `msecs`, at most `limit` bytes; none on
// an error, an end before the newline, too long a line, or when the time is up.
std::optional<QByteArray> readLine(int fd, int msecs, qsizetype limit);

// What one read of a line without waiting gave.
enum class Reading { line, more, failed };
// Adds what has arrived on the non-blocking descriptor to `line`, without waiting: `line` once
// it holds a newline (it then ends there), `more` while the newline has still to come,
// `failed` on an error, an end before the newline, or more than `limit` bytes.
Reading readSome(int fd, QByteArray& line, qsizetype limit);

}  // namespace LocalSocket
