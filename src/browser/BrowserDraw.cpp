// Filling the gallery from the listing: filters, type tabs, order, empty texts, the sort
// menu, the info panel for the current choice and the status toast.
#include <QMenu>
#include <QTimer>

#include <memory>

#include "browser/Browser.h"
#include "browser/Contents.h"
#include "browser/Preview.h"
#include "files/Prefs.h"
#include "kit/Pick.h"
#include "kit/ToolsView.h"
#include "thumbs/Thumbs.h"
#include "platform/Pace.h"

std::optional<QString> Browser::storedSort() {
  const QVariant v = Prefs::store().value(QStringLiteral("sort"));
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

void Browser::draw(bool keep) {
  Contents::In in;
  // Lent to make and taken back: copying tens of thousands of items is not free.
  in.listing = std::move(listing);
  in.media = media;
  in.inside = inside;
  in.filter = filter;
  in.only = only;
  in.search = search;
  if (const auto f = folder()) in.folder = f->toLocalFile();
  in.recents = place_.isRecents();
  in.sort = storedSort();
  in.mediaSorted = mediaSorted_;
  Contents c = Contents::make(in);
  listing = std::move(in.listing);

  only = c.only;
  ToolsView* tools = gallery_->tools;
  tools->seg->setParts(c.segs);
  tools->seg->setOn(c.segOn);
  tools->types->setOn(c.only);
  tools->types->setParts(c.tabs);
  tools->sort->setText(c.order.rawValue());

  const bool mode = inside;
  const std::optional<QString> shown = in.folder;
  QPointer<Browser> self(this);
  const bool nothing = c.items->empty();
  gallery_->fill(
      std::move(c.items), c.title, c.labelled,
      [mode, shown](const Item& item) { return Contents::label(item, mode, shown); }, keep,
      [self] {
        if (self) self->settle();
      });
  tools->update();
  if (!nothing) {
    gallery_->say(QString());
  } else if (c.openButton) {
    gallery_->say(c.empty, QStringLiteral("Open in Files"), [self] {
      if (self) self->showInFinder();
    });
  } else {
    gallery_->say(c.empty);
  }
}

void Browser::setFilter(int f, std::optional<QString> type) {
  QSet<QString> kept;
  for (const Item& i : selection()) kept.insert(i.path());
  filter = f;
  only = std::move(type);
  chosen_->toGallery();
  // Chosen again once the new contents are published: a fill may wait for its probes, and
  // until then the gallery still shows the old items.
  if (!kept.isEmpty()) chosen_->chooseAfterLoad(kept);
  draw(true);
  drawFiles();
}

std::unique_ptr<QMenu> Browser::sortMenu() {
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  const SortBy stored = Contents::saved(storedSort());
  QPointer<Browser> self(this);
  for (SortBy::Case c : SortBy::allCases) {
    const SortBy order(c);
    const QString raw = order.rawValue();
    menu->addAction(new Pick(
        raw, QString(), order == stored, true,
        [self, raw] {
          Prefs::store().setValue(QStringLiteral("sort"), raw);
          if (self) self->draw(false);
        },
        menu));
  }
  return owned;
}

void Browser::showChoice() {
  if (infoShown()) {
    const std::vector<Item> chosen = selection();
    if (chosen.empty()) {
      std::optional<Item> here;
      if (const auto f = folder()) here = Item::init(*f);
      if (here)
        panel_->show({*here}, std::nullopt);
      else
        panel_->show({}, std::nullopt);
    } else if (chosen.size() == 1) {
      std::optional<MediaInfo> facts = gallery_->info(chosen.front());
      if (!facts && chosen.front().isMedia()) facts = Probe::info(chosen.front());
      panel_->show(chosen, facts);
    } else {
      panel_->show(chosen, std::nullopt);
    }
  }
  preview_->selectionChanged();
}

void Browser::selectionChanged() {
  if (!gallery_->selected().empty() || chosen_->inGallery())
    if (!chosen_->toGallery().isEmpty()) drawFiles();
  showChoice();
}

void Browser::say(const std::optional<QString>& text, double seconds) {
  status = text;
  gallery_->toast->show(text, busy_ > 0);
  // Each text's time runs on a timer of its own, a child of the pane until it has run out.
  auto* timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("status time"));
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);  // texts said one after another run out in that order
  connect(timer, &QTimer::timeout, this, [this, timer, text] {
    timer->deleteLater();
    if (status != text) return;
    status.reset();
    gallery_->toast->show(std::nullopt, busy_ > 0);
  });
  timer->start(Pace::ms(int(seconds * 1000)));
}

std::optional<Draw::Ground> Browser::groundOf(const Item& item) const {
  for (int bucket : {520, 1040, 2080})
    if (const auto held = Thumbs::shared().ready(item, bucket)) return held->first.ground;
  return std::nullopt;
}
