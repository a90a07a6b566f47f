/*
 * Keeps the folder column in step with its pane: it reads folders in the background, builds rows
 * from them, then counts what the folders hold. `load` reads the tree, `finish` ends the read,
 * `draw` makes rows on a worker and `show` puts them into the two lists and starts `count`. Each
 * stage takes a number from its own counter, and a result whose number is no longer current is
 * thrown away, so `load` and `draw` may be called again at any time. Workers get copies of the
 * state; members are changed on the main thread only.
 */
#include "browser/FolderColumn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "browser/SideRows.h"
#include "files/Disk.h"
#include "files/FolderColour.h"
#include "files/Listing.h"
#include "kit/Pick.h"
#include "platform/Paths.h"
#include "platform/Queues.h"
#include "views/Drops.h"

namespace {

std::optional<QString> firstAccent(const std::vector<ListRow>& rows) {
  for (const ListRow& r : rows)
    if (r.style == ListRow::Style::accent) return r.id;
  return std::nullopt;
}

// The row with this id is shown in the separate head list. Its id is not a path, so code that
// needs its folder has to use its URL.
bool isHead(const ListRow& row) { return row.id == QLatin1String("up"); }

}  // namespace

// These functions are called from background queues, so replacements for them must not touch
// widgets or the column.
FolderColumn::Reads FolderColumn::Reads::disk() {
  return Reads{
      [](const QUrl& url) { return Listing::subfolders(url); }, [](const QString& path) { return Disk::count(path); },
      [](const QString& path) { return FolderColour::of(path); }, [](const Item& item) { return item.hidden(); }};
}

FolderColumn::FolderColumn(Pane pane, ListScroll* files, Reads reads, QObject* owner)
    : QObject(owner), pane_(std::move(pane)), reads_(std::move(reads)), view_(std::make_unique<RailView>()) {
  folders_ = new ListScroll(view_.get());
  head_ = new ListScroll(view_.get());
  view_->setLists(folders_, head_, files);
  if (files) {
    files->setParent(view_.get());
    // The files list is handed in from outside and its closure may be called after this column is
    // gone, so it holds a guarded pointer.
    QPointer<FolderColumn> self(this);
    files->list()->resized = [self] {
      if (self) self->layOut();
    };
  }
  wire(folders_->list());
  wire(head_->list());
}

FolderColumn::~FolderColumn() {
  // Its lists' closures reach this column: they go while it is whole.
  view_.reset();
}

void FolderColumn::wire(ListView* l) {
  QPointer<FolderColumn> self(this);
  l->click = [self](ListRow row, std::optional<Qt::KeyboardModifiers>) {
    if (!self || !row.url) return;
    if (isHead(row))
      emit self->upChosen();
    else
      emit self->chosen(*row.url);
  };
  l->toggle = [self](ListRow row) {
    if (!self || !row.url) return;
    const QString path = row.url->toLocalFile();
    // Closing a folder needs only a redraw, because its subfolders may stay in `kidsOf`. Opening
    // one may need subfolders that were not read yet, so it starts a new read.
    if (self->rows_.open.remove(path)) {
      self->draw();
    } else {
      self->rows_.open.insert(path);
      self->load();
    }
  };
  l->menuFor = [self](std::optional<ListRow> row) -> std::unique_ptr<QMenu> {
    return self ? self->menu(row) : nullptr;
  };
  l->dragURLs = [](ListRow row) -> QList<QUrl> {
    if (isHead(row)) return row.url ? QList<QUrl>{*row.url} : QList<QUrl>{};
    // The item's own path: a link is dragged as the link, not as where it leads.
    if (row.id.startsWith('/')) return {QUrl::fromLocalFile(row.id)};
    return {};
  };
  l->canDrop = [](const DragInfo& info, std::optional<ListRow> row, std::optional<int>) -> unsigned {
    if (!row || !row->url) return DragInfo::none;
    return Drops::operation(info, *row->url);
  };
  l->drop = [self](const DragInfo& info, std::optional<ListRow> row, std::optional<int>) {
    if (!self || !row || !row->url) return false;
    return self->pane_.take(info, *row->url);
  };
  l->keys = [self](QKeyEvent* event) { return self && self->key(event); };
  l->resized = [self] {
    if (self) self->layOut();
  };
  l->registerTypes(Drops::types());
}

