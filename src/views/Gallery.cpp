/*
 * Shows items as justified rows of tiles, first with estimated shapes and then with real ones as
 * workers read the media facts. fill() publishes the rows at once and starts a probe, whose finds
 * pass through a shared Fill record to merge() on the main thread. Each fill raises generation,
 * which tells older probes to stop and keeps their late results from moving the rows. Tile reports
 * and width changes go through relayoutKeeping(), which notes the scroll anchor before the rows
 * change and restores it afterwards. Keys that change the selection go through select(), which
 * tells the pane.
 */
#include "views/Gallery.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "kit/Panel.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "kit/ToolsView.h"
#include "platform/Queues.h"
#include "views/GalleryCollection.h"
#include "views/MoreButton.h"
#include "views/TileView.h"
#include "platform/Pace.h"

namespace {

// The drop border over the tool strip and the tiles; it never takes the mouse.
class Border : public QWidget {
public:
  explicit Border(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(Theme::accent(), 3));
    p.setBrush(Qt::NoBrush);
    // The inset is half the 3 pixel pen, so the whole stroke falls inside the widget instead of
    // being half cut off at its edge.
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  }
};

// Accents and case folded away, for typing to select.
QString folded(const QString& text) {
  // Decomposing turns an accented letter into its base letter and a combining mark, and the loop
  // drops the mark: "Émile" becomes "emile". Names and typed text must both pass through here to
  // compare equal.
  QString d = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(d.size());
  for (QChar c : d)
    if (c.category() != QChar::Mark_NonSpacing) out.append(c);
  return out.toCaseFolded();
}

// Keys that mean something without a character.
bool special(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Backspace:
      return true;
    default:
      return key >= Qt::Key_F1 && key <= Qt::Key_F35;
  }
}

// Page Up and Page Down are left out on purpose of the moves: they give nullopt here, and key()
// hands them back to its caller.
std::optional<Selection::Move> moveOf(int key) {
  switch (key) {
    case Qt::Key_Up:
      return Selection::Move::up;
    case Qt::Key_Down:
      return Selection::Move::down;
    case Qt::Key_Left:
      return Selection::Move::left;
    case Qt::Key_Right:
      return Selection::Move::right;
    case Qt::Key_Home:
      return Selection::Move::home;
    case Qt::Key_End:
      return Selection::Move::end;
    default:
      return std::nullopt;
  }
}

}  // namespace

// What one probe and the main thread share, kept alive by whichever holds it last. generation and
// own are set before the worker starts and not changed after, so they are read without the lock;
// the other fields need it.
struct Gallery::Fill {
  int generation = 0;
  std::mutex lock;
  // Under lock: what arrived since the last merge; the facts themselves only when the gallery
  // keeps them, since Probe's own are in its cache already.
  QHash<QString, MediaInfo> found;
  int arrived = 0;
  bool reshaped = false;  // some of them have a shape
  bool handing = false;   // a merge is on its way to the main thread
  bool done = false;      // the probe has read everything it will
  bool own = false;       // facts read by a replaced probe: the gallery keeps them
};

Gallery::Gallery(QWidget* parent, std::shared_ptr<Selection> chosen) : Gallery(parent, Services(), std::move(chosen)) {}

Gallery::Gallery(QWidget* parent, Services services, std::shared_ptr<Selection> chosen)
    : QWidget(parent),
      probe_(std::move(services.probe)),
      chosen_(chosen ? std::move(chosen) : std::make_shared<Selection>()),
      live_(std::make_shared<std::atomic<int>>(0)) {
  // Painted in the gallery's own appearance; the pane tints it with the shown folder's colour.
  ground = new Panel(Theme::bg(), this);
  ground->setAttribute(Qt::WA_TransparentForMouseEvents);
  view = new GalleryCollection(this, std::move(services.tiles));
  view->gallery = this;
  view->setAccessibleName(QStringLiteral("Pictures and videos"));
  scroll = view;
  tools = new ToolsView(this);
  empty = new QLabel(this);
  empty->setAlignment(Qt::AlignCenter);
  empty->setWordWrap(true);
  empty->setFont(Theme::font(16));
  empty->setTextInteractionFlags(Qt::NoTextInteraction);
  empty->hide();
  emptyButton = new QPushButton(this);
  emptyButton->hide();
  QObject::connect(emptyButton, &QPushButton::clicked, this, [this] {
    if (emptyAction_) emptyAction_();
  });
  headline = new QLabel(view->viewport());
  headline->setFont(Theme::font(14));
  headline->hide();
  toast = new Toast(this);
  border_ = new Border(this);
  // Back to front: ground, tools, scroll, empty text and button, toast, border.
  ground->lower();
  tools->raise();
  view->raise();
  empty->raise();
  emptyButton->raise();
  toast->raise();
  border_->raise();
  auto colours = [this] {
    QPalette pal = empty->palette();
    pal.setColor(QPalette::WindowText, Theme::mute().in(this));
    empty->setPalette(pal);
    headline->setPalette(pal);
  };
  colours();
  place();
}

