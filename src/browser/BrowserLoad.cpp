// Loading through the pane's loader, showing what arrives, settling what waits for a listing,
// and what the folder watcher reports.
#include <cstdio>

#include "browser/Browser.h"
#include "files/Spotlight.h"
#include "kit/ToolsView.h"
#include "platform/Session.h"

namespace {

bool timed() { return Session::has(QStringLiteral("--timing")); }

// Item equality (items keep their keys, so this compares no URLs).
bool same(const std::vector<Item>& a, const std::vector<Item>& b) { return a == b; }

}  // namespace

void Browser::wireLoader() {
  Loader* l = loader_.get();
  connect(l, &Loader::arrivedListing, this,
          [this](int, const std::shared_ptr<Loader::Arrival>& a) { showListing(std::move(*a)); });
  connect(l, &Loader::slow, this, [this] { gallery_->say(QStringLiteral("Looking…")); });
  connect(l, &Loader::reloadDue, this, [this](bool late) {
    // A late reload is for the newest media inside, which the place may have left.
    if (!late || inside) load(true);
  });
  connect(l, &Loader::changed, this, &Browser::changed);
}

void Browser::load(bool keep) {
  std::optional<std::vector<Item>> shown;
  if (keep) shown = listedMedia();
  if (!loader_->load(place_, search, storedSort(), std::move(shown))) return;
  if (!keep) {
    media = shareItems();
    arrival_.clear();
    listing = Listing::Result();
    // What the pane showed belongs to the place it left: it goes at once, so neither the eye
    // nor a command takes it for the new place's.
    clearShown();
  }
}

void Browser::clearShown() {
  gallery_->fill(shareItems(), std::nullopt, false, {}, false, {});
  gallery_->tools->seg->setParts(
      {{QStringLiteral("All"), 0}, {QStringLiteral("Pictures"), 0}, {QStringLiteral("Videos"), 0}});
  gallery_->tools->types->setParts({});
  gallery_->tools->update();
  gallery_->relayout();
  gallery_->say(QString());
  drawFiles();
  showChoice();
}

std::vector<Item> Browser::listedMedia() const {
  std::vector<Item> out;
  out.reserve(media->size());
  for (std::size_t i = 0; i < media->size(); ++i) out.push_back(listedMedia(i));
  return out;
}

void Browser::showListing(Loader::Arrival a) {
  timing(QStringLiteral("folder read"));
  ++arrivals_;
  Listing::Result& result = a.found.result;
  const bool in = a.found.inside;
  const bool keep = a.keep;
  // Media sorted on arrival differ from what is shown (or nothing is); others are compared in
  // the order they were listed, like with like.
  bool sameMedia = !a.sorted && result.media.size() == media->size();
  for (std::size_t i = 0; sameMedia && i < media->size(); ++i) sameMedia = result.media[i] == listedMedia(i);
  const bool unchanged = keep && sameMedia && same(result.files, listing.files) &&
                         same(result.folders, listing.folders) && in == inside && result.problem == listing.problem;
  // An unchanged result equals what is held already, so nothing needs copying.
  if (!unchanged) {
    if (a.sorted) {
      mediaSorted_ = a.sorted->first;
      media = shareItems(std::move(a.sorted->second));
      arrival_ = std::move(a.arrival);
    } else {
      mediaSorted_.reset();
      media = shareItems(std::move(result.media));
      arrival_.clear();
    }
    result.media.clear();
    listing = std::move(result);
    inside = in;
  }
  status.reset();
  gallery_->toast->show(std::nullopt, busy_ > 0);
  if (unchanged)
    settle();
  else
    draw(keep);
  drawFiles();
  if (!folder()) column_->draw();
}

void Browser::settle() {
  const Selection::Arrival arrival = Selection::arrive(chosen_->afterLoad(), gallery_->items(), listing.files);
  if (!arrival.tiles.empty()) {
    chosen_->forgetAfterLoad();
    gallery_->select(arrival.tiles, true);
  } else if (!arrival.rows.isEmpty()) {
    chosen_->forgetAfterLoad();
    chosen_->chooseRows(arrival.rows);
    gallery_->select(std::vector<int>{}, false);
    drawFiles();
  }
  if (chosen_->renameAfterLoad() && column_->shows(*chosen_->renameAfterLoad())) renameFolder(*chosen_->takeRename());
  showChoice();
  status.reset();
  gallery_->toast->show(std::nullopt, busy_ > 0);
  if (sayAfterSettle_) {
    const auto [text, seconds] = *sayAfterSettle_;
    sayAfterSettle_.reset();
    say(text, seconds);
  }
  ended();
}

void Browser::changed(const QStringList& paths) {
  if (!place_.isFolder()) return;
  const QString here = place_.url().toLocalFile();
  if (paths.contains(here)) {
    load(true);
  } else if (inside && !loader_->lateReloadPending()) {
    for (const QString& p : paths) {
      if (!p.startsWith(here + '/')) continue;
      if (Spotlight::isNoise(p + QStringLiteral("/x"), here)) continue;
      loader_->reloadLate();
      break;
    }
  }
  column_->changed(paths, here);
}

void Browser::timing(const QString& text) {
  if (!timed()) return;
  const double ms = double(started.nsecsElapsed()) / 1e6;
  std::fprintf(stderr, "TIMING %6.0f ms  %s\n", ms, text.toLocal8Bit().constData());
  std::fflush(stderr);
}

void Browser::logTimings() {
  if (!timed()) return;
  QPointer<Browser> self(this);
  gallery_->timing = [self](const QString& text) {
    if (self) self->timing(text);
  };
  Spotlight::setLog([](const QString& text) {
    std::fprintf(stderr, "TIMING %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
  });
}
