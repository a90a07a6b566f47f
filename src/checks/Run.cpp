#include "checks/Run.h"

#include <QApplication>
#include <QTimer>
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
#include "files/Place.h"
#include "platform/Pace.h"

Run::Run(Browser* pane, const QStringList& steps) : pane(pane), queue_(steps.begin(), steps.end()) {}

QWidget* Run::window() const { return pane ? pane->window() : nullptr; }

Group* Run::group() const { return pane ? qobject_cast<Group*>(pane->host()) : nullptr; }

namespace {

// "pane 2 (/home/me/Pictures)", for the report of a pane that never settled.
QString named(Browser* pane) {
  QString name = QStringLiteral("a pane");
  if (auto* g = qobject_cast<Group*>(pane->host()))
    for (const auto& [id, b] : g->browsers())
      if (&*b == pane) name = QStringLiteral("pane %1").arg(id);
  const Place& p = pane->place();
  const QString where = p.isFolder() ? p.url().toLocalFile()
                        : p.isTag()  ? QStringLiteral("tag ") + p.tagName()
                                     : QStringLiteral("Recents");
  return name + QStringLiteral(" (") + where + QLatin1Char(')');
}

}  // namespace

bool Run::givenUp(const Browser* pane) const {
  return std::find(unsettled_.begin(), unsettled_.end(), pane) != unsettled_.end();
}

bool Run::settled() const {
  return std::all_of(Browser::all().begin(), Browser::all().end(),
                     [this](const Browser* pane) { return pane->idle() || givenUp(pane); });
}

void Run::failUnsettled() {
  const QString step = queue_.front();
  queue_.pop_front();
  bound_.reset();
  for (Browser* pane : Browser::all()) {
    if (pane->idle() || givenUp(pane)) continue;
    std::fprintf(stderr, "self-check: the step \"%s\" failed: %s did not settle within %s s, still waiting for %s\n",
                 qPrintable(step), qPrintable(named(pane)), qPrintable(QString::number(Pace::ms(settleMs) / 1000.0)),
                 qPrintable(pane->awaited().join(QStringLiteral(", "))));
    unsettled_.emplace_back(pane);
  }
  std::fflush(stderr);
  Report::flush();
  schedule(0.15);
}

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
  bound_.reset();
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
    QTimer* bound = nullptr;
    bool done = false;
  };
  auto watch = std::make_shared<Watch>();
  auto self = shared_from_this();
  // Queued, so the step runs after what the pane is doing as it settles, and only once
  // whichever pane fires first.
  const auto stop = [watch] {
    if (watch->done) return false;
    watch->done = true;
    for (const auto& c : watch->connections) QObject::disconnect(c);
    // Its closure holds the run: it goes with the timer.
    watch->bound->stop();
    watch->bound->deleteLater();
    return true;
  };
  const auto again = [self, stop] {
    if (stop()) self->next();
  };
  for (Browser* pane : Browser::all()) {
    if (pane->idle() || givenUp(pane)) continue;
    watch->connections.push_back(QObject::connect(pane, &Browser::settled, qApp, again, Qt::QueuedConnection));
    watch->connections.push_back(QObject::connect(pane, &QObject::destroyed, qApp, again, Qt::QueuedConnection));
  }
  // The bound counts from the first wait for this step; a pane that settles meanwhile but
  // leaves another busy starts no new bound.
  if (!bound_) {
    bound_.emplace();
    bound_->start();
  }
  watch->bound = new QTimer(qApp);
  watch->bound->setSingleShot(true);
  QObject::connect(watch->bound, &QTimer::timeout, qApp, [self, stop] {
    if (!stop()) return;
    if (self->settled())
      self->next();
    else
      self->failUnsettled();
  });
  watch->bound->start(int(std::max<qint64>(0, Pace::ms(settleMs) - bound_->elapsed())));
}

void Run::schedule(double seconds) {
  auto self = shared_from_this();
  Checks::later(seconds, [self] { self->next(); });
}