Gallery::~Gallery() {
  // Outstanding probes stop at their next chunk.
  live_->store(-1);
}

// The toast asks for a new layout whenever its text changes its width.
bool Gallery::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void Gallery::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    QPalette pal = empty->palette();
    pal.setColor(QPalette::WindowText, Theme::mute().in(this));
    empty->setPalette(pal);
    headline->setPalette(pal);
  }
  QWidget::changeEvent(event);
}

// --- filling ---

void Gallery::fill(std::vector<Item> newItems, std::optional<QString> title, bool newLabelled,
                   std::function<std::optional<QString>(const Item&)> folder, bool keep, std::function<void()> done) {
  fill(shareItems(std::move(newItems)), std::move(title), newLabelled, std::move(folder), keep, std::move(done));
}

void Gallery::fill(ItemList newItems, std::optional<QString> title, bool newLabelled,
                   std::function<std::optional<QString>(const Item&)> folder, bool keep, std::function<void()> done) {
  if (!newItems) newItems = shareItems();
  // What an overtaken probe found so far serves this fill too; it stops at its next chunk.
  if (probing_) collect(probing_);
  auto f = std::make_shared<Fill>();
  f->generation = ++generation;
  // Facts that Probe reads stay in its cache alone; a reader given instead keeps them here.
  using Reader = MediaInfo (*)(const Item&);
  // target() finds a pointer only when probe_ holds a plain function of exactly this type. A
  // lambda gives null, so its facts count as the gallery's own to keep, even if it calls
  // Probe::info inside.
  const Reader* reader = probe_.target<Reader>();
  f->own = !(reader && *reader == &Probe::info);
  // From here on the stale() test of an older probe is true, since its generation no longer
  // matches.
  live_->store(generation);

  // Pictures and online-only items first, then the rest, as places in the shared list; made
  // at its final size, since a large folder's list is as long as the folder.
  const std::vector<Item>& list = *newItems;
  auto early = [](const Item& item) { return item.kind == Kind::picture || item.online; };
  // One look at what is known of each item serves both the probe's list and the first layout.
  std::vector<char> wanted(list.size());
  std::vector<double> ratios;
  ratios.reserve(list.size());
  std::size_t firsts = 0, count = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Item& item = list[i];
    const std::optional<MediaInfo> facts = info(item);
    ratios.push_back(ratioOf(item, facts));
    wanted[i] = item.isMedia() && !facts;
    count += wanted[i];
    firsts += wanted[i] && early(item);
  }
  std::vector<std::uint32_t> todo;
  todo.reserve(count);
  for (bool pass : {true, false})
    for (std::size_t i = 0; i < list.size(); ++i)
      if (wanted[i] && early(list[i]) == pass) todo.push_back(std::uint32_t(i));
  std::vector<char>().swap(wanted);
  // The rows go up at once with estimated shapes; facts reshape them as they arrive.
  const ItemList probed = newItems;
  // newItems is moved away here, so the probe reads through its own reference, probed. That keeps
  // the list alive and its indexes valid even if another fill replaces items_ meanwhile.
  publish(
      std::move(newItems), std::move(ratios), std::move(title), newLabelled,
      folder ? std::move(folder) : [](const Item&) { return std::optional<QString>(); }, keep);
  if (done) done();
  // With nothing to read no merge will follow, so an older probe must be dropped here or idle()
  // would stay false: its own merge returns early on the generation.
  if (todo.empty()) {
    probing_.reset();
    return;
  }
  probing_ = f;
  QPointer<Gallery> self(this);
  auto read = probe_;
  // The worker holds its own copies of the reader, the list and the live counter, so it can
  // outlast the gallery. self is looked into only in the closure sent to the main thread.
  Queues::async(Queues::userInitiated(), [self, f, live = live_, read, probed, todo = std::move(todo), firsts] {
    auto stale = [&] { return live->load() != f->generation; };
    auto hand = [&] {
      {
        std::lock_guard guard(f->lock);
        // The last hand-over goes even with nothing new: it tells the gallery the probe is done.
        if (f->handing || (!f->arrived && !f->done)) return;
        // At most one merge is queued at a time. Facts that arrive before it runs are picked up by
        // that same merge, which clears the flag under the lock.
        f->handing = true;
      }
      Queues::onMain(nullptr, [self, f] {
        if (self) self->merge(f);
      });
    };
    QElapsedTimer since;
    since.start();
    std::atomic<qint64> nextHand{mergeEveryMs};
    auto pass = [&](std::span<const std::uint32_t> places) {
      // Places are read in chunks of 8, rounded up: 19 places make 3 chunks, of 8, 8 and 3. The
      // chunks use locals of this closure by reference, so Queues::apply must not return before
      // they have all ended.
      const size_t chunks = (places.size() + 7) / 8;
      Queues::apply(chunks, [&](size_t k) {
        // An overtaken fill gives up at its next chunk; what it found is still merged.
        if (stale()) return;
        for (size_t j = 8 * k; j < std::min(places.size(), 8 * k + 8); ++j) {
          const Item& item = (*probed)[places[j]];
          MediaInfo facts = read(item);
          // The lock is taken after read() has returned, so a slow file holds up neither the other
          // chunks nor a merge. An item counts as arrived even when its facts carry no ratio.
          std::lock_guard guard(f->lock);
          ++f->arrived;
          f->reshaped = f->reshaped || facts.ratio();
          if (f->own) f->found.insert(item.key(), facts);
        }
        // Long passes hand their facts over now and then, not only at their end.
        qint64 due = nextHand.load();
        const qint64 now = since.elapsed();
        // The exchange lets a single chunk win each interval. If the time due is 250 and two
        // chunks arrive at 260, one moves it to 510 and hands over, while the other finds the
        // value changed and goes on.
        if (now >= due && nextHand.compare_exchange_strong(due, now + mergeEveryMs)) hand();
      });
    };
    pass(std::span<const std::uint32_t>(todo).first(firsts));
    pass(std::span<const std::uint32_t>(todo).subspan(firsts));
    {
      // done must be set before the last hand(). If a merge is already queued, hand() returns
      // without sending another, and the queued one still sees done because it reads the flag
      // under this lock.
      std::lock_guard guard(f->lock);
      f->done = true;
    }
    hand();
  });
}