void FolderColumn::load() {
  // From here on an earlier read, even one that is about to deliver, counts as overtaken.
  const int mine = ++turn_;
  const std::optional<QUrl> shownUrl = pane_.folder();
  if (!shownUrl) {
    // Without a shown folder there is no tree to read, and `draw` takes the pane's found folders
    // instead.
    finish(mine);
    return;
  }
  const QString shown = shownUrl->toLocalFile();
  const QSet<QString> open = rows_.open;
  QPointer<FolderColumn> self(this);
  const QString bin = SideRows::binPath();
  // The pane's listing holds the shown folder's subfolders: a large folder is not read twice.
  const bool fromListing = bool(pane_.listed);
  std::shared_ptr<const std::vector<Item>> given;
  if (fromListing)
    if (std::optional<std::vector<Item>> folders = pane_.listed())
      given = std::make_shared<const std::vector<Item>>(std::move(*folders));
  // The reading function is copied out so that the worker does not reach through the column, which
  // may be destroyed meanwhile.
  const auto disk = reads_.subfolders;
  auto subfolders = [disk, fromListing, given, shown](const QUrl& url) {
    if (!fromListing || url.toLocalFile() != shown) return disk(url);
    return given ? *given : std::vector<Item>();  // until the listing comes
  };
  Queues::async(Queues::userInitiated(), [self, mine, open, shown, bin, subfolders, given, fromListing] {
    std::vector<Item> sibs = subfolders(QUrl::fromLocalFile(RailRows::base(shown, bin)));
    const auto kids = RailRows::grow(sibs, open, shown, subfolders);
    // The tree is incomplete while the pane's own listing is missing. Such a read stores what it
    // has but is ended by `listed`, not here.
    const bool waits = fromListing && !given;
    auto shared = std::make_shared<const std::vector<Item>>(std::move(sibs));
    Queues::onMain(nullptr, [self, mine, shared, kids, waits] {
      // An overtaken read changes nothing.
      if (!self || mine != self->turn_) return;
      self->siblings_ = shared;
      self->rows_.kidsOf = kids;
      if (waits) {
        self->waitingTurn_ = mine;
        // The listing may have come while the rest was read, or a search taken its place.
        if (!self->pane_.folder() || self->pane_.listed()) self->listed();
        return;
      }
      self->finish(mine);
    });
  });
}

// Called when the pane's listing has come, and also from `load`. It either completes a read that
// waits for the listing, leaves a read still under way to pick the listing up itself, or brings an
// already finished tree up to date.
void FolderColumn::listed() {
  const std::optional<QUrl> shownUrl = pane_.folder();
  const std::optional<std::vector<Item>> folders = pane_.listed ? pane_.listed() : std::nullopt;
  // True once the newest read has delivered its background part but has not been finished.
  const bool waiting = waitingTurn_ == turn_ && readTurn_ != turn_;
  if (!shownUrl || !folders) {
    // Not a listing of the shown folder (a search took its place): the read ends as it is.
    if (waiting) finish(turn_);
    return;
  }
  const QString shown = shownUrl->toLocalFile();
  if (waiting) {
    rows_.kidsOf.insert(shown, *folders);
    // When the shown folder is its own base, the siblings are its subfolders, so both copies have
    // to change together.
    if (RailRows::base(shown, SideRows::binPath()) == shown)
      siblings_ = std::make_shared<const std::vector<Item>>(*folders);
    // Open folders below the shown one were not read without its subfolders: read again,
    // now with them.
    for (const Item& kid : *folders)
      if (rows_.open.contains(kid.targetPath()) && !rows_.kidsOf.contains(kid.targetPath())) {
        // The second read finds the listing in place, so it does not wait again.
        load();
        return;
      }
    // Drawn after what is waiting to be painted: thousands of folder rows do not hold back the
    // pane's gallery, which has just taken the same listing.
    QCoreApplication::postEvent(this, new QEvent(finishType()), Qt::LowEventPriority - 1);
    return;
  }
  // A later listing (a reload in place) has the shown folder's subfolders as they are now.
  if (readTurn_ != turn_) return;  // the read on its way takes them
  const auto known = rows_.kidsOf.constFind(shown);
  // An unchanged set of subfolders costs no redraw.
  if (known != rows_.kidsOf.constEnd() && *known == *folders) return;
  rows_.kidsOf.insert(shown, *folders);
  if (RailRows::base(shown, SideRows::binPath()) == shown)
    siblings_ = std::make_shared<const std::vector<Item>>(*folders);
  draw();
}

QEvent::Type FolderColumn::finishType() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

