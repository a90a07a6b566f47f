/*
 * Shows a gallery's items in a scrolling viewport with tile objects for the visible ones, reusing
 * those that scroll off through a spare list. Scrolling, resizing and reloading lead to
 * layoutTiles, which matches shown_ to the visible band, starts pictures for the screen ahead and
 * asks for one repaint, done by paintTiles. The chosen items are held by the gallery's Selection;
 * presses and the rubber band change them through userSelect, which also tells the pane. After a
 * change of size or layout, updateRange has to run before layoutTiles, which reads the scroll
 * position.
 */
#include "views/GalleryCollection.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QRubberBand>
#include <QScrollBar>
#include <QToolTip>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/Panel.h"
#include "kit/Theme.h"
#include "thumbs/Thumbs.h"
#include "views/Drops.h"
#include "views/GalleryAccess.h"
#include "views/Gallery.h"
#include "views/Selection.h"
#include "views/TileView.h"

namespace {

// The floating scroller: a thin pill over the right margin of the tiles. It takes the mouse
// as any scroll bar does, but paints only its knob and only when the knob moves by a pixel,
// so scrolling repaints the tiles without it.
class Scroller : public QScrollBar {
public:
  explicit Scroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}
  QSize sizeHint() const override { return QSize(width_, QScrollBar::sizeHint().height()); }

protected:
  void sliderChange(SliderChange change) override {
    // Leaving out the base call leaves out its repaint. If the knob has 460 pixels of travel for a
    // range of 9200, about 20 steps of the value pass before it moves and is painted again.
    // Changes of range or step still go through.
    if (change == SliderValueChange && knob() == shown_) return;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    shown_ = knob();
    // A knob 11 pixels wide becomes a pill 6 wide, with a radius of 3.
    const QRectF r = QRectF(shown_).adjusted(2.5, 2, -2.5, -2);
    Theme::pill(p, r, std::min(r.width(), r.height()) / 2, Theme::grey().in(this));
  }

private:
  QRect knob() const {
    QStyleOptionSlider o;
    initStyleOption(&o);
    return style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, this);
  }
  static constexpr int width_ = 11;
  QRect shown_;
};

}  // namespace

GalleryCollection::GalleryCollection(QWidget* parent, TileView::Services tiles)
    : QAbstractScrollArea(parent), tiles_(std::move(tiles)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // The scroller floats over the tiles, so the rows never change width when it appears.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport paints the gallery's ground under its tiles itself, so nothing behind it (the
  // gallery's panel, the window) is painted first.
  viewport()->setAutoFillBackground(false);
  // Qt then erases nothing before a paint, so paintTiles has to fill every pixel that no tile
  // covers, or old contents stay visible.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAcceptDrops(true);
  // Without tracking, moves arrive only while a button is held, and hover would not run.
  viewport()->setMouseTracking(true);
  GalleryAccess::install();
  overlay_ = new Scroller(this);
  overlay_->hide();
  QScrollBar* model = verticalScrollBar();
  // The built-in bar stays the source of the scroll position although it is hidden; the floating
  // one mirrors its range and disappears when there is nothing to scroll.
  QObject::connect(model, &QScrollBar::rangeChanged, overlay_, [this](int lo, int hi) {
    overlay_->setRange(lo, hi);
    overlay_->setVisible(hi > lo);
  });
  // The two bars set each other. This ends after one round because setValue emits nothing when the
  // value is unchanged.
  QObject::connect(model, &QScrollBar::valueChanged, overlay_, &QScrollBar::setValue);
  QObject::connect(overlay_, &QScrollBar::valueChanged, model, &QScrollBar::setValue);
  rubber_ = new QRubberBand(QRubberBand::Rectangle, viewport());
  rubber_->hide();
}

GalleryCollection::~GalleryCollection() = default;

// --- tiles ---

QColor GalleryCollection::groundColour() const {
  if (gallery && gallery->ground) return gallery->ground->colour().in(gallery->ground);
  return Theme::bg().in(this);
}

QRectF GalleryCollection::visibleRect() const {
  const QSize s = viewport()->size();
  // In content coordinates: a viewport 600 high scrolled to 300 covers y from 300 to 900.
  return QRectF(0, verticalScrollBar()->value(), s.width(), s.height());
}

