// What the swap script has the installed copy's checking program do with a new copy.
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>

#include "platform/Copy.h"
#include "platform/Fs.h"
#include "update/Seal.h"
#include "update/Updater.h"

namespace Updater {

// Returns 0 or an error number, which stageCommand turns into text. When the target exists and the
// swap succeeds, the old copy ends up at the stage path, so the caller finds it there and not at
// the target.
int putInPlace(const QString& stage, const QString& target, const QString& aside) {
  const QByteArray from = Fs::encodeName(stage), to = Fs::encodeName(target);
  if (!Fs::lstat(target, false)) return Copy::exclusiveRename(from, to);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) return 0;
  // These three errors lead to the renames below; another one, such as EACCES, is returned with
  // both copies where they were.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // No exchange on this file system: aside, in, and back again when that fails.
  const QByteArray away = Fs::encodeName(aside);
  Copy::removeTree(away);
  if (const int code = Copy::exclusiveRename(to, away)) return code;
  if (const int code = Copy::exclusiveRename(from, to)) {
    Copy::exclusiveRename(away, to);
    return code;
  }
  // Leaves the old copy where the exchange would have left it. Failing that it is deleted, and the
  // result is still 0 because the new copy is already in place.
  if (Copy::exclusiveRename(away, from) != 0) Copy::removeTree(away);
  return 0;
}

// Exit codes are 0 for success, 1 for a failure explained on stderr and 2 for wrong usage. The
// sizes tested count the program name in args[0], so three paths make 4.
int stageCommand(const QStringList& args) {
  auto absolute = [](const QString& p) { return QDir::cleanPath(QDir::current().absoluteFilePath(p)); };
  if (args.size() == 5 && args.at(1) == QLatin1String("--exchange")) {
    const int code = putInPlace(absolute(args.at(2)), absolute(args.at(3)), absolute(args.at(4)));
    if (code == 0) return 0;
    std::fprintf(stderr, "%s\n", std::strerror(code));
    return 1;
  }
  if (args.size() != 4) {
    std::fprintf(
        stderr,
        "usage: %s <new copy> <stage> <installed copy>\n       %s --exchange <stage> <installed copy> <aside>\n",
        args.isEmpty() ? "zaruruz-verify" : qPrintable(args.at(0)),
        args.isEmpty() ? "zaruruz-verify" : qPrintable(args.at(0)));
    return 2;
  }
  const QString fresh = absolute(args.at(1)), stage = absolute(args.at(2)), installed = absolute(args.at(3));
  std::optional<QString> problem = Seal::copy(fresh, stage, trustedKey(), QLatin1String(identifier));
  // Reads the version from the stage, the copy Seal::copy has just accepted. An equal version is
  // refused too, and the refused stage is removed.
  if (!problem && version(QUrl::fromLocalFile(stage)) <= version(QUrl::fromLocalFile(installed))) {
    Copy::removeTree(Fs::encodeName(stage));
    problem = QStringLiteral("It is not newer than the installed version.");
  }
  if (!problem) return 0;
  std::fprintf(stderr, "%s\n", problem->toUtf8().constData());
  return 1;
}

}  // namespace Updater
