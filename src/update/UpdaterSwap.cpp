// The swap: a shell script that waits for this copy to quit, copies the waiting copy beside the
// installed one, has the installed executable check it again, swaps it in and reopens it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "actions/FileActions.h"
#include "platform/Fs.h"
#include "update/Spawn.h"
#include "update/Updater.h"

namespace Updater {

namespace {

// Held from the start of the swap until this process ends: the script waits for it to go.
int lockFd = -1;

}  // namespace

QString swapScript() {
  // Every path arrives as a parameter, so no name can change what the script does.
  return QStringLiteral(R"SH(own=$1 stage=$2 old=$3 new=$4 tail=$5 note=$6
exe=$own/Contents/MacOS/Zaruruz
[ -e "$own" ] || [ ! -e "$old" ] || mv -T -- "$old" "$own"
[ ! -d "$own" ] || flock -w 20 "$own" true 2>/dev/null
rm -rf -- "$stage"
[ ! -e "$exe" ] || rm -rf -- "$old"
rm -f -- "$note"
why=
if ! cp -a -T -- "$new" "$stage"; then
  why='The new version could not be copied from the release folder.'
elif ! "$exe" --verify-update "$stage" "$own"; then
  why='The new version did not pass the signature check.'
elif ! mv -T -- "$own" "$old"; then
  why='The installed version could not be moved aside.'
elif ! mv -T -- "$stage" "$own"; then
  mv -T -- "$old" "$own"
  why='The new version could not be put in its place.'
fi
rm -rf -- "$stage"
[ ! -e "$exe" ] || rm -rf -- "$old"
[ -z "$why" ] || printf '%s\n' "$why" >"$note"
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
  return {ownPath, stage, stage + QStringLiteral(".old"), fresh,
          testMode ? QStringLiteral("done") : QStringLiteral("open"), notePath(ownPath)};
}

void update() {
  if (!waiting()) return;
  if (busy && busy()) {
    alert({QStringLiteral("Zaruruz! is still busy with files"), QStringLiteral("Click Update again when it is finished."), {}});
    return;
  }
  const QString self = own().toLocalFile();
  const QStringList params =
      swapArguments(self, QDir::cleanPath(waiting()->toLocalFile()), arguments().contains(QStringLiteral("--test")));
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
    alert({QStringLiteral("The update did not start"), FileActions::plain(FileActions::PosixError(s.error)), {}});
    return;
  }
  if (quit) quit();
  else QCoreApplication::quit();
}

bool verifyCommand(const QStringList& args, int& status) {
  if (args.size() < 2 || args.at(1) != QLatin1String("--verify-update")) return false;
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: %s --verify-update <new copy> <installed copy>\n", qPrintable(args.at(0)));
    status = 2;
    return true;
  }
  const QUrl fresh = QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(args.at(2))));
  const QUrl installed = QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(args.at(3))));
  std::optional<QString> problem = refusal(fresh);
  if (!problem && version(fresh) <= version(installed))
    problem = QStringLiteral("It is not newer than the installed version.");
  if (problem) std::fprintf(stderr, "Zaruruz!: %s\n", problem->toUtf8().constData());
  status = problem ? 1 : 0;
  return true;
}

}  // namespace Updater
