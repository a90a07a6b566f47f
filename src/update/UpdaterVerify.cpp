// What the swap script has the installed copy's checking program do with a new copy.
#include <QDir>

#include <cstdio>

#include "platform/Copy.h"
#include "platform/Fs.h"
#include "update/Seal.h"
#include "update/Updater.h"

namespace Updater {

int stageCommand(const QStringList& args) {
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: %s <new copy> <stage> <installed copy>\n", args.isEmpty() ? "zaruruz-verify" : qPrintable(args.at(0)));
    return 2;
  }
  auto absolute = [](const QString& p) { return QDir::cleanPath(QDir::current().absoluteFilePath(p)); };
  const QString fresh = absolute(args.at(1)), stage = absolute(args.at(2)), installed = absolute(args.at(3));
  std::optional<QString> problem = Seal::copy(fresh, stage, trustedKey(), QLatin1String(identifier));
  if (!problem && version(QUrl::fromLocalFile(stage)) <= version(QUrl::fromLocalFile(installed))) {
    Copy::removeTree(Fs::encodeName(stage));
    problem = QStringLiteral("It is not newer than the installed version.");
  }
  if (!problem) return 0;
  std::fprintf(stderr, "%s\n", problem->toUtf8().constData());
  return 1;
}

}  // namespace Updater