// Takes the facts alone and leaves the counters and flags for merge(). The swap keeps the time
// under the lock short, since the inserting happens after it is released.
void Gallery::collect(const std::shared_ptr<Fill>& f) {
  QHash<QString, MediaInfo> batch;
  {
    std::lock_guard guard(f->lock);
    batch.swap(f->found);
  }
  for (auto it = batch.cbegin(); it != batch.cend(); ++it) infos.insert(it.key(), it.value());
}

// Runs on the main thread. It empties the record and clears handing in one locked step, so a fact
// that arrives later is counted anew and can ask for a merge of its own.
void Gallery::merge(const std::shared_ptr<Fill>& f) {
  QHash<QString, MediaInfo> batch;
  bool reshaped = false;
  bool arrived = false;
  bool last = false;
  {
    std::lock_guard guard(f->lock);
    batch.swap(f->found);
    reshaped = f->reshaped;
    arrived = f->arrived > 0;
    f->arrived = 0;
    f->reshaped = false;
    f->handing = false;
    last = f->done;
  }
  // Facts are keyed by content, so an overtaken fill's are as good as any.
  for (auto it = batch.cbegin(); it != batch.cend(); ++it) infos.insert(it.key(), it.value());
  // A newer fill owns the rows and probing_ by now, so an overtaken one stops after giving its
  // facts.
  if (generation != f->generation) return;
  if (arrived) {
    // New rows are computed only if some fact brought a ratio, while the tiles are dressed again
    // for any arrival. The relayout comes first, so the tiles are dressed within the new frames.
    if (reshaped) relayoutKeeping();
    view->redress();
  }
  if (last && probing_ == f) {
    // Cleared before ended() so that a pane asking idle() in its handler no longer finds this
    // probe outstanding.
    probing_.reset();
    ended();
  }
}