void GalleryCollection::updateRange() {
  if (!gallery) return;
  const int h = viewport()->height();
  // Rounded up so the last fraction of a row can be reached: a height of 1000.4 in a viewport of
  // 600 gives 401. Content that fits gives 0.
  const int most = std::max(0, int(std::ceil(gallery->grid.rows.height)) - h);
  // If the new range ends below the current value, Qt lowers the value, and scrollContentsBy runs
  // layoutTiles from within this call.
  verticalScrollBar()->setRange(0, most);
  verticalScrollBar()->setPageStep(std::max(h, 1));
  verticalScrollBar()->setSingleStep(40);
}

void GalleryCollection::placeBar() {
  const int w = overlay_->sizeHint().width();
  overlay_->setGeometry(width() - w, 0, w, height());
  overlay_->raise();
}

void GalleryCollection::layoutTiles() {
  if (!gallery) return;
  // The new tiles of this frame ask for their pictures together, and the viewport repaints
  // once for all of them.
  Thumbs::Batch batch(thumbs());
  // Silences dirty() while tiles are changed, since the whole viewport is updated at the end.
  laying_ = true;
  const RowsLayout& grid = gallery->grid;
  // The items and the grid can differ in number; the smaller count is valid for both.
  const int count = std::min(int(gallery->items().size()), grid.count());
  const int vy = verticalScrollBar()->value();
  const QRectF band = visibleRect();
  RowLayout::Range range = grid.elements(band);
  range.to = std::min(range.to, count);

  // Tiles are given up before any are taken, so one pass can reuse them: going from items 10 to 19
  // to items 14 to 23, the tiles of 10 to 13 serve 20 to 23.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (!range.contains(it->first)) {
      TileView* t = it->second;
      // The tile may soon stand for another item, so the hover must not follow it.
      if (t == hovered_) hovered_ = nullptr;
      t->prepareForReuse();
      t->setVisible(false);
      spare_.push_back(t);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = range.from; i < range.to; ++i) {
    const auto frame = grid.attr(i);
    if (!frame) continue;
    // Frames are in content coordinates and tiles in viewport ones: a frame at y 900 with the
    // scroll at 700 is placed at 200.
    const QRect at = frame->translated(0, -vy);
    auto it = shown_.find(i);
    if (it != shown_.end()) {
      it->second->setFrame(at);
      continue;
    }
    TileView* t;
    if (spare_.empty()) {
      t = new TileView(viewport(), tiles_);
      t->repaint = [this](const QRect& r) { dirty(r); };
    } else {
      t = spare_.back();
      spare_.pop_back();
    }
    t->setFrame(at);
    // A reused tile still carries the state of its former item, and selection changes made while
    // this item was off screen reached no tile.
    t->setSelected(isSelected(i));
    shown_.emplace(i, t);
    gallery->dress(t, i);
    t->setVisible(true);
  }
  // Runs once shown_ is complete, because it passes over items that have a tile.
  readyAhead(band, vy, count);
  if (QLabel* head = gallery->headline) head->setGeometry(18, 4 - vy, 700, 20);
  rubber_->raise();
  laying_ = false;
  viewport()->update();
}

void GalleryCollection::readyAhead(const QRectF& band, int top, int count) {
  // The screen the scrolling goes to next gets its pictures made meanwhile, so its tiles show
  // them at their first paint instead of painting twice.
  const bool up = top < lastTop_;
  lastTop_ = top;
  std::unordered_map<int, Thumbs::Op> ahead;
  if (gallery && viewport()->isVisible() && band.height() > 0) {
    const double h = band.height();
    const QRectF next = up ? QRectF(band.x(), band.top() - aheadScreens * h, band.width(), aheadScreens * h)
                           : QRectF(band.x(), band.bottom(), band.width(), aheadScreens * h);
    RowLayout::Range range = gallery->grid.elements(next);
    range.to = std::min(range.to, count);
    for (int i = range.from; i < range.to; ++i) {
      // An operation for an item that has since got its tile isn't carried over, so it is
      // cancelled below, after the tile was dressed.
      if (shown_.count(i)) continue;
      if (auto it = ahead_.find(i); it != ahead_.end()) {
        // Moves the running operation into the new map, out of reach of dropAhead.
        ahead.insert(ahead_.extract(it));
        continue;
      }
      if (const auto frame = gallery->grid.attr(i))
        if (Thumbs::Op op = gallery->prefetch(i, *frame)) ahead.emplace(i, std::move(op));
    }
  }
  // What is left in ahead_ by now is no longer wanted. Assigning the new map first would lose
  // those operations without cancelling them. With a hidden viewport the new map is empty and all
  // are cancelled.
  dropAhead();
  ahead_ = std::move(ahead);
}

