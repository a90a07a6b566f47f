// The runner's own steps: waiting, quitting and the two captures.
#include <QCoreApplication>
#include <QDateTime>

#include <cmath>
#include <memory>

#include "checks/Captures.h"
#include "checks/Checks.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"
#include "checks/Stress.h"

namespace Steps {

void addRunner(Table& table) {
  // Waits its seconds from when it is reached, whatever the panes are doing: scripts use it
  // for timed behaviour.
  add(
      table, QStringLiteral("wait"), 1.0,
      [](Run& run, const QString& seconds) { run.delay = Script::real(seconds).value_or(1.0); }, false);
  // The next step is scheduled as usual; the application ends first.
  add(table, QStringLiteral("quit"), 0.15, [](Run&, const QString&) { QCoreApplication::quit(); });
  // The run resumes the script itself, 1 s after its last move.
  add(table, QStringLiteral("stress"), 0.15, [](Run& run, const QString& seconds) {
    double s = Script::real(seconds).value_or(20);
    if (!std::isfinite(s)) s = s > 0 ? 1e9 : 0;
    run.resumes = true;
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(qint64(std::clamp(s, -1.0, 1e9) * 1000));
    Stress::kick(deadline, std::make_shared<int>(0), run.shared_from_this(), Stress::folders("STRESS"));
  });
  add(table, QStringLiteral("shot"), 0.15, [](Run& run, const QString& path) { Checks::shot(run.window(), path); });
  add(table, QStringLiteral("screen"), 0.15, [](Run& run, const QString& path) {
    Report::line({QStringLiteral("OWN WINDOWS ON SCREEN"), Captures::ownWindows().join(QStringLiteral(", "))});
    Checks::screen(run.window(), path);
  });
}

}  // namespace Steps