bool Gallery::idle() const {
  if (probing_ || relayoutSoon) return false;
  for (const auto& [index, tile] : view->visible())
    if (tile->busy()) return false;
  return true;
}

void Gallery::ended() const {
  if (pane.ended) pane.ended();
}

void Gallery::publish(ItemList newItems, std::vector<double> ratios, std::optional<QString> title, bool newLabelled,
                      std::function<std::optional<QString>(const Item&)> folder, bool keep) {
  // The selection and the anchor are read before items_ changes, because their indexes refer to
  // the old list. They are kept as paths, since an item may stand at another index in the new one.
  QSet<QString> kept;
  Anchor mark;
  if (keep) {
    for (const Item& item : selectedItems()) kept.insert(item.path());
    mark = anchor();
  }
  const std::vector<Item>& old = *items_;
  // The same paths in the same order let the tiles stay and be dressed again in place; any
  // difference needs a full reload. The comparison has to end before items_ is replaced, as old
  // refers into that list.
  bool same = keep && newItems->size() == old.size();
  if (same)
    for (size_t i = 0; i < old.size(); ++i)
      if (old[i].path() != (*newItems)[i].path()) {
        same = false;
        break;
      }

  headline->setText(title.value_or(QString()));
  // Must be settled before layOut(), which reads the headline's hidden state to choose the space
  // above the first row.
  headline->setHidden(!title || newItems->empty());
  items_ = std::move(newItems);
  labelled = newLabelled;
  folderOf = std::move(folder);
  grid.caption = labelled ? TileView::captionWithFolder : TileView::caption;
  layOut(std::move(ratios));

  if (same) {
    view->invalidateLayout();
    view->redress();
  } else {
    view->reloadData();
    if (!keep) scrollTo(0);
  }
  if (keep) {
    restore(mark);
    std::vector<int> chosen;
    for (int i = 0; i < int(items().size()); ++i)
      if (kept.contains(items()[size_t(i)].path())) chosen.push_back(i);
    // Goes to the view directly and not through select(), so keeping a selection across a refill
    // does not call the pane's selectionChanged. The indexes are collected in ascending order.
    view->setSelection(chosen);
  }
  if (timing) timing(QStringLiteral("rows laid out (%1 items)").arg(items().size()));
}

std::optional<MediaInfo> Gallery::info(const Item& item) const {
  const QString key = item.key();
  // The gallery's own facts win over Probe's cache. None means that neither has the item's key,
  // which fill() takes as a reason to probe it.
  if (!infos.isEmpty())
    if (auto it = infos.constFind(key); it != infos.constEnd()) return *it;
  return Probe::cached(key);
}

// --- layout ---

double Gallery::ratioOf(const Item& item, const std::optional<MediaInfo>& facts) const {
  // Ratios are width over height. A video with neither facts nor a tile's report is laid out at
  // 16:9, about 1.78, until one of them arrives.
  if (facts && facts->ratio()) return *facts->ratio();
  // A tile's report is looked up by path only when there are any: a path is made per call.
  if (!shapes.isEmpty())
    if (auto shape = shapes.constFind(item.path()); shape != shapes.constEnd()) return *shape;
  switch (item.kind) {
    case Kind::video:
      return 16.0 / 9.0;
    case Kind::design:
      return 0.75;
    case Kind::other:
      return 0.8;
    default:
      return 1.0;
  }
}

void Gallery::compute() {
  std::vector<double> ratios;
  ratios.reserve(items().size());
  for (const Item& item : items()) ratios.push_back(ratioOf(item, info(item)));
  layOut(std::move(ratios));
}

void Gallery::layOut(std::vector<double> ratios) {
  // Remembered so that place() can tell a change of width, which needs new rows, from a change of
  // height alone, which does not.
  lastWidth = view->width() - 2 * view->frameWidth();
  // The old rows go first: for a large folder they are as large as the new ones.
  grid.rows = RowLayout();
  // The rows get the view's width less 40, so a view 1000 wide has rows of 960. isHidden() reports
  // the headline's own flag, which is right even while the gallery itself is not yet on screen;
  // isVisible() would be false then.
  grid.rows =
      RowLayout::make(std::move(ratios), lastWidth - 40, target_, 14, grid.caption, 20, headline->isHidden() ? 8 : 36);
}

