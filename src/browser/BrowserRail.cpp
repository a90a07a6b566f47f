// The folder column: reading the tree in the background under its own turn, its rows, counts,
// keys and menu.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

#include "browser/Browser.h"
#include "browser/RailRows.h"
#include "browser/RailView.h"
#include "browser/SideRows.h"
#include "files/Disk.h"
#include "files/Listing.h"
#include "kit/Pick.h"
#include "platform/Queues.h"
#include "views/Drops.h"
#include "views/ListScroll.h"

namespace {

// The column lays itself out once, however many parts asked.
void needsLayout(QWidget* rail) { QCoreApplication::postEvent(rail, new QEvent(QEvent::LayoutRequest)); }

RailRows::State stateOf(const Browser& b) {
  return RailRows::State{b.expanded, b.kidsOf, b.counts, Listing::showHidden.load()};
}

std::optional<QString> firstAccent(const std::vector<ListRow>& rows) {
  for (const ListRow& r : rows)
    if (r.style == ListRow::Style::accent) return r.id;
  return std::nullopt;
}

}  // namespace

void Browser::wireRail() {
  QPointer<Browser> self(this);
  for (ListView* l : {folders->list, parentRow->list}) {
    l->click = [self](ListRow row, std::optional<Qt::KeyboardModifiers>) {
      if (!self || !row.url) return;
      if (row.id == QLatin1String("up")) self->goUp();
      else self->go(Place::folder(*row.url), true, {});
    };
    l->toggle = [self](ListRow row) {
      if (!self || !row.url) return;
      const QString path = row.url->toLocalFile();
      if (self->expanded.contains(path)) {
        self->expanded.remove(path);
        self->drawRail();
      } else {
        self->expanded.insert(path);
        self->loadRail();
      }
    };
    l->menuFor = [self](std::optional<ListRow> row) -> QMenu* { return self ? self->railMenu(row) : nullptr; };
    l->dragURLs = [](ListRow row) -> QList<QUrl> {
      if (row.id == QLatin1String("up")) return row.url ? QList<QUrl>{*row.url} : QList<QUrl>{};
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
      const QList<QUrl> urls = Drops::urls(info);
      if (urls.isEmpty()) return self->takePromises(info, *row->url);
      const unsigned op = Drops::operation(info, *row->url);
      if (op == DragInfo::none) return false;
      self->put(std::vector<QUrl>(urls.begin(), urls.end()), *row->url, op == DragInfo::copy);
      return true;
    };
    l->keys = [self](QKeyEvent* event) { return self && self->railKey(event); };
    l->resized = [self] {
      if (self) needsLayout(self->rail);
    };
    l->registerTypes(Drops::types());
  }
}

void Browser::loadRail() {
  const int mine = ++railTurn;
  const std::optional<QUrl> shownUrl = folder();
  if (!shownUrl) {
    railReadTurn_ = mine;
    drawRail();
    ended();
    return;
  }
  const QString shown = shownUrl->toLocalFile();
  const QSet<QString> open = expanded;
  QPointer<Browser> self(this);
  const QString bin = SideRows::binPath();
  Queues::async(Queues::userInitiated(), [self, mine, open, shown, bin] {
    const std::vector<Item> sibs = Listing::subfolders(QUrl::fromLocalFile(RailRows::base(shown, bin)));
    const auto kids =
        RailRows::grow(sibs, open, shown, [](const QUrl& url) { return Listing::subfolders(url); });
    Queues::onMain(nullptr, [self, mine, sibs, kids] {
      // An overtaken read changes nothing.
      if (!self || mine != self->railTurn) return;
      self->railReadTurn_ = mine;
      self->siblings = sibs;
      self->kidsOf = kids;
      self->drawRail();
      if (self->chosen_.renameAfterLoad()) self->settle();
      self->ended();
    });
  });
}

void Browser::drawRail() {
  const RailRows::State state = stateOf(*this);
  std::vector<ListRow> all;
  if (const std::optional<QUrl> shownUrl = folder()) {
    const QString shown = shownUrl->toLocalFile();
    std::optional<Item> shownItem;
    if (shown != QLatin1String("/")) shownItem = Item::init(*shownUrl);
    all = RailRows::tree(shown, siblings, shownItem, state, diskName(), SideRows::binPath());
  } else {
    all = RailRows::found(listing.folders, !search.isEmpty(), state);
  }
  const std::optional<QString> before = firstAccent(folders->list->rows());
  const std::optional<QString> now = firstAccent(all);

  std::vector<ListRow> headRows;
  if (!all.empty() && all.front().id == QLatin1String("up")) {
    headRows.push_back(all.front());
    all.erase(all.begin());
  }
  parentRow->list->setRows(std::move(headRows));
  folders->list->setRows(std::move(all));
  needsLayout(rail);
  fitRail();

  if (now && now != before) {
    if (const auto r = folders->list->rect(*now)) {
      // A newly highlighted folder scrolls to the top of the column; room below the last row
      // lets the lowest ones get there too.
      rail->layout();
      ListView* list = folders->list;
      const double visible = folders->viewport()->height();
      const double rowsHeight = list->contentHeight() - list->bottomRoom();
      list->setBottomRoom(std::max(0.0, visible - (rowsHeight - r->top())));
      const double y = std::max(0.0, std::min(double(list->height()) - visible, r->top()));
      folders->verticalScrollBar()->setValue(int(y));
    }
  }
  needsLayout(rail);

  QStringList paths;
  for (const ListRow& row : folders->list->rows())
    if (row.id != QLatin1String("up") && row.url) paths << row.url->toLocalFile();
  count(paths);
}