bool FolderColumn::event(QEvent* event) {
  if (event->type() != finishType()) return QObject::event(event);
  // Unless a newer read has started since.
  if (waitingTurn_ == turn_ && readTurn_ != turn_) finish(turn_);
  return true;
}

void FolderColumn::finish(int turn) {
  readTurn_ = turn;
  // The folders of a new read show their colours and hidden flags as they are now.
  rows_.facts.clear();
  // Stays set until some draw reaches the lists, so if the draw started here is overtaken, the one
  // that replaces it emits `read` in its place.
  announce_ = true;
  draw();
}

void FolderColumn::coloursChanged() {
  rows_.facts.clear();
  draw();
}

void FolderColumn::draw() {
  if (!view_) return;
  const int mine = ++drawTurn_;
  rows_.showHidden = Listing::showHidden.load();
  const std::optional<QUrl> shownUrl = pane_.folder();
  const Found found = shownUrl ? Found{} : pane_.found();
  const auto siblings = siblings_ ? siblings_ : std::make_shared<const std::vector<Item>>();
  // The lists' measures, for the widths the rows need.
  const std::pair<double, double> folderText{folders_->list()->inset, folders_->list()->textSize};
  const std::pair<double, double> headText{head_->list()->inset, head_->list()->textSize};
  QPointer<FolderColumn> self(this);
  // The worker owns a copy of `rows_` and may add facts to it freely. `counts` records how many
  // batches of counts had arrived when the copy was made.
  Queues::async(Queues::userInitiated(), [self, mine, state = rows_, shownUrl, found, siblings, disk = pane_.diskName,
                                          bin = SideRows::binPath(), counts = countsMade_, colour = reads_.colour,
                                          hidden = reads_.hidden, folderText, headText]() mutable {
    // Folders read since their facts were read get them here, off the main thread.
    auto know = [&](const Item& item) {
      // The colour is read from where a link leads, the hidden flag from the item itself. Facts
      // already known are not read again until `finish` or `coloursChanged` clears them.
      if (!state.facts.contains(item.path()))
        state.facts.insert(item.path(), RailRows::Facts{colour(item.targetPath()), hidden(item)});
    };
    std::vector<ListRow> rows;
    if (shownUrl) {
      const QString shown = shownUrl->toLocalFile();
      const bool root = shown == QLatin1String("/") || shown == bin;
      std::optional<Item> shownItem;
      // The shown folder may be missing from its siblings; it is then looked up on its own so that
      // the tree still gets an item for it.
      if (!root &&
          std::none_of(siblings->begin(), siblings->end(), [&shown](const Item& s) { return s.targetPath() == shown; }))
        shownItem = Item::init(*shownUrl);
      for (const Item& item : *siblings) know(item);
      if (shownItem) know(*shownItem);
      for (auto it = state.kidsOf.cbegin(); it != state.kidsOf.cend(); ++it)
        for (const Item& item : it.value()) know(item);
      if (!root) {
        const QString parent = Paths::parentOf(shown);
        if (!state.facts.contains(parent)) state.facts.insert(parent, RailRows::Facts{colour(parent), false});
      }
      rows = RailRows::tree(shown, *siblings, shownItem, state, disk, bin);
    } else {
      for (const Item& item : found.folders) know(item);
      rows = RailRows::found(found.folders, found.searching, state);
    }
    const QStringList paths = RailRows::paths(rows);
    std::vector<double> needs = RailRows::titleNeeds(rows, 30, folderText.first, folderText.second);
    // The first row goes to the head list, which may have another inset and text size, so its
    // width is measured again with those.
    if (!rows.empty() && isHead(rows.front()))
      needs.front() = RailRows::titleNeeds({rows.front()}, 30, headText.first, headText.second).front();
    Queues::onMain(nullptr, [self, mine, rows = std::move(rows), paths, needs = std::move(needs), facts = state.facts,
                             counts]() mutable {
      // Rows asked for again since change nothing.
      if (!self || mine != self->drawTurn_) return;
      self->drawnTurn_ = mine;
      // Whoever clears the facts starts a new draw straight after, so an older draw has already
      // returned above and cannot bring the cleared facts back.
      self->rows_.facts = facts;
      RailRows::putIcons(rows, facts);
      // If a batch of counts arrived during the draw, say 3 batches at the start and 4 now, the
      // rows were built with old numbers and get the new ones here.
      if (counts != self->countsMade_) RailRows::putCounts(rows, self->rows_.counts);
      self->show(std::move(rows), paths, std::move(needs));
      if (std::exchange(self->announce_, false))
        emit self->read();
      else
        emit self->drawn();
    });
  });
}