void Gallery::relayoutKeeping() {
  // The anchor has to be measured against the old frames, before compute() replaces them.
  // restore() comes last because it needs the new frames and the new total height.
  const Anchor mark = anchor();
  compute();
  view->invalidateLayout();
  restore(mark);
}

void Gallery::relayout() { relayoutKeeping(); }

void Gallery::setTarget(double height) {
  if (height == target_) return;
  target_ = height;
  relayoutKeeping();
}

double Gallery::visibleTop() const { return view->verticalScrollBar()->value(); }
double Gallery::visibleHeight() const { return view->height() - 2 * view->frameWidth(); }

void Gallery::scrollTo(double y) { view->scrollTo(y); }

Gallery::Anchor Gallery::anchor() const {
  const double top = visibleTop();
  // Within 8 pixels of the top there is no anchor, so a gallery resting at its top is not scrolled
  // by rows that change shape.
  if (top <= 8) return std::nullopt;
  const double vh = visibleHeight();
  const auto& frames = grid.rows.frames;
  // A selected tile that is partly in view is preferred, so it stays in place while its neighbours
  // move. Otherwise the first item at the visible top serves. The distance may be negative: a tile
  // starting at 480 under a top of 500 gives -20.
  for (int i : selected()) {
    if (i >= int(frames.size())) continue;
    const QRectF& f = frames[size_t(i)];
    if (f.bottom() > top && f.top() < top + vh) return std::make_pair(items()[size_t(i)].path(), f.top() - top);
  }
  const RowLayout::Range range = grid.rows.items(top, top + 1, grid.caption);
  if (range.empty()) return std::nullopt;
  return std::make_pair(items()[size_t(range.from)].path(), frames[size_t(range.from)].top() - top);
}

void Gallery::restore(const Anchor& mark) {
  if (!mark) return;
  int found = -1;
  for (int i = 0; i < int(items().size()); ++i)
    if (items()[size_t(i)].path() == mark->first) {
      found = i;
      break;
    }
  if (found < 0 || found >= grid.count()) return;
  const double vh = visibleHeight();
  const double h = grid.rows.height;
  // Puts the item back at its old distance from the visible top. With a distance of -20 and a new
  // frame top of 900 the target is 920, but rows 1500 high in a view of 700 limit it to 800. Rows
  // shorter than the view give 0.
  const double y = std::min(std::max(0.0, grid.rows.frames[size_t(found)].top() - mark->second), std::max(0.0, h - vh));
  scrollTo(y);
}

void Gallery::resizeEvent(QResizeEvent*) { place(); }

void Gallery::place() {
  const double W = width(), H = height();
  const double th = tools->heightFor(W);
  ground->setGeometry(rect());
  tools->setGeometry(QRectF(0, 0, W, th).toAlignedRect());
  view->setGeometry(QRectF(0, th, W, std::max(H - th, 0.0)).toAlignedRect());
  const double midX = W / 2, midY = H / 2;
  empty->setGeometry(QRectF(40, midY - 60, std::max(W - 80, 0.0), 70).toAlignedRect());
  emptyButton->adjustSize();
  emptyButton->move(int(std::round(midX - emptyButton->width() * 0.5)), int(std::round(midY + 18)));
  const double wide = toast->wide;
  toast->setGeometry(QRectF(midX - wide * 0.5, H - 60, std::min(W - 20, wide), 38).toAlignedRect());
  border_->setGeometry(rect());
  // A new height for the tool strip or the window moves the tiles but keeps the rows; they are
  // computed again only when the view's width differs from the last layout's.
  if (view->width() - 2 * view->frameWidth() != lastWidth) relayoutKeeping();
}

void Gallery::say(const QString& text, const std::optional<QString>& button, std::function<void()> action) {
  empty->setText(text);
  empty->setHidden(text.isEmpty());
  emptyButton->setText(button.value_or(QString()));
  emptyButton->setHidden(!button);
  emptyAction_ = std::move(action);
  place();
}

void Gallery::setLit(bool on) {
  border_->setVisible(on);
  border_->raise();
  border_->update();
}

