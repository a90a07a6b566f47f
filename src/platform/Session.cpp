#include "platform/Session.h"

#include <QCoreApplication>

#include "platform/Fs.h"

namespace Session {

// Before the application object exists the kernel's copy of the command line is all there is;
// once it exists its arguments are kept for good (test programs add "--test" to them).
const QStringList& arguments() {
  static QStringList early;
  if (!QCoreApplication::instance()) {
    early = Fs::processArguments();
    return early;
  }
  static const QStringList args = QCoreApplication::arguments();
  return args;
}

bool test() { return arguments().contains(QStringLiteral("--test")); }

std::optional<QString> value(const QString& flag) {
  const QStringList& args = arguments();
  const qsizetype at = args.indexOf(flag);
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  return args.at(at + 1);
}

}  // namespace Session