void GalleryCollection::dropAhead() {
  for (auto& [i, op] : ahead_) op->cancel();
  ahead_.clear();
}

void GalleryCollection::reloadData() {
  // Comes first, while hovered_ still stands for the item the pointer was on.
  endHover();
  dropAhead();
  // After a reload an index may mean another item, so every tile is given up and dressed again by
  // layoutTiles.
  for (auto& [i, t] : shown_) {
    t->prepareForReuse();
    t->setVisible(false);
    spare_.push_back(t);
  }
  shown_.clear();
  // The selection is reset before the layout, which asks isSelected for each tile it brings in. A
  // non-null chosen() implies that gallery is set.
  if (Selection* s = chosen()) s->resetTiles(gallery->items().size());
  updateRange();
  layoutTiles();
}

// For changed frames over the same items: unlike reloadData, it leaves tiles that stay in range on
// their items, moved but not dressed again.
void GalleryCollection::invalidateLayout() {
  const size_t n = gallery ? gallery->items().size() : 0;
  if (Selection* s = chosen()) s->resizeTiles(n);
  dropAhead();  // made for frames that may have changed
  updateRange();
  layoutTiles();
}

void GalleryCollection::redress() {
  if (!gallery) return;
  // The list may have shrunk since the last layout, so tiles beyond its end are passed over.
  for (auto& [i, t] : shown_)
    if (i < int(gallery->items().size())) gallery->dress(t, i);
}

TileView* GalleryCollection::tile(int i) const {
  auto it = shown_.find(i);
  return it == shown_.end() ? nullptr : it->second;
}

std::optional<int> GalleryCollection::itemAt(const QPoint& p) const {
  if (!gallery) return std::nullopt;
  // The point is in viewport coordinates, the grid in content ones. A place the grid has beyond
  // the last item counts as empty space.
  auto i = gallery->grid.itemAt(QPointF(p.x(), p.y() + verticalScrollBar()->value()));
  if (i && *i >= int(gallery->items().size())) return std::nullopt;
  return i;
}

void GalleryCollection::scrollTo(double y) { verticalScrollBar()->setValue(int(std::round(y))); }

void GalleryCollection::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The floating bar isn't managed by the scroll area's own layout, so it is placed by hand at
  // each resize.
  placeBar();
  updateRange();
  layoutTiles();
}

// The distances are not needed: layoutTiles places each tile from the scroll bar's value, so
// nothing is shifted by Qt.
void GalleryCollection::scrollContentsBy(int, int) {
  // What lay under the pointer moved away: hovering starts again from the pointer's motion.
  endHover();
  layoutTiles();
}

bool GalleryCollection::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      // Painting ends here and does not go on to the base class.
      paintTiles(static_cast<QPaintEvent*>(event)->rect());
      return true;
    case QEvent::Leave:
      endHover();
      break;
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      for (const auto& [i, t] : shown_)
        if (t->frame().contains(help->pos())) {
          // Tooltips are found by frame, as hovering is. Passing the frame makes Qt hide the text
          // once the pointer leaves that tile.
          QToolTip::showText(help->globalPos(), t->toolTip(), viewport(), t->frame());
          return true;
        }
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      for (auto& [i, t] : shown_) t->restyle();
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool GalleryCollection::event(QEvent* event) {
  // Only the active window tracks the pointer.
  if (event->type() == QEvent::WindowDeactivate) endHover();
  return QAbstractScrollArea::event(event);
}

void GalleryCollection::dirty(const QRect& r) {
  if (laying_ || r.isEmpty()) return;
  // Tiles whose pictures come back in one turn are painted in one rectangle: a region of many
  // rectangles would clip every picture drawn in it the slow way.
  dirty_ = dirty_.united(r);
  viewport()->update(dirty_);
}

