// Child processes and scratch folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include "actions/ActionPaths.h"
#include "actions/FileActions.h"
#include "files/Names.h"
#include "platform/Copy.h"
#include "platform/Process.h"

namespace FileActions {

using namespace paths;

namespace {

QString reason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Standard input from a regular file only: a FIFO or device is never opened for reading.
int openInput(const QString& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The flag is cleared again once the file proves
  // regular.
  const int fd = ::open(raw(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  int code = errno;
  if (fd >= 0) {
    struct stat st;
    // Asked of the open descriptor, not the path, so the answer concerns the very file that will
    // be read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    code = EINVAL;
    ::close(fd);
  }
  throw SystemError(QStringLiteral("%1 could not be opened (%2).").arg(Names::shown(lastName(path)), reason(code)),
                    code);
}

}  // namespace

// Returns only when the program succeeded. A failed start throws SystemError with its code; a
// timeout or a failed run throws Problem.
void run(const QString& program, const QStringList& arguments, const std::optional<QUrl>& input,
         std::chrono::milliseconds timeout) {
  if (!QDir::isAbsolutePath(program))
    throw SystemError(QStringLiteral("%1 could not be started: programs are run by their full path.").arg(program),
                      EINVAL);
  const int in = input ? openInput(of(*input)) : -1;
  QList<QByteArray> args;
  args.reserve(arguments.size());
  for (const QString& a : arguments) args << raw(a);
  const Process::Result r = Process::run(raw(program), args, in, int(timeout.count()));
  // Closed before the result is looked at, so none of the throws below leaks the descriptor.
  if (in >= 0) ::close(in);
  if (r.launchError)
    throw SystemError(QStringLiteral("%1 could not be started (%2).").arg(lastName(program), reason(r.launchError)),
                      r.launchError);
  if (r.timedOut) throw Problem(QStringLiteral("It took too long and was stopped."));
  if (r.ok()) return;
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The first non-empty line of the error output becomes the message: "\nbad file\nusage" gives
  // "bad file". Output that is not valid UTF-8, even if only cut off mid-character, is dropped
  // whole for the general sentence.
  QString text = decode(r.errors);
  if (decode.hasError()) text.clear();
  const QStringList pieces = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  throw Problem(pieces.isEmpty() ? QStringLiteral("It did not work.") : pieces.first());
}

QUrl makeTemp() {
  const QString base = QDir::tempPath();
  QDir().mkpath(base);
  const QString path =
      join(base, QStringLiteral("redave-rodaza-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
  // mkdir fails on an existing path, so the folder is newly made, and mode 0700 keeps it to its
  // owner.
  if (::mkdir(raw(path).constData(), 0700) != 0) {
    // Saved first, since building the message may change errno.
    const int code = errno;
    throw SystemError(QStringLiteral("The scratch folder could not be made (%1).").arg(reason(code)), code);
  }
  return url(path);
}

void removeTemp(const QUrl& folder) noexcept {
  try {
    const QString path = of(folder);
    // An empty URL gives an empty path; neither that nor the root is ever handed to the recursive
    // removal.
    if (!path.isEmpty() && path != QLatin1String("/")) Copy::removeTree(raw(path));
  } catch (...) {
  }
}

}  // namespace FileActions
