#include "checks/Checks.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <cmath>
#include <memory>

#include "browser/Browser.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"

namespace Checks {

void run(Browser* pane, const QString& script) {
  QWidget* window = pane ? pane->window() : nullptr;
  if (!window) return;
  Report::line({QStringLiteral("window"), QString::number(quint64(window->winId()))});
  Report::flush();
  auto steps = std::make_shared<Run>(pane, Script::steps(script));
  steps->schedule(0.2);
}

void later(double seconds, std::function<void()> body) {
  // A delay that is no number, or below zero, fires at once; one beyond what a timer holds
  // waits as long as it can.
  double ms = std::isnan(seconds) ? 0 : std::clamp(seconds * 1000.0, 0.0, double(INT_MAX));
  QTimer::singleShot(int(std::lround(ms)), Qt::PreciseTimer, qApp, std::move(body));
}

QPointer<QMenu>& openMenu() {
  static QPointer<QMenu> menu;
  return menu;
}

}  // namespace Checks