bool Gallery::lit() const { return border_->isVisible(); }

// --- tiles ---

Thumbs::Op Gallery::prefetch(int i, const QRect& frame) const {
  if (i < 0 || i >= int(items().size())) return nullptr;
  const Item& item = items()[size_t(i)];
  // Only pictures of a known shape: quick to make, and their frames stay as laid out.
  const std::optional<MediaInfo> facts = info(item);
  if (!facts || !facts->ratio() || Thumbs::route(item) != Thumbs::Queue::fast) return nullptr;
  return TileView::prefetch(view->thumbs(), view->viewport(), frame, item, facts,
                            labelled ? folderOf(item) : std::nullopt);
}

void Gallery::dress(TileView* tile, int i) {
  // The closures below hold the gallery weakly, as a tile may report after it is gone. They also
  // hold the index i, so a tile that comes to stand for another index must be dressed again.
  QPointer<Gallery> self(this);
  tile->gotShape = [self](const Item& item, double ratio) {
    // The first report for a path stands and later ones are ignored, so a tile drawn again cannot
    // set off one relayout after another.
    if (!self || !item.isMedia() || self->shapes.contains(item.path())) return;
    self->shapes.insert(item.path(), ratio);
    // Reports that come while a relayout is pending share it: with the first at 0 ms and others at
    // 40 and 90, the rows are computed once, at about 120 ms.
    if (self->relayoutSoon) return;
    self->relayoutSoon = true;
    QTimer::singleShot(reshapeAfterMs, self, [self] {
      // The flag falls before ended() is called, because idle() reads it and the pane may ask from
      // its handler.
      self->relayoutSoon = false;
      self->relayoutKeeping();
      self->ended();
    });
  };
  tile->drawn = [self] {
    if (!self || !self->timing || self->items().empty()) return;
    int n = 0;
    for (const auto& [index, shown] : self->view->visible()) {
      // One visible tile without an image is enough to stay silent; the text goes out when the
      // last of them has drawn.
      if (!shown->image()) return;
      ++n;
    }
    if (n > 0) self->timing(QStringLiteral("every visible picture drawn (%1 on screen)").arg(n));
  };
  tile->ended = [self] {
    if (self) self->ended();
  };
  tile->more()->press = [self, i](MoreButton* button) {
    if (self) self->more(i, button);
  };
  tile->press = [self, i] {
    if (self) self->select({i}, true);
  };
  const Item& item = items()[size_t(i)];
  tile->show(item, info(item), labelled ? folderOf(item) : std::nullopt);
}

TileView* Gallery::tile(int i) const { return view->tile(i); }

// --- selection ---

std::vector<int> Gallery::selected() const {
  // Indexes past the end can remain from a longer list. Since they are ascending, trimming the
  // back is enough: 1, 4, 9 with 6 items becomes 1, 4.
  std::vector<int> out = view->selection();
  while (!out.empty() && out.back() >= int(items().size())) out.pop_back();
  return out;
}

std::vector<Item> Gallery::selectedItems() const {
  std::vector<Item> out;
  for (int i : selected()) out.push_back(items()[size_t(i)]);
  return out;
}

void Gallery::select(const std::vector<int>& indexes, bool show) {
  view->setSelection(indexes);
  // The first index as given is revealed, which need not be the lowest one.
  if (show && !indexes.empty()) reveal(indexes.front());
  if (paneAlive() && pane.selectionChanged) pane.selectionChanged();
}

bool Gallery::select(const QSet<QString>& paths) {
  std::vector<int> found;
  for (int i = 0; i < int(items().size()); ++i)
    if (paths.contains(items()[size_t(i)].path())) found.push_back(i);
  // Without a match the present selection stays and the pane is not told.
  if (found.empty()) return false;
  select(found, true);
  return true;
}

void Gallery::reveal(int i) {
  if (i < 0 || i >= grid.count()) return;
  const double vy = visibleTop(), vh = visibleHeight();
  const QRectF& f = grid.rows.frames[size_t(i)];
  const double top = f.top() - 10;
  const double bottom = f.bottom() + grid.caption + 12;
  // Scrolls as little as needed, with 10 pixels above the tile and 12 below its caption. In a view
  // 600 high at 0, a tile from 700 to 900 with a caption of 40 ends at 952, so y becomes 352. A
  // tile too tall for the view is aligned at its top.
  double y = vy;
  if (vy > top || bottom - top > vh)
    y = top;
  else if (vy + vh < bottom)
    y = bottom - vh;
  y = std::max(0.0, std::min(std::max(0.0, grid.rows.height - vh), y));
  // Positions that round to the same pixel are treated as equal, so an item already in place
  // causes no scroll.
  if (int(std::round(y)) != int(std::round(vy))) scrollTo(y);
}

