// The stress run: rapid random gallery, navigation and filter moves on the current pane,
// without waiting for the work each move starts, until the deadline.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <random>

#include "browser/Browser.h"
#include "browser/Commands.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Steps.h"
#include "checks/Stress.h"
#include "views/Gallery.h"

namespace Stress {

namespace {

// One engine serves the whole process and is seeded on the first call, so runs differ. Nothing
// locks it, so its callers have to stay on one thread.
std::mt19937& random() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

// Both ends can come up, and lo must not exceed hi. That is why move tests for an empty list
// before it passes size - 1.
int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random()); }

}  // namespace

void move(Browser* pane, const QStringList& folders, int r) {
  if (!pane) return;
  switch (r) {
    case 0:
    case 1:
      if (!folders.isEmpty())
        pane->go(Place::folder(QUrl::fromLocalFile(folders.at(between(0, int(folders.size()) - 1)))), true, {});
      break;
    case 2:
      pane->gallery()->setTarget(std::uniform_real_distribution<double>(90, 800)(random()));
      break;
    case 3:
      pane->load(true);
      break;
    case 4:
      switch (between(0, 2)) {
        case 0:
          Commands::run(*pane, Commands::Id::showAll);
          break;
        case 1:
          Commands::run(*pane, Commands::Id::showPictures);
          break;
        default:
          Commands::run(*pane, Commands::Id::showVideos);
          break;
      }
      break;
    case 5:
      Commands::run(*pane, Commands::Id::goBack);
      break;
    default:
      if (!pane->gallery()->items().empty())
        pane->gallery()->reveal(between(0, int(pane->gallery()->items().size()) - 1));
      break;
  }
}

void kick(const QDateTime& deadline, const std::shared_ptr<int>& moves, const std::shared_ptr<Run>& run,
          const QStringList& folders) {
  if (QDateTime::currentDateTimeUtc() < deadline) {
    // Draws that found nothing to act on are counted as well.
    ++*moves;
    move(run->pane, folders, between(0, 9));
    // A timer instead of a loop lets the event loop run between moves. The lambda copies what it
    // needs, because the reference parameters may be gone when it fires; the copies also keep the
    // counter and the run alive.
    QTimer::singleShot(between(2, 120), Qt::PreciseTimer, qApp,
                       [deadline, moves, run, folders] { kick(deadline, moves, run, folders); });
    return;
  }
  Report::line({QStringLiteral("STRESS survived %1 moves").arg(*moves)});
  Report::flush();
  QTimer::singleShot(1000, qApp, [run] { run->next(); });
}

// Unset is tested first because splitting an empty text gives one empty part, which move would
// take for a folder to visit.
QStringList folders(const char* variable) {
  if (!qEnvironmentVariableIsSet(variable)) return {};
  return qEnvironmentVariable(variable).split(QLatin1Char('|'));
}

}  // namespace Stress