void FolderColumn::show(std::vector<ListRow> all, const QStringList& paths, std::vector<double> needs) {
  if (!view_) return;
  ListView* list = folders_->list();
  // Has to be read before `setRows` replaces the rows. Only a changed highlight scrolls the
  // column; a redraw with the same one leaves the position alone.
  const std::optional<QString> before = firstAccent(list->rows());
  const std::optional<QString> now = firstAccent(all);

  std::vector<ListRow> headRows;
  headNeed_ = 0;
  if (!all.empty() && isHead(all.front())) {
    headRows.push_back(all.front());
    all.erase(all.begin());
    headNeed_ = needs.front();
    // Widths and rows match by index, so the head's entry must leave both.
    needs.erase(needs.begin());
  }
  folderNeeds_ = std::move(needs);
  head_->list()->setRows(std::move(headRows));
  list->setRows(std::move(all));
  layOut();
  fit();

  if (now && now != before) {
    if (const auto r = list->rect(*now)) {
      // A newly highlighted folder scrolls to the top of the column; room below the last row
      // lets the lowest ones get there too.
      view_->layout();
      const double visible = folders_->viewport()->height();
      const double rowsHeight = list->contentHeight() - list->bottomRoom();
      // With 400 visible, rows 1000 high and the highlight at 900, only 100 lies from its top to
      // the end, so 300 of room is added. At 200 the sum is negative and no room is needed.
      list->setBottomRoom(std::max(0.0, visible - (rowsHeight - r->top())));
      const double y = std::max(0.0, std::min(double(list->height()) - visible, r->top()));
      folders_->verticalScrollBar()->setValue(int(y));
    }
  }
  layOut();
  count(paths);
}

// Asks only for folders whose number is neither known nor on its way, each once. This lets every
// redraw call it without counting anything twice.
void FolderColumn::count(const QStringList& paths) {
  QStringList todo;
  QSet<QString> seen;
  for (const QString& p : paths)
    if (!rows_.counts.contains(p) && !counting_.contains(p) && !seen.contains(p)) {
      todo << p;
      seen.insert(p);
    }
  if (todo.isEmpty()) return;
  for (const QString& p : todo) counting_.insert(p);
  QPointer<FolderColumn> self(this);
  const int mine = countTurn_;
  const auto counter = reads_.count;
  Queues::async(Queues::utility(), [self, todo, mine, counter] {
    // Each folder is opened on its own, so chunks of them are counted side by side.
    std::vector<std::pair<QString, std::optional<int>>> found(size_t(todo.size()));
    constexpr qsizetype chunk = 64;
    Queues::apply(size_t((todo.size() + chunk - 1) / chunk), [&](size_t c) {
      const qsizetype end = std::min(todo.size(), qsizetype(c + 1) * chunk);
      for (qsizetype i = qsizetype(c) * chunk; i < end; ++i) found[size_t(i)] = {todo[i], counter(todo[i])};
    });
    Queues::onMain(nullptr, [self, found, mine] {
      // Counts made before they were forgotten may have been made under the other hidden-files
      // setting; the folders are counted again.
      if (!self || mine != self->countTurn_) return;
      for (const auto& [path, n] : found) {
        self->counting_.remove(path);
        // A folder that could not be counted is stored as -1, so it counts as known and is not
        // tried again at every redraw.
        self->rows_.counts.insert(path, n ? *n : -1);
      }
      ++self->countsMade_;
      if (self->folders_) {
        std::vector<ListRow> rows = self->folders_->list()->rows();
        RailRows::putCounts(rows, self->rows_.counts);
        self->folders_->list()->setRows(std::move(rows));
      }
      self->fit();
      emit self->counted();
    });
  });
}

// Only notes the folder as open; its subfolders appear after the next `load`.
void FolderColumn::expand(const QString& path) { rows_.open.insert(path); }

void FolderColumn::changed(const QStringList& paths, const QString& shown) {
  QSet<QString> rows;
  for (const ListRow& r : folders_->list()->rows())
    if (r.url) rows.insert(r.url->toLocalFile());
  const QString parent = Paths::parentOf(shown);
  bool again = false;
  for (const QString& p : paths) {
    // The parent is tested by itself because its row is in the head list, not among the rows
    // gathered here.
    if (rows.contains(p) || p == parent || rows_.open.contains(p)) {
      rows_.counts.remove(p);
      again = true;
    }
  }
  if (again) load();
}