void Gallery::open(int i) {
  if (i < 0 || i >= int(items().size()) || !paneAlive() || !pane.open) return;
  pane.open({items()[size_t(i)]});
}

void Gallery::more(int i, MoreButton* button) {
  if (i < 0 || i >= int(items().size()) || !paneAlive()) return;
  view->setFocus(Qt::MouseFocusReason);
  // An unselected tile becomes the whole selection before the menu is built, while a tile within a
  // larger selection leaves that selection as it is.
  if (!view->isSelected(i)) select({i}, false);
  if (!pane.tileMenu) return;
  std::unique_ptr<QMenu> menu = pane.tileMenu(button);
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup() returns at once, so the unique_ptr has to let go or it would destroy the menu while it
  // is open. From here WA_DeleteOnClose frees it.
  menu.release()->popup(button->mapToGlobal(QPoint(button->width() - 4, button->height() + 4)));
}

// --- keys ---

bool Gallery::key(QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const int k = event->key();
  // A modifier pressed alone, such as Shift, has no text and is not special, so it is passed on
  // without telling the pane that the user is choosing.
  if (!special(k) && event->text().isEmpty()) return false;
  if (paneAlive() && pane.choosing) pane.choosing();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  switch (k) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      if (paneAlive() && pane.renameSelection) pane.renameSelection();
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (paneAlive() && pane.focusRail) pane.focusRail();
      return true;
    case Qt::Key_Escape:
      select({}, false);
      return true;
    case Qt::Key_Space:
      // Inside a name being typed ("film 319") the space is part of the name.
      if (typed.isEmpty() || typedAt.msecsTo(now) > Pace::ms(typingPauseMs)) {
        if (paneAlive() && pane.toggleQuickLook) pane.toggleQuickLook();
        return true;
      }
      break;
    default:
      break;
  }
  const std::optional<Selection::Move> move = moveOf(k);
  const int n = int(items().size());
  // With no items the arrows, Home and End still count as handled, and other keys go back to the
  // caller.
  if (n == 0) return move.has_value();

  if (move) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const Selection::Step step =
        chosen_->move(*move, shift, n, [this](int i, bool down) { return grid.rows.neighbour(i, down); });
    // No tiles means the move changed nothing, yet the key is used up. When showFirst is false the
    // lead is revealed in place of the first selected tile, so the view follows the end that
    // moved.
    if (step.tiles) {
      select(*step.tiles, step.showFirst);
      if (!step.showFirst) reveal(chosen_->lead());
    }
    return true;
  }

  if (k == Qt::Key_PageUp || k == Qt::Key_PageDown) return false;
  const QString letters = k == Qt::Key_Space ? QStringLiteral(" ") : event->text();
  // Whole code points are needed for the range test. U+1F600 is above the limit and is passed on,
  // whereas its first UTF-16 half, 0xD83D, would lie below the limit and be taken as a letter.
  const QList<uint> text = letters.toUcs4();
  if (text.isEmpty() || (text.front() < 33 && k != Qt::Key_Space) || text.front() > 0xF6FF || text.front() == 127)
    return false;
  // Letters join up while each comes within the pause of the one before: "f" then "i" looks for
  // "fi". After a longer wait "i" starts a new search.
  if (typedAt.msecsTo(now) > Pace::ms(typingPauseMs)) typed.clear();
  typed += letters;
  typedAt = now;
  const QString wanted = folded(typed);
  // The search starts at the first item each time, so typing the same letter twice looks for a
  // doubled letter and does not step to the next match. With no match the selection stays, but the
  // letters are kept and the key is used up.
  for (int i = 0; i < n; ++i) {
    if (folded(items()[size_t(i)].name).startsWith(wanted)) {
      // The lead is set before select() tells the pane, so its handler already sees the new lead.
      chosen_->setLead(i);
      select({i}, true);
      break;
    }
  }
  return true;
}
