// The runner's own steps: waiting, quitting and the two captures.
#include <QCoreApplication>

#include "checks/Captures.h"
#include "checks/Checks.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"

namespace Steps {

void addRunner(Table& table) {
  add(table, QStringLiteral("wait"), 1.0,
      [](Run& run, const QString& seconds) { run.delay = Script::real(seconds).value_or(1.0); });
  // The next step is scheduled as usual; the application ends first.
  add(table, QStringLiteral("quit"), 0.15, [](Run&, const QString&) { QCoreApplication::quit(); });
  add(table, QStringLiteral("shot"), 0.15, [](Run& run, const QString& path) { Checks::shot(run.window(), path); });
  add(table, QStringLiteral("screen"), 0.15, [](Run& run, const QString& path) {
    Report::line({QStringLiteral("OWN WINDOWS ON SCREEN"), Captures::ownWindows().join(QStringLiteral(", "))});
    Checks::screen(run.window(), path);
  });
}

}  // namespace Steps
