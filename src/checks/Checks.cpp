/*
 * Starts a pane's step script and supplies the timer delays and the shared menu slot that steps
 * use.
 */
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
  // Flushed now so that an outside reader has the window number before the first step runs.
  Report::flush();
  auto steps = std::make_shared<Run>(pane, Script::steps(script));
  steps->schedule(0.2);
}

int delayMs(double seconds) {
  // NaN is caught first, as clamp would pass it on; 0.15 gives 150, and 1e9 is held at INT_MAX.
  const double ms = std::isnan(seconds) ? 0 : std::clamp(seconds * 1000.0, 0.0, double(INT_MAX));
  return int(std::lround(ms));
}

void later(double seconds, std::function<void()> body) {
  QTimer::singleShot(delayMs(seconds), Qt::PreciseTimer, qApp, std::move(body));
}

QPointer<QMenu>& openMenu() {
  static QPointer<QMenu> menu;
  return menu;
}

}  // namespace Checks
