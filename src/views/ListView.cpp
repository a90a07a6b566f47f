/*
 * Draws a column of rows and turns mouse, key, drag and rename input into calls that act on a row.
 * place() stacks the rows into a sorted table of tops, and painting, hit testing and drop
 * targeting all search that table, so any change to the rows or their heights has to go through
 * it. A press keeps a copy of its row, and release or drag compares that copy with the current
 * rows, because the rows may be replaced in between. Drops pass through spot(), which picks a row
 * or a gap, and then canDrop() or drop(). A rename puts a text field over the title and ends in
 * finish(), which reports the result once.
 */
#include "views/ListView.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

#include "files/Disk.h"
#include "files/Names.h"
#include "kit/NameField.h"
#include "kit/Theme.h"
#include "views/Drops.h"
#include "views/ListAccess.h"
#include "views/ListGeometry.h"

using Style = ListRow::Style;
using Mark = ListRow::Mark;

namespace {

// A QScrollArea makes its widget a child of the viewport, so the area is the list's grandparent.
// The result is null for a list that is not in one.
QScrollArea* scrollerOf(QWidget* list) {
  QWidget* viewport = list->parentWidget();
  return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

}  // namespace

ListView::ListView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMouseTracking(false);
  ListAccess::install();
  place();
}

ListView::~ListView() {
  // Without the callback finish() returns at once, so a rename still open when the view goes away
  // reports nothing.
  editDone_ = nullptr;
  forgetAccess();
}

void ListView::setRows(std::vector<ListRow> rows) {
  rows_ = std::move(rows);
  place();
}

// Changes the look of some rows without placing them all again, which works because a style
// affects neither tops nor ids. It is all or nothing: every id is looked up before the first row
// changes, so false means the rows are as they were.
bool ListView::restyle(const std::vector<std::pair<QString, ListRow::Style>>& styles) {
  std::vector<int> at;
  at.reserve(styles.size());
  for (const auto& [id, style] : styles) {
    const auto i = indexOf(id);
    if (!i) return false;
    at.push_back(*i);
  }
  for (size_t k = 0; k < at.size(); ++k) {
    const int i = at[k];
    if (rows_[size_t(i)].style == styles[k].second) continue;
    rows_[size_t(i)].style = styles[k].second;
    // The ring of a chosen row reaches past its rectangle by a point or two.
    update(rect(i).adjusted(-2, -2, 2, 2).toAlignedRect());
  }
  // Selected states are read from the rows when accessibility asks again.
  forgetAccess();
  return true;
}

void ListView::setBottomRoom(double room) {
  if (room == bottomRoom_) return;
  bottomRoom_ = room;
  place();
}

void ListView::registerTypes(const QStringList& types) {
  types_ = types;
  setAcceptDrops(!types_.isEmpty());
}

// Must run after every change to rows_ or bottomRoom_, since the tops, the id table and the height
// all derive from them. With top at 8 and two rows of 32, the tops are 8 and 40, y ends at 72, and
// the content height is 80 plus the bottom room.
void ListView::place() {
  indexed_ = false;
  ys_.clear();
  ys_.reserve(rows_.size());
  double y = top;
  for (const ListRow& row : rows_) {
    ys_.push_back(y);
    y += row.height;
  }
  contentHeight_ = y + 8 + bottomRoom_;
  // Feedback and presses by index do not survive a new set of rows.
  if (dropRow_ && *dropRow_ >= int(rows_.size())) dropRow_.reset();
  // A gap equal to the number of rows is valid: it is the place after the last row. That is why
  // this test is > where the row test is >=.
  if (dropGap_ && *dropGap_ > int(rows_.size())) dropGap_.reset();
  // The widget's height is a whole number, so it is compared with the content height rounded up; a
  // content height of 80.5 in a widget 81 high needs no resize.
  if (std::abs(height() - contentHeight_) > 1e-9 && int(std::ceil(contentHeight_)) != height()) {
    resize(width(), int(std::ceil(contentHeight_)));
    resized();
  }
  update();
  // Tool tips are worked out when one is asked for, so there is nothing to rebuild here.
  forgetAccess();
}