void GalleryCollection::paintTiles(const QRect& area) {
  // Emptied before drawing, so a tile that reports a change during the paint starts a new
  // rectangle.
  dirty_ = QRect();
  QPainter p(viewport());
  const double dpr = viewport()->devicePixelRatioF();
  std::vector<std::pair<int, TileView*>> order;
  order.reserve(shown_.size());
  // The ground shows only where no tile covers it.
  QRegion ground(area);
  for (const auto& [i, t] : shown_)
    if (t->area().intersects(area)) {
      order.emplace_back(t->selected() ? 1 : 0, t);
      // What a tile covers is taken out of the ground, so those pixels are not filled first and
      // then drawn over.
      ground -= t->cover(dpr);
    }
  const QColor colour = groundColour();
  for (const QRect& r : ground) p.fillRect(r, colour);
  // Selected tiles are painted last and so lie on top where tiles overlap; the stable sort leaves
  // the order within each group alone.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [on, t] : order) t->paint(p);
}

void GalleryCollection::hover(const QPoint& at, const QPointF& global) {
  if (!isActiveWindow()) {
    endHover();
    return;
  }
  // A move reported at an unchanged screen position is no motion. As endHover leaves pointer_
  // alone, such an event after a scroll doesn't bring the hover back.
  if (pointer_ && *pointer_ == global) return;
  pointer_ = global;
  TileView* under = nullptr;
  for (const auto& [i, t] : shown_)
    if (t->frame().contains(at)) {
      under = t;
      break;
    }
  // The old tile has to be told before hovered_ is overwritten.
  if (under != hovered_) endHover();
  hovered_ = under;
  // Relative to the tile: pointer (130, 90) over a frame at (100, 50) gives (30, 40).
  if (under) under->move(QPointF(at - under->frame().topLeft()));
}

void GalleryCollection::endHover() {
  if (hovered_) hovered_->leave();
  hovered_ = nullptr;
}

// --- selection ---

Selection* GalleryCollection::chosen() const { return gallery ? &gallery->selection() : nullptr; }

std::vector<int> GalleryCollection::selection() const {
  const Selection* s = chosen();
  return s ? s->tiles() : std::vector<int>{};
}

bool GalleryCollection::isSelected(int i) const {
  const Selection* s = chosen();
  return s && s->hasTile(i);
}

int GalleryCollection::selectedCount() const {
  const Selection* s = chosen();
  return s ? s->tileCount() : 0;
}

// Changes the selection without telling the pane; userSelect adds that. Items off screen pick up
// their state when layoutTiles gives them a tile.
void GalleryCollection::setSelection(const std::vector<int>& indexes) {
  if (Selection* s = chosen()) s->setTiles(indexes);
  for (auto& [i, t] : shown_) t->setSelected(isSelected(i));
}

void GalleryCollection::selectAll() {
  if (Selection* s = chosen()) s->chooseAllTiles();
  for (auto& [i, t] : shown_) t->setSelected(isSelected(i));
}

void GalleryCollection::userSelect(const std::vector<int>& indexes) {
  // The comparison heeds order as well as content. It spares the pane a callback for each mouse
  // move that leaves the rubber band's choice as it was.
  if (indexes == selection()) return;
  setSelection(indexes);
  if (gallery && gallery->paneAlive() && gallery->pane.selectionChanged) gallery->pane.selectionChanged();
}

// --- keys and pointer ---