void Browser::count(const QStringList& paths) {
  QStringList todo;
  QSet<QString> seen;
  for (const QString& p : paths)
    if (!counts.contains(p) && !counting.contains(p) && !seen.contains(p)) {
      todo << p;
      seen.insert(p);
    }
  if (todo.isEmpty()) return;
  for (const QString& p : todo) counting.insert(p);
  QPointer<Browser> self(this);
  Queues::async(Queues::utility(), [self, todo] {
    // Each folder is opened on its own, so chunks of them are counted side by side.
    std::vector<std::pair<QString, std::optional<int>>> found(size_t(todo.size()));
    constexpr qsizetype chunk = 64;
    Queues::apply(size_t((todo.size() + chunk - 1) / chunk), [&](size_t c) {
      const qsizetype end = std::min(todo.size(), qsizetype(c + 1) * chunk);
      for (qsizetype i = qsizetype(c) * chunk; i < end; ++i) found[size_t(i)] = {todo[i], Disk::count(todo[i])};
    });
    Queues::onMain(nullptr, [self, found] {
      if (!self) return;
      for (const auto& [path, n] : found) {
        self->counting.remove(path);
        self->counts.insert(path, n ? *n : -1);
      }
      std::vector<ListRow> rows = self->folders->list->rows();
      for (ListRow& row : rows) {
        if (row.id == QLatin1String("up") || !row.url) continue;
        const auto c = self->counts.constFind(row.url->toLocalFile());
        if (c != self->counts.constEnd() && c.value() >= 0) row.count = c.value();
      }
      self->folders->list->setRows(std::move(rows));
      self->fitRail();
      self->ended();
    });
  });
}

bool Browser::railKey(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) return false;
  const int key = event->key();
  const bool special = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down ||
                       key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Tab;
  if (!special && event->text().isEmpty()) return false;

  std::vector<ListRow> rows;
  for (const ListRow& r : folders->list->rows())
    if (r.id != QLatin1String("up") && r.url) rows.push_back(r);
  std::optional<size_t> current;
  for (size_t i = 0; i < rows.size() && !current; ++i)
    if (rows[i].style == ListRow::Style::accent) current = i;

  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current) renameFolder(rows[*current].id);
      return true;
    case Qt::Key_Up:
      if (current && *current >= 1) go(Place::folder(*rows[*current - 1].url), true, {});
      return true;
    case Qt::Key_Down:
      if (current && *current + 1 < rows.size()) go(Place::folder(*rows[*current + 1].url), true, {});
      return true;
    case Qt::Key_Left:
      goUp();
      return true;
    case Qt::Key_Right:
      if (const auto f = folder()) {
        const auto kids = kidsOf.constFind(f->toLocalFile());
        if (kids != kidsOf.constEnd() && !kids->empty()) go(Place::folder(kids->front().target), true, {});
      }
      return true;
    case Qt::Key_Tab:
      if (window()) gallery->view->setFocus(Qt::TabFocusReason);
      return true;
    default:
      return gallery->key(event);
  }
}

QMenu* Browser::railMenu(const std::optional<ListRow>& row) {
  if (row && row->url) {
    const bool up = row->id == QLatin1String("up");
    const QUrl f = up ? *row->url : QUrl::fromLocalFile(row->id);
    if (const auto item = Item::init(f)) return folderMenu(*item, up);
  }
  auto* menu = new QMenu;
  QPointer<Browser> self(this);
  menu->addAction(new Pick(QStringLiteral("New folder"), QString(), false, true,
                           [self] {
                             if (self) self->newFolder();
                           },
                           menu));
  return menu;
}

void Browser::focusRail() {
  if (window()) folders->list->setFocus(Qt::OtherFocusReason);
}

ListRow Browser::folderRow(const Item& item, int depth, const std::optional<QString>& here) const {
  return RailRows::folderRow(item, depth, here, stateOf(*this));
}

const QPixmap& Browser::folderIcon() { return RailRows::folderIcon(); }

const QPixmap& Browser::folderWhite() { return RailRows::folderWhite(); }