// Starts nothing by itself: the next `show` finds no known counts and asks for all of its folders
// again.
void FolderColumn::forgetCounts() {
  rows_.counts.clear();
  counting_.clear();
  ++countTurn_;
}

void FolderColumn::fit() {
  if (!view_ || view_->isHidden()) return;
  const std::optional<double> room = pane_.room();
  if (!room) return;
  ListView* list = folders_->list();
  double needed = 0;
  // The measured widths fit only the rows they were made for. If the numbers of rows differ, the
  // lists measure themselves in full.
  if (folderNeeds_.size() == list->rows().size()) {
    // The titles were measured where the rows were made; only the counts are measured here.
    if (!countWidths_ || countSize_ != list->textSize) {
      countWidths_ = std::make_unique<ListGeometry::Measure>(list->textSize);
      countSize_ = list->textSize;
    }
    needed = std::max(headNeed_, RailRows::needed(list->rows(), folderNeeds_, *countWidths_));
  } else {
    needed = std::max(list->neededWidth(30), head_->list()->neededWidth(30));
  }
  const double w = RailRows::width(needed, *room);
  // A difference of one pixel or less is ignored, so rounding does not set off another round of
  // resizing.
  if (std::abs(view_->width() - w) > 1) {
    fitting_ = true;
    emit fitted(w);
    fitting_ = false;
  }
}

void FolderColumn::layOut() {
  // The layout happens when the event is delivered, not on return. `show` therefore calls the
  // view's `layout` directly before it uses the viewport's height.
  if (view_) QCoreApplication::postEvent(view_.get(), new QEvent(QEvent::LayoutRequest));
}

void FolderColumn::focus() {
  if (folders_) folders_->list()->setFocus(Qt::OtherFocusReason);
}

bool FolderColumn::shows(const QString& path) const { return folders_ && folders_->list()->indexOf(path).has_value(); }

void FolderColumn::edit(const QString& path, bool isFolder, std::function<void(std::optional<QString>)> done) {
  // For a path without a row, `done` is dropped and not called.
  if (shows(path)) folders_->list()->edit(path, isFolder, std::move(done));
}

// Nothing is pending when the newest read is finished, the newest draw is in the lists and no
// folder is waiting for its count.
bool FolderColumn::idle() const { return readTurn_ == turn_ && drawnTurn_ == drawTurn_ && counting_.isEmpty(); }

bool FolderColumn::key(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) return false;
  const int key = event->key();
  const bool special = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down ||
                       key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Tab;
  // Keys that are not handled here and carry no text, such as a lone modifier, are left to others.
  if (!special && event->text().isEmpty()) return false;

  std::vector<ListRow> rows;
  for (const ListRow& r : folders_->list()->rows())
    if (!isHead(r) && r.url) rows.push_back(r);
  std::optional<size_t> current;
  for (size_t i = 0; i < rows.size() && !current; ++i)
    if (rows[i].style == ListRow::Style::accent) current = i;

  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current) emit renameAsked(rows[*current].id);
      return true;
    case Qt::Key_Up:
      if (current && *current >= 1) emit chosen(*rows[*current - 1].url);
      return true;
    case Qt::Key_Down:
      if (current && *current + 1 < rows.size()) emit chosen(*rows[*current + 1].url);
      return true;
    case Qt::Key_Left:
      emit upChosen();
      return true;
    case Qt::Key_Right:
      if (const auto f = pane_.folder()) {
        const auto kids = rows_.kidsOf.constFind(f->toLocalFile());
        // Right goes to the first subfolder known from the last read; with none known the key is
        // still taken.
        if (kids != rows_.kidsOf.constEnd() && !kids->empty()) emit chosen(kids->front().target());
      }
      return true;
    case Qt::Key_Tab:
      emit tabbed();
      return true;
    default:
      return pane_.otherKey(event);
  }
}

std::unique_ptr<QMenu> FolderColumn::menu(const std::optional<ListRow>& row) {
  if (row && row->url) {
    const bool up = isHead(*row);
    // The id is the item's own path, so a link gets a menu for the link and not for the folder it
    // leads to. If no item can be made, the plain menu below is used.
    const QUrl f = up ? *row->url : QUrl::fromLocalFile(row->id);
    if (const auto item = Item::init(f)) return pane_.folderMenu(*item, up);
  }
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  QPointer<FolderColumn> self(this);
  menu->addAction(new Pick(
      QStringLiteral("New folder"), QString(), false, true,
      [self] {
        if (self) emit self->newFolderAsked();
      },
      menu));
  return owned;
}