void GalleryCollection::keyPressEvent(QKeyEvent* event) {
  if (gallery && gallery->key(event)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void GalleryCollection::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Runs for every button, before the left button is singled out.
  if (gallery && gallery->paneAlive() && gallery->pane.choosing) gallery->pane.choosing();
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const auto i = itemAt(at);
  const bool toggle = event->modifiers() & Qt::ControlModifier;
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  pressAt_ = at;
  // The scroll position is kept with the point, so the rubber band stays anchored to the content
  // when the view scrolls.
  pressTop_ = verticalScrollBar()->value();
  deferred_ = false;
  pressed_ = i;
  if (i) {
    press_ = Press::item;
    Selection* s = chosen();
    if (!s) return;
    const Selection::Press p = s->press(*i, toggle, extend);
    if (p.tiles) userSelect(*p.tiles);
    // Choosing the pressed item alone waits for the release, so a drag begun before then still
    // carries the whole selection.
    deferred_ = p.alone;
    if (!p.drags) press_ = Press::none;
    return;
  }
  if (!toggle && !extend) userSelect({});
  // Read after the plain press has cleared the selection: empty then, but with Control or Shift
  // held the earlier choice, which the band adds to.
  bandBase_ = selection();
  press_ = Press::band;
}

void GalleryCollection::band(const QPoint& to) {
  if (!gallery) return;
  const double vy = verticalScrollBar()->value();
  // Pressed at y 100 with the scroll at 200, and now at y 50 with the scroll at 500, the band
  // spans 300 to 550 in the content and -200 to 50 in the viewport.
  const QRectF content =
      QRectF(QPointF(pressAt_.x(), pressAt_.y() + pressTop_), QPointF(to.x(), to.y() + vy)).normalized();
  rubber_->setGeometry(content.translated(0, -vy).toAlignedRect());
  rubber_->show();
  rubber_->raise();
  // Starting again from the base at each move lets items go when the band shrinks away from them.
  std::vector<int> chosen = bandBase_;
  const RowLayout::Range range = gallery->grid.elements(content);
  // The range gives the candidates; each frame is then tested against the band itself.
  for (int i = range.from; i < std::min(range.to, int(gallery->items().size())); ++i)
    if (auto f = gallery->grid.attr(i); f && QRectF(*f).intersects(content)) chosen.push_back(i);
  std::sort(chosen.begin(), chosen.end());
  // An item both in the base and under the band would otherwise be listed twice.
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  userSelect(chosen);
}

void GalleryCollection::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) hover(event->position().toPoint(), event->globalPosition());
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  if (press_ == Press::item) {
    if ((at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared first, because startDrag returns only when the drag is over, and the release must
      // not then narrow the selection.
      press_ = Press::none;
      deferred_ = false;
      startDrag();
    }
  } else if (press_ == Press::band) {
    // Dragging beyond the edges scrolls along.
    if (at.y() < 0)
      scrollTo(verticalScrollBar()->value() + at.y());
    else if (at.y() > viewport()->height())
      scrollTo(verticalScrollBar()->value() + (at.y() - viewport()->height()));
    // Comes after the scroll so the band reaches the new position. A pointer 15 pixels below the
    // edge scrolls by 15 for each move event.
    band(at);
  }
}

void GalleryCollection::mouseReleaseEvent(QMouseEvent*) {
  // No drag took place, so the narrowing put off at the press happens now.
  if (deferred_ && pressed_) userSelect({*pressed_});
  deferred_ = false;
  press_ = Press::none;
  rubber_->hide();
}

void GalleryCollection::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && gallery) {
    if (auto i = itemAt(event->position().toPoint())) {
      setFocus(Qt::MouseFocusReason);
      if (gallery->paneAlive() && gallery->pane.choosing) gallery->pane.choosing();
      gallery->open(*i);
      return;
    }
  }
  // A double click on empty ground or with another button counts as an ordinary press.
  mousePressEvent(event);
}

std::unique_ptr<QMenu> GalleryCollection::menuFor(const QPoint& p) {
  setFocus(Qt::MouseFocusReason);
  if (!gallery) return nullptr;
  if (auto i = itemAt(p)) {
    // A tile already selected keeps the whole selection, so the menu applies to all of it. The
    // selection is settled before the pane builds the menu, and stays changed even if there is
    // none.
    if (!isSelected(*i)) gallery->select({*i}, true);
  } else {
    gallery->select({}, true);
  }
  if (!gallery->paneAlive() || !gallery->pane.contextMenu) return nullptr;
  return gallery->pane.contextMenu();
}

void GalleryCollection::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = menuFor(event->pos());
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup returns at once, so the menu must outlive this function; from here the close attribute
  // set above deletes it.
  menu.release()->popup(event->globalPos());
}

// --- dragging out ---