// The index must be in range; nothing here checks it. The width is taken from the widget each
// time, so a resize needs no new placing.
QRectF ListView::rect(int i) const {
  return QRectF(inset, ys_[size_t(i)], width() - 2 * inset, rows_[size_t(i)].height);
}

std::optional<int> ListView::indexOf(const QString& id) const {
  // Made on the first lookup after the rows change, so a click far down a long list finds its
  // row without walking the rows above it.
  if (!indexed_) {
    at_.clear();
    at_.reserve(qsizetype(rows_.size()));
    // Filling from the end lets an earlier row overwrite a later one with the same id.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) at_.insert(rows_[size_t(i)].id, i);  // the first match wins
    indexed_ = true;
  }
  const auto it = at_.constFind(id);
  if (it == at_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QRectF> ListView::rect(const QString& id) const {
  const auto i = indexOf(id);
  if (!i) return std::nullopt;
  return rect(*i);
}

// Only y counts, so the side margins belong to the row beside them. With tops 8 and 40 and heights
// of 32, y 39.9 gives row 0, y 40 gives row 1, and y 7 or y 72 gives none.
std::optional<int> ListView::index(const QPointF& point) const {
  // Rows are stacked, so the tops are in order: the last top at or above the point.
  const double y = point.y();
  auto it = std::upper_bound(ys_.begin(), ys_.end(), y);
  if (it == ys_.begin()) return std::nullopt;
  const int i = int(it - ys_.begin()) - 1;
  if (y < ys_[size_t(i)] + rows_[size_t(i)].height) return i;
  return std::nullopt;
}

// The width the widest row needs to show that many characters of its title, or 0 when no row
// counts. Headers and rules are left out.
double ListView::neededWidth(int chars) const {
  double best = 0;
  // Kept while the text size stays, so titles measured once are not shaped again.
  if (!measure_ || measuredSize_ != textSize) {
    measure_ = std::make_unique<ListGeometry::Measure>(textSize);
    measuredSize_ = textSize;
  }
  const ListGeometry::Measure& measure = *measure_;
  for (const ListRow& row : rows_) {
    if (row.style == Style::header || row.style == Style::rule) continue;
    best = std::max(best, ListGeometry::needed(row, chars, inset, textSize, measure));
  }
  return best;
}

// --- drawing ---

void ListView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = event->rect();
  // Only the rows that meet the area: find the first by its top, stop after the last.
  auto it = std::upper_bound(ys_.begin(), ys_.end(), area.top());
  // The search finds the first top below the area's top edge, and one step back is the row that
  // may span the edge. An area that starts above the first row begins at 0.
  size_t i = it == ys_.begin() ? 0 : size_t(it - ys_.begin()) - 1;
  for (; i < rows_.size(); ++i) {
    if (ys_[i] > area.bottom()) break;
    const QRectF r = rect(int(i));
    // The 2 points above and below take in the drop line, which sticks out of its row by one
    // point.
    if (!r.adjusted(0, -2, 0, 2).intersects(area)) continue;
    drawRow(p, int(i), rows_[i]);
  }
  // Each gap line is drawn by the row beneath it, so the gap after the last row needs its own line
  // here.
  if (dropGap_ && *dropGap_ == int(rows_.size()) && !rows_.empty()) {
    const size_t last = rows_.size() - 1;
    const double bottom = ys_[last] + rows_[last].height;
    p.fillRect(QRectF(inset + 6, bottom - 1, width() - 2 * inset - 12, 2), Theme::accent());
  }
}

// Paints from back to front: pill, drop feedback, mark, image or swatch, badge, title, then the
// parts at the right end. Spacers and rules return early, but only after the drop feedback, so a
// gap next to them still shows.
void ListView::drawRow(QPainter& p, int i, const ListRow& row) {
  const QRectF r = rect(i);
  const QColor accent = Theme::accent();
  const bool isAccent = row.style == Style::accent;
  if (isAccent)
    Theme::pill(p, r, 7, accent);
  else if (row.style == Style::grey)
    Theme::pill(p, r, 7, Theme::grey().in(this));

  if (dropRow_ && *dropRow_ == i) {
    p.save();
    p.setPen(QPen(accent, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 points wide and centred on the path, so moving the path in by 1 keeps the ring
    // inside the row.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 7, 7);
    p.restore();
  }
  if (dropGap_ && *dropGap_ == i) p.fillRect(QRectF(r.left() + 6, r.top() - 1, r.width() - 12, 2), accent);

  if (row.style == Style::space) return;
  if (row.style == Style::rule) {
    // On a whole pixel, so the 1-point line stays sharp.
    p.fillRect(QRectF(r.left() + 6, std::floor(r.center().y()), r.width() - 12, 1), Theme::line().in(this));
    return;
  }

  const ListGeometry g = ListGeometry::of(row, r, textSize);
  const QColor white(Qt::white);
  if (row.hasMark) {
    if (row.outline && !isAccent) {
      p.save();
      p.setPen(QPen(row.outline->in(this), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
      p.restore();
    }
    QString symbol;
    double size = 11;
    QColor colour = isAccent ? white : Theme::mute().in(this);
    switch (row.mark) {
      case Mark::none:
        break;
      case Mark::closed:
        symbol = QStringLiteral("chevron.right");
        break;
      case Mark::open:
        symbol = QStringLiteral("chevron.down");
        break;
      case Mark::up:
        symbol = QStringLiteral("arrow.up");
        size = 15;
        // An up mark takes the row's outline colour when there is one; on an accent row it stays
        // white like the other marks.
        if (!isAccent) colour = row.outline ? row.outline->in(this) : Theme::text().in(this);
        break;
    }
    if (!symbol.isEmpty())
      Theme::draw(p, Theme::icon(symbol, size, colour, Theme::Weight::medium), g.markCentre.x(), g.markCentre.y());
  }

  if (row.dot) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(row.dot->in(this));
    p.drawEllipse(g.dotRect);
    p.restore();
  } else {
    // An accent row without an iconOn falls back to its ordinary icon.
    const QPixmap& image = isAccent && !row.iconOn.isNull() ? row.iconOn : row.icon;
    if (!image.isNull()) Theme::draw(p, image, g.imageCentre.x(), g.imageCentre.y());
  }
  if (row.alias)
    Theme::draw(p, Theme::icon(QStringLiteral("arrow.up.right"), 8, Theme::hex(0x1C1C1E), Theme::Weight::heavy),
                g.aliasCentre.x(), g.aliasCentre.y());

  // While the row is being renamed its title is left out, so that the old text does not show
  // around the field.
  const bool renaming = editor_ && editRow_ && *editRow_ == row.id;
  if (!renaming) {
    QColor colour;
    // The order decides when several apply: accent beats outline, outline beats the header colour,
    // and faint comes last before the plain text colour.
    if (isAccent)
      colour = white;
    else if (row.outline)
      colour = row.outline->in(this);
    else if (row.style == Style::header)
      colour = Theme::mute().in(this);
    else if (row.faint)
      colour = Theme::faint().in(this);
    else
      colour = Theme::text().in(this);
    const QFontMetricsF m(g.titleFont);
    const QString shown =
        ListGeometry::fitted(row.title, g.room, [&m](const QString& text) { return m.horizontalAdvance(text); });
    Theme::draw(p, shown, g.tx, g.midY, g.titleFont, colour);
  }

  // The right-hand parts are laid from the edge inwards, and their steps must match what
  // ListGeometry::of() takes off the title room. With r.right() at 292 and a count 20 wide, the
  // arrow is centred at 277, the count starts at 244 and the cloud is centred at 228, while the
  // title's room ends at 214.
  double rx = r.right() - 10;
  const QColor side = isAccent ? white : Theme::mute().in(this);
  if (row.more) {
    Theme::draw(p, Theme::icon(QStringLiteral("chevron.right"), 11, Theme::mute().in(this), Theme::Weight::medium),
                rx - 5, g.midY);
    rx -= 18;
  }
  if (row.count) {
    const QFont f = ListGeometry::countFont(row, textSize);
    const QString text = QString::number(*row.count);
    const double w = Theme::width(text, f);
    Theme::draw(p, text, rx - w, g.midY, f, side);
    rx -= w + 8;
  }
  if (row.cloud) Theme::draw(p, Theme::icon(QStringLiteral("cloud"), 12, side, Theme::Weight::regular), rx - 8, g.midY);
}

void ListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Titles are shortened to the width, so a new width draws anew (tool tips follow on demand).
  update();
}

// --- tool tips ---

QString ListView::tipAt(const QPointF& point) const {
  const auto i = index(point);
  if (!i) return {};
  const ListRow& row = rows_[size_t(*i)];
  if (!row.clickable()) return {};
  const QRectF r = rect(*i);
  if (r.width() <= 40) return {};
  const ListGeometry g = ListGeometry::of(row, r, textSize);
  const double w = Theme::width(row.title, g.titleFont);
  const bool shortened = w > g.room;
  return shortened ? row.title : QString();
}

bool ListView::event(QEvent* event) {
  // New fonts measure anew.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) measure_.reset();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = tipAt(help->pos());
    const auto i = index(help->pos());
    if (!tip.isEmpty() && i)
      QToolTip::showText(help->globalPos(), tip, this, rect(*i).toAlignedRect());
    else
      QToolTip::hideText();
    // The event is handled even without a tip, so it does not travel on to a parent that might
    // show its own.
    return true;
  }
  return QWidget::event(event);
}

// --- mouse ---

bool ListView::sameRow(const ListRow& a, const ListRow& b) const { return a.id == b.id && a.url == b.url; }

// Every press first clears the state of the one before, whatever the button. Toggles and double
// clicks act at once and store no row, so the release that follows does nothing; only a plain left
// press leaves a copy for the release or a drag.
void ListView::press(const QPointF& point, int clicks, Qt::MouseButton button) {
  setFocus(Qt::MouseFocusReason);
  downPoint_ = point;
  dragged_ = false;
  downRow_.reset();
  downCopy_.reset();
  if (button != Qt::LeftButton) return;
  const auto i = index(point);
  if (!i || !rows_[size_t(*i)].clickable()) return;
  // A copy, because the handlers called below may replace the rows.
  const ListRow row = rows_[size_t(*i)];
  // Tested before the click count, so a quick second press on the arrow toggles again instead of
  // counting as a double click.
  if (ListGeometry::inToggleZone(row, rect(*i), point.x())) {
    toggle(row);
    return;
  }
  if (clicks == 2) {
    doubleClick(row);
    return;
  }
  downRow_ = *i;
  downCopy_ = row;
}

void ListView::mousePressEvent(QMouseEvent* event) { press(event->position(), 1, event->button()); }

void ListView::mouseDoubleClickEvent(QMouseEvent* event) { press(event->position(), 2, event->button()); }

void ListView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  if (!downRow_ || dragged_ || !downCopy_) return;
  const QPointF at = event->position();
  // The pointer must travel more than 5 points before a drag starts: 3 across and 4 down is
  // exactly 5 and is still a click.
  if (std::hypot(at.x() - downPoint_.x(), at.y() - downPoint_.y()) <= 5) return;
  // Set before the drag starts, since the drag runs its own event loop and moves that arrive
  // meanwhile must not start a second one.
  dragged_ = true;
  startDrag(at);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
  // The state is copied out and cleared before click() runs, so nothing of this press remains if
  // click() replaces the rows.
  const std::optional<ListRow> pressed = downCopy_;
  const bool wasDragged = dragged_;
  downRow_.reset();
  downCopy_.reset();
  if (!pressed || wasDragged || event->button() != Qt::LeftButton) return;
  // The rows may have been replaced since the press: act only when the row under the release
  // is the very row that was pressed.
  const auto i = index(event->position());
  if (!i || !sameRow(rows_[size_t(*i)], *pressed)) return;
  click(rows_[size_t(*i)], event->modifiers());
}

// menuFor() gets no row when the pointer is on empty space or on a row that cannot be clicked, and
// may return null for no menu.
void ListView::contextMenuEvent(QContextMenuEvent* event) {
  const auto i = index(event->pos());
  std::optional<ListRow> row;
  if (i && rows_[size_t(*i)].clickable()) row = rows_[size_t(*i)];
  std::unique_ptr<QMenu> menu = menuFor(row);
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup() returns while the menu is still open, so ownership is given up here and the menu
  // deletes itself when it closes.
  menu.release()->popup(event->globalPos());
}

void ListView::keyPressEvent(QKeyEvent* event) {
  if (keys(event)) return;
  QWidget::keyPressEvent(event);
}

// --- dragging out ---

std::vector<QRectF> ListView::dragFrames(int count, const QPointF& pointer) {
  std::vector<QRectF> frames;
  for (int k = 0; k < count; ++k) frames.emplace_back(pointer.x() - 16 + 4 * k, pointer.y() - 16, 32, 32);
  return frames;
}

// With shortcutsOnly set, a target outside the program is offered copy and link but no move.
Qt::DropActions ListView::sourceActions(bool outsideApplication) const {
  if (outsideApplication && shortcutsOnly) return Qt::CopyAction | Qt::LinkAction;
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// Needs downCopy_ to be set, which mouseMoveEvent() checks. Nothing starts when the pressed row
// has gone or offers no URLs.
void ListView::startDrag(const QPointF& point) {
  // The pressed row, found again by identity: a reload may have moved or replaced it.
  std::optional<ListRow> row;
  for (const ListRow& r : rows_)
    if (sameRow(r, *downCopy_)) {
      row = r;
      break;
    }
  if (!row) return;
  const QList<QUrl> urls = dragURLs(*row);
  if (urls.isEmpty()) return;

  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/uri-list"), DragInfo::uriList(urls));
  // Targets inside this program learn the whole mask; Qt's own mask is what others get.
  data->setData(DragInfo::maskType(), QByteArray::number(DragInfo::every));

  // The type icons fanned into one picture (a long drag shows its first few).
  const int shown = std::min<qsizetype>(urls.size(), 12);
  const std::vector<QRectF> frames = dragFrames(shown, point);
  const qreal dpr = devicePixelRatioF();
  // Wide enough for the whole fan: 12 icons take 32 + 4 * 11 = 76 points, or 152 pixels at a ratio
  // of 2.
  QPixmap image(QSize(int(std::ceil((32 + 4 * (shown - 1)) * dpr)), int(std::ceil(32 * dpr))));
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // Drawn from last to first so that the first item's icon ends up on top.
    for (int k = shown - 1; k >= 0; --k) {
      const bool folder = Disk::isFolder(urls[k].toLocalFile());
      const QPixmap icon = folder ? Theme::icon(QStringLiteral("folder.fill"), 28, Theme::mint())
                                  : Theme::icon(QStringLiteral("doc"), 28, Theme::mute());
      const QRectF f = frames[size_t(k)].translated(-frames[0].topLeft());
      Theme::draw(p, icon, f.center().x(), f.center().y());
    }
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(image);
  // The middle of the first icon, matching the 16 points dragFrames() puts between the pointer and
  // that frame's corner.
  drag->setHotSpot(QPoint(16, 16));
  // Qt takes a single mask before the target is known, so the narrower one for outside targets is
  // used; targets inside read the mask set above.
  beginDrag(drag, sourceActions(true));
  // Qt's drag swallows the release; the press ends here.
  downRow_.reset();
  downCopy_.reset();
}

void ListView::beginDrag(QDrag* drag, Qt::DropActions actions) { drag->exec(actions, Qt::CopyAction); }

// --- dropping in ---

std::pair<std::optional<int>, std::optional<int>> ListView::spot(const QPointF& point) const {
  const int n = int(rows_.size());
  const auto i = index(point);
  if (!i) {
    if (n == 0 || !allowsBetween(n)) return {};
    // Below the last row means the gap at the end; a point above the first row is no target.
    if (point.y() > ys_.back()) return {std::nullopt, n};
    return {};
  }
  const ListRow& row = rows_[size_t(*i)];
  const double f = row.height > 0 ? (point.y() - ys_[size_t(*i)]) / row.height : 0.5;
  if (f < 0.25 && allowsBetween(*i)) return {std::nullopt, *i};
  if (f > 0.75 && allowsBetween(*i + 1)) return {std::nullopt, *i + 1};
  if (row.clickable()) return {*i, std::nullopt};
  return {};
}

// Called for each drag move. The row and gap are remembered for drawing only when canDrop()
// accepts them, and a repaint is asked for only when they change.
unsigned ListView::over(const DragInfo& info) {
  const auto [r, gap] = spot(info.position);
  std::optional<ListRow> row;
  if (r) row = rows_[size_t(*r)];
  const unsigned op = canDrop(info, row, gap);
  const std::optional<int> showRow = op != DragInfo::none ? r : std::nullopt;
  const std::optional<int> showGap = op != DragInfo::none ? gap : std::nullopt;
  if (showRow != dropRow_ || showGap != dropGap_) {
    dropRow_ = showRow;
    dropGap_ = showGap;
    update();
  }
  // Runs for refused spots too, so a drag can scroll past rows that do not take it.
  autoscroll(info.position);
  return op;
}

void ListView::left() {
  if (dropRow_ || dropGap_) {
    dropRow_.reset();
    dropGap_.reset();
  }
  update();
}

bool ListView::dropped(const DragInfo& info) {
  const auto [r, gap] = spot(info.position);
  // The row is copied, so drop() may replace the rows without upsetting the value it was given.
  std::optional<ListRow> row;
  if (r) row = rows_[size_t(*r)];
  const bool taken = drop(info, row, gap);
  dropRow_.reset();
  dropGap_.reset();
  update();
  return taken;
}

// Each call moves the bar by 12 when the pointer is within 16 points of the top or bottom of the
// visible area, or beyond it. The scroll bar keeps the value within its range.
void ListView::autoscroll(const QPointF& point) {
  QScrollArea* scroller = scrollerOf(this);
  if (!scroller) return;
  const QPointF inView = mapTo(scroller->viewport(), point);
  const int h = scroller->viewport()->height();
  QScrollBar* bar = scroller->verticalScrollBar();
  if (inView.y() < 16)
    bar->setValue(bar->value() - 12);
  else if (inView.y() > h - 16)
    bar->setValue(bar->value() + 12);
}

static bool offered(const QMimeData* data, const QStringList& types) {
  if (!data) return false;
  for (const QString& t : types)
    if (data->hasFormat(t)) return true;
  return false;
}

// The feedback is worked out on entry as well, so the first spot is marked before the pointer
// moves.
void ListView::dragEnterEvent(QDragEnterEvent* event) {
  if (!offered(event->mimeData(), types_)) {
    event->ignore();
    return;
  }
  // Accepted, so the moves that follow decide spot by spot.
  const unsigned op = over(DragInfo::from(*event));
  if (op != DragInfo::none) event->setDropAction(DragInfo::action(op, event->possibleActions()));
  event->accept();
}

void ListView::dragMoveEvent(QDragMoveEvent* event) {
  if (!offered(event->mimeData(), types_)) {
    event->ignore();
    return;
  }
  const unsigned op = over(DragInfo::from(*event));
  if (op == DragInfo::none) {
    event->ignore();
    return;
  }
  event->setDropAction(DragInfo::action(op, event->possibleActions()));
  event->accept();
}

void ListView::dragLeaveEvent(QDragLeaveEvent* event) {
  left();
  event->accept();
}

void ListView::dropEvent(QDropEvent* event) {
  if (!offered(event->mimeData(), types_)) {
    // The feedback is cleared here because this path skips dropped(), which would otherwise do it.
    left();
    event->ignore();
    return;
  }
  const bool taken = dropped(DragInfo::from(*event));
  if (taken) {
    // The drop side does any moving itself: the source is never told to delete anything.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// --- inline rename ---

std::pair<int, int> ListView::renameSelection(const QString& name, bool isFolder) {
  // The start and length of the selection: from the first character through the first part that
  // Names::split() returns.
  return {0, int(Names::split(name, isFolder).first.size())};
}

void ListView::edit(const QString& id, bool isFolder, std::function<void(std::optional<QString>)> done) {
  // A rename already open is cancelled first. Its callback may change the rows, so the new row is
  // looked up only afterwards; if the id is not found, no field opens and done is not called.
  if (editor_) finish(std::nullopt);
  const auto i = indexOf(id);
  if (!i) return;
  const ListRow& row = rows_[size_t(*i)];
  const QRectF r = rect(*i);
  // The row is scrolled into view before the field takes focus. Half the box's size as margins
  // around its centre asks for the whole row, not just its middle.
  if (QScrollArea* scroller = scrollerOf(this)) {
    const QRect box = r.toAlignedRect();
    scroller->ensureVisible(box.center().x(), box.center().y(), box.width() / 2, box.height() / 2);
  }
  const ListGeometry g = ListGeometry::of(row, r, textSize);
  auto* field = new NameField(row.title, this);
  field->setFont(Theme::font(textSize, Theme::Weight::regular));
  // The field starts 4 points left of the title and stops 4 short of the row's right edge. With tx
  // at 58 and r.right() at 292 it runs from 54 to 288.
  field->setGeometry(QRectF(g.tx - 4, g.midY - 12, r.right() - (g.tx - 4) - 4, 24).toAlignedRect());
  Theme::dress(field);
  field->installEventFilter(this);
  editRow_ = row.id;
  editor_ = field;
  // The callback must not be empty, since finish() returns early without one. It is stored before
  // the field takes focus, so a focus loss from then on can be reported.
  editDone_ = std::move(done);
  field->show();
  field->setFocus(Qt::OtherFocusReason);
  const auto [start, length] = renameSelection(row.title, isFolder);
  field->setSelection(start, length);
  update();
}

// Ends the rename with the new text, or with nothing for a cancel. A second call finds no editor
// and returns, so the callback runs once.
void ListView::finish(std::optional<QString> text) {
  if (!editor_ || !editDone_) return;
  NameField* field = editor_;
  auto done = std::move(editDone_);
  // The members are cleared and the filter removed before the field is hidden: hiding it takes its
  // focus away, and that focus loss would otherwise come back here.
  editor_ = nullptr;
  editDone_ = nullptr;
  editRow_.reset();
  field->removeEventFilter(this);
  field->hide();
  // Deletion waits for the event loop, because this often runs inside the handling of one of the
  // field's own events.
  field->deleteLater();
  update();
  setFocus(Qt::OtherFocusReason);
  // Last, so that the callback finds the rename over and can set new rows or start another one.
  done(std::move(text));
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ && watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) {
        finish(std::nullopt);
        return true;
      }
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        finish(editor_->text());
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const QString text = editor_->text();
      // Losing focus keeps the typed text, just as Return does; only Escape gives it up.
      finish(text);
      // Not swallowed, so the field still does its own work for the lost focus.
      return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- accessibility ---

void ListView::forgetAccess() {
  for (int id : kids_) QAccessible::deleteAccessibleInterface(QAccessible::Id(id));
  kids_.clear();
  kidsBuilt_ = false;
}
