// The action road: every command that changes files runs its work on the one actions queue
// and comes back to record, select and report.
#include "browser/Browser.h"

#include <QDir>

#include <exception>

#include "actions/FileActions.h"
#include "browser/Road.h"
#include "files/Prefs.h"
#include "files/Spotlight.h"
#include "kit/Toast.h"

#include "browser/RoadSteps.h"
#include "platform/Paths.h"

using Paths::parentOf;
using Paths::pathOf;

namespace RoadSteps {

void followMoves(const std::vector<Moved>& moves) {
  if (auto now = Road::followed(Prefs::favourites(), moves)) Prefs::setFavourites(*now);
}

void leaveSearch(Browser& pane, const std::vector<Moved>& moves) {
  if (pane.place().isFolder() || moves.empty()) return;
  QStringList changed;
  for (const Moved& m : moves)
    for (const QUrl& u : {m.from, m.to}) changed << parentOf(pathOf(u));
  changed.removeDuplicates();
  Spotlight::forgetScans(changed);
  pane.load(true);
}

}  // namespace RoadSteps

void Browser::run(const QString& statusText, std::function<Outcome()> work, std::function<void(const Outcome&)> then) {
  ++busy_;
  status = statusText;
  gallery_->toast->show(status, busy_ > 0);
  // The pane is held weakly: a window closes its panes at once. The follow-up still runs for a
  // closed pane, so the step is recorded and other panes hear of moved files; each follow-up
  // skips only what belongs to the pane itself.
  QPointer<Browser> self(this);
  Browser::work().async([self, work = std::move(work), then = std::move(then)]() mutable {
    Outcome outcome;
    try {
      outcome = work();
    } catch (const std::exception& e) {
      outcome.problems << FileActions::plain(e);
    } catch (...) {
      outcome.problems << QStringLiteral("It did not work.");
    }
    Queues::onMain(nullptr, [self, outcome = std::move(outcome), then = std::move(then)] {
      if (self) {
        --self->busy_;
        self->status.reset();
        self->gallery_->toast->show(std::nullopt, self->busy_ > 0);
      }
      if (then) then(outcome);
      if (!self) return;
      if (self->place_.isFolder()) {
        self->load(true);
        self->column_->load();
      }
      if (!outcome.problems.isEmpty())
        self->tell(Road::problemTitle(outcome.problems.size()), Road::problemText(outcome.problems));
      self->ended();
    });
  });
}

std::vector<Item> Browser::subject() const {
  std::vector<Item> chosen = selection();
  if (!chosen.empty()) return chosen;
  if (auto f = folder())
    if (auto item = Item::init(*f)) return {*item};
  return {};
}

void Browser::chooseAfterLoad(const std::vector<QUrl>& urls) {
  const auto shown = folder();
  if (!shown) return;
  const auto paths = Road::chosen(QList<QUrl>(urls.begin(), urls.end()), pathOf(*shown), &Browser::real);
  if (paths) chosen_->chooseAfterLoad(*paths);
}

void Browser::moved(const std::vector<Moved>& moves) { RoadSteps::followMoves(moves); }

void Browser::made(const QString& statusText, const QString& title, std::function<std::vector<QUrl>()> work) {
  QPointer<Browser> self(this);
  run(
      statusText,
      [work = std::move(work)] {
        Outcome o;
        try {
          for (const QUrl& u : work()) o.created << u;
        } catch (const std::exception& e) {
          o.problems << FileActions::plain(e);
        }
        return o;
      },
      [self, title](const Outcome& o) {
        if (o.created.isEmpty()) return;
        history().did(title, Step::created(o.created));
        if (!self) return;
        self->chooseAfterLoad(std::vector<QUrl>(o.created.begin(), o.created.end()));
        self->say(Road::madeText(o.created), 5);
      });
}