QPixmap GalleryCollection::dragImage(const std::vector<int>& indexes) const {
  std::optional<QImage> picture;
  for (int i : indexes)
    if (TileView* t = tile(i))
      if (auto image = t->image()) {
        picture = image;
        break;
      }
  QSizeF size(80, 80);
  if (picture && !picture->isNull()) {
    // The longer side becomes 120: a picture of 400 by 300 is scaled by 0.3 to 120 by 90. With the
    // margins the pixmap measures 136 by 106, held as 272 by 212 device pixels.
    const double scale = 120.0 / std::max(picture->width(), picture->height());
    size = QSizeF(picture->width() * scale, picture->height() * scale);
  } else {
    picture.reset();
  }
  const QSizeF whole(size.width() + 16, size.height() + 16);
  const double dpr = 2;
  QPixmap out((whole * dpr).toSize());
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (picture) {
    p.setOpacity(0.85);
    p.drawImage(QRectF(QPointF(8, 8), size), *picture);
    p.setOpacity(1);
  } else {
    Theme::pill(p, QRectF(8, 8, 80, 80), 4, Theme::grey().in(this));
  }
  if (indexes.size() > 1) {
    const QString text = QString::number(indexes.size());
    const QFont font = Theme::digits(13, Theme::Weight::semibold);
    const double tw = Theme::width(text, font);
    // At least as wide as high, so a short number gets a round badge: text 8 wide gives 22, text
    // 20 wide gives 32.
    const double bw = std::max(tw + 12, 22.0);
    const QRectF badge(whole.width() - bw, 0, bw, 22);  // the top right corner
    Theme::pill(p, badge, 11, Theme::accent());
    Theme::draw(p, text, badge.center().x() - tw * 0.5, badge.center().y(), font, Qt::white);
  }
  return out;
}

void GalleryCollection::startDrag() {
  if (!gallery) return;
  const std::vector<int> indexes = selection();
  if (indexes.empty()) return;
  QList<QUrl> urls;
  for (int i : indexes)
    if (i < int(gallery->items().size())) urls << gallery->items()[size_t(i)].url();
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/uri-list"), DragInfo::uriList(urls));
  // Targets inside this program learn the whole mask (copy, link, generic and move).
  data->setData(DragInfo::maskType(), QByteArray::number(DragInfo::every));
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, and Qt deletes the drag once it has ended.
  drag->setMimeData(data);
  drag->setPixmap(dragImage(indexes));
  drag->setHotSpot(QPoint(0, 0));
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

// --- drops ---

unsigned GalleryCollection::draggingUpdated(const DragInfo& info) {
  unsigned op = DragInfo::none;
  if (gallery && gallery->paneAlive() && gallery->pane.folder)
    if (const auto folder = gallery->pane.folder()) op = Drops::operation(info, *folder);
  const bool droppable = op != DragInfo::none;
  // The border is touched only when the answer flips, not at each move of the pointer.
  if (droppable != lit && gallery) {
    lit = droppable;
    gallery->setLit(lit);
  }
  return op;
}

void GalleryCollection::draggingExited() {
  if (!lit || !gallery) return;
  lit = false;
  gallery->setLit(false);
}

bool GalleryCollection::performDragOperation(const DragInfo& info) {
  // The border goes out first, whatever becomes of the drop.
  draggingExited();
  if (!gallery || !gallery->paneAlive() || !gallery->pane.folder || !gallery->pane.take) return false;
  const auto folder = gallery->pane.folder();
  if (!folder) return false;
  return gallery->pane.take(info, *folder);
}

void GalleryCollection::dragEnterEvent(QDragEnterEvent* event) {
  if (!Drops::accepts(*event->mimeData())) {
    event->ignore();
    return;
  }
  // Accepted, so the moves that follow decide; the border tells whether it would land.
  const unsigned op = draggingUpdated(DragInfo::from(*event));
  if (op != DragInfo::none) event->setDropAction(DragInfo::action(op, event->possibleActions()));
  event->accept();
}

void GalleryCollection::dragMoveEvent(QDragMoveEvent* event) {
  if (!Drops::accepts(*event->mimeData())) {
    event->ignore();
    return;
  }
  const unsigned op = draggingUpdated(DragInfo::from(*event));
  if (op == DragInfo::none) {
    // Refuses just this position: further moves still arrive and may be accepted.
    event->ignore();
    return;
  }
  event->setDropAction(DragInfo::action(op, event->possibleActions()));
  event->accept();
}

void GalleryCollection::dragLeaveEvent(QDragLeaveEvent* event) {
  draggingExited();
  event->accept();
}

void GalleryCollection::dropEvent(QDropEvent* event) {
  if (!Drops::accepts(*event->mimeData())) {
    // performDragOperation isn't reached on this path, so the border is put out here.
    draggingExited();
    event->ignore();
    return;
  }
  if (performDragOperation(DragInfo::from(*event))) {
    // The drop side does any moving itself: the source is never told to delete anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}
