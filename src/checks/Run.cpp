#include "checks/Run.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "app/Group.h"
#include "browser/Browser.h"
#include "checks/Checks.h"
#include "checks/Report.h"
#include "checks/Script.h"
#include "checks/Steps.h"

Run::Run(Browser* pane, const QStringList& steps) : pane(pane), queue_(steps.begin(), steps.end()) {}

QWidget* Run::window() const { return pane ? pane->window() : nullptr; }

Group* Run::group() const { return pane ? qobject_cast<Group*>(pane->host()) : nullptr; }

namespace {

bool settled() {
  const auto& panes = Browser::all();
  return std::all_of(panes.begin(), panes.end(), [](const Browser* pane) { return pane->idle(); });
}

}  // namespace

void Run::next() {
  if (queue_.empty()) return;
  const QString step = queue_.front();
  if (!step.isEmpty() && !settled()) {
    const Steps::Row* row = Steps::find(Script::split(step).first);
    if (!row || row->settled) {
      afterSettling();
      return;
    }
  }
  queue_.pop_front();
  delay = 0.15;
  resumes = false;
  if (step.isEmpty()) {
    // Nothing between two ";" (or after the last): no step, so no wait either.
    delay = 0;
  } else {
    const auto [keyword, argument] = Script::split(step);
    if (const Steps::Row* row = Steps::find(keyword)) {
      delay = row->delay;
      try {
        row->act(*this, argument);
      } catch (const std::exception& x) {
        // A step must not end the run; the driver sees the fault on standard error.
        std::fprintf(stderr, "self-check: the step \"%s\" failed: %s\n", qPrintable(step), x.what());
        resumes = false;
      }
    } else {
      Report::line({QStringLiteral("unknown step"), step});
    }
  }
  if (resumes) return;
  Report::flush();
  schedule(delay);
}

void Run::afterSettling() {
  struct Watch {
    std::vector<QMetaObject::Connection> connections;
    bool done = false;
  };
  auto watch = std::make_shared<Watch>();
  auto self = shared_from_this();
  // Queued, so the step runs after what the pane is doing as it settles, and only once
  // whichever pane fires first.
  const auto again = [self, watch] {
    if (watch->done) return;
    watch->done = true;
    for (const auto& c : watch->connections) QObject::disconnect(c);
    self->next();
  };
  for (Browser* pane : Browser::all()) {
    if (pane->idle()) continue;
    watch->connections.push_back(QObject::connect(pane, &Browser::settled, qApp, again, Qt::QueuedConnection));
    watch->connections.push_back(QObject::connect(pane, &QObject::destroyed, qApp, again, Qt::QueuedConnection));
  }
}

void Run::schedule(double seconds) {
  auto self = shared_from_this();
  Checks::later(seconds, [self] { self->next(); });
}
