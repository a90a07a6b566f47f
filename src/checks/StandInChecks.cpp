// A stand-in for the self-check harness until it is built: it prints the harness's first line
// and runs no steps.
#include <QWidget>

#include <cstdio>

#include "browser/Browser.h"
#include "checks/Checks.h"

namespace Checks {

void run(Browser* pane, const QString&) {
  QWidget* window = pane ? pane->window() : nullptr;
  if (!window) return;
  std::printf("window %llu\n", static_cast<unsigned long long>(window->winId()));
  std::fflush(stdout);
}

}  // namespace Checks
