// The swap: a shell script that waits for this copy to quit, has the installed copy's checking
// program copy the waiting copy beside the installed one (checking it again on the way), swaps
// it in and reopens it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "actions/FileActions.h"
#include "platform/Fs.h"
#include "platform/Session.h"
#include "update/Spawn.h"
#include "update/Updater.h"

namespace Updater {

namespace {

// Held from the start of the swap until this process ends: the script waits for it to go.
int lockFd = -1;

}  // namespace

QString swapScript() {
  // Every path arrives as a parameter, so no name can change what the script does. One swap
  // at a time beside the installed copy, from the first step to the last: the lock is on the
  // folder that holds it, which no swap replaces. Each run stages under a name of its own, and
  // the checked copy and the installed one change places in one step, so that a whole copy is
  // at the installed path at every moment, whenever the script is stopped.
  return QStringLiteral(R"SH(own=$1 stage=$2 old=$3 new=$4 tail=$5 note=$6
exe=$own/Contents/MacOS/Zaruruz
check=$own/Contents/MacOS/zaruruz-verify
run=$stage-$$
dir=${own%/*}
command exec 9<"${dir:-/}" && flock 9
[ -e "$own" ] || [ ! -e "$old" ] || mv -T -- "$old" "$own"
[ ! -d "$own" ] || flock -w 20 "$own" true 9<&- 2>/dev/null
[ ! -e "$exe" ] || rm -rf -- "$old" "$stage" "$stage"-*
rm -f -- "$note"
if ! why=$("$check" "$new" "$run" "$own" 2>&1 >/dev/null); then
  why="The new version was not taken: ${why:-its check did not run.}"
elif ! "$check" --exchange "$run" "$own" "$old" 2>/dev/null; then
  why='The new version could not be put in its place.'
else
  why=
fi
[ -e "$exe" ] && rm -rf -- "$run"
[ -z "$why" ] || printf '%s\n' "$why" >"$note"
exec 9<&-
if [ "$tail" = open ]; then
  setsid -f "$exe" </dev/null >/dev/null 2>&1
else
  echo updated >"$own.done"
fi
)SH");
}

QString notePath(const QString& ownPath) {
  return QFileInfo(ownPath).absolutePath() + QStringLiteral("/.Zaruruz!.app.update-failed");
}

QStringList swapArguments(const QString& ownPath, const QString& fresh, bool testMode) {
  const QString stage = QFileInfo(ownPath).absolutePath() + QStringLiteral("/.Zaruruz!.app.updating");
  return {ownPath,
          stage,
          stage + QStringLiteral(".old"),
          fresh,
          testMode ? QStringLiteral("done") : QStringLiteral("open"),
          notePath(ownPath)};
}

void update(const Services& services) {
  if (!waiting()) return;
  if (services.busy()) {
    ask({QStringLiteral("Zaruruz! is still busy with files"),
         QStringLiteral("Click Update again when it is finished."),
         {}},
        services);
    return;
  }
  const QString self = services.own.toLocalFile();
  const QStringList params =
      swapArguments(self, QDir::cleanPath(waiting()->toLocalFile()), Session::test(services.arguments));
  // The script waits on this lock; it goes when the process ends (never inherited).
  if (lockFd < 0) {
    lockFd = ::open(Fs::encodeName(self).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd >= 0) ::flock(lockFd, LOCK_EX | LOCK_NB);
  }
  QList<QByteArray> raw{QByteArrayLiteral("-c"), swapScript().toUtf8(), QByteArrayLiteral("sh")};
  for (const QString& p : params) raw << Fs::encodeName(p);
  const Spawn::Started s = Spawn::start(QByteArrayLiteral("/bin/sh"), raw);
  if (s.error) {
    if (lockFd >= 0) {
      ::close(lockFd);
      lockFd = -1;
    }
    ask({QStringLiteral("The update did not start"), FileActions::plain(FileActions::PosixError(s.error)), {}},
        services);
    return;
  }
  services.quit();
}

}  // namespace Updater
