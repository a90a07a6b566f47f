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

bool test() { return test(arguments()); }

std::optional<QString> value(const QString& flag) { return value(arguments(), flag); }

bool has(const QString& flag) { return arguments().contains(flag); }

bool test(const QStringList& arguments) { return arguments.contains(QStringLiteral("--test")); }

std::optional<QString> value(const QStringList& arguments, const QString& flag) {
  const qsizetype at = arguments.indexOf(flag);
  if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
  return arguments.at(at + 1);
}

std::optional<QString> testValue(const QStringList& arguments, const QString& flag) {
  if (!test(arguments)) return std::nullopt;
  return value(arguments, flag);
}

}  // namespace Session
