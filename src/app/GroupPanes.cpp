// Adding, closing, swapping and resizing the panes of a window.
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>
#include <memory>

#include "app/Board.h"
#include "app/Chrome.h"
#include "app/Group.h"
#include "app/GroupWindow.h"
#include "browser/Browser.h"

// The whole screen in full screen, else the part left free by system bars. Without a screen, the
// window's own size stands in; without a window, the result is empty.
QSizeF Group::room() const {
  if (!window_) return {};
  QScreen* screen = window_->screen();
  if (!screen) return QSizeF(window_->frameGeometry().size());
  return QSizeF(window_->isFullScreen() ? screen->geometry().size() : screen->availableGeometry().size());
}

// The split is tried on a copy of the layout, so a refusal leaves panes_ and next_ as they were.
// Does nothing when beside is not in the layout.
void Group::add(const Place& where, qint64 beside, bool across) {
  if (!window_) return;
  const auto frames = panes_.frames(bounds());
  auto besideFrame = frames.find(beside);
  if (besideFrame == frames.end()) return;
  // The neighbour's frame before the split; the window grows by this much further down.
  const QRectF r = besideFrame->second;

  const qint64 id = next_;
  Panes trial = panes_;
  trial.add(id, beside, across);

  // Half a point of slack keeps a fractional minimum from being refused: a need of 1440.4 still
  // fits in 1440.
  const QSizeF room = this->room() + QSizeF(0.5, 0.5);
  // Asks each pane for its least size anew on every call, so the second call sees the effect of
  // hiding the info panels. The new pane has no Browser yet and counts as 760 by 480.
  auto fits = [&] {
    const QSizeF need = trial.minSize([&](qint64 n) { return n == id ? QSizeF(760, 480) : least(n); });
    return need.width() <= room.width() && need.height() <= room.height();
  };
  if (!fits()) {
    // Hidden info panels need less room; the ones hidden here stay hidden either way.
    for (auto& [n, b] : browsers_) b->hideInfo();
    if (!fits()) {
      browsers_[beside]->tell(QStringLiteral("There is no room for another pane on this screen."),
                              QStringLiteral("Close a pane, or make the window full screen on a larger display."));
      // Hiding the info panels may have lowered the minimum even though the pane was refused.
      fitMin();
      return;
    }
  }

  ++next_;
  // The Browser has to be attached before the minimum is worked out below, so that least can ask
  // it instead of using the default.
  attach(id, std::make_unique<Browser>(where, false));
  panes_ = trial;

  QScreen* screen = window_->screen();
  if (!window_->isFullScreen() && screen) {
    const QRect v = screen->availableGeometry();
    const QRect w = window_->geometry();
    // Makes room for a second pane as large as the neighbour was: a window 1000 wide with a
    // neighbour of 600 asks for 1600 plus the gap.
    QSizeF wanted = across ? QSizeF(w.width() + r.width() + Panes::gap, w.height())
                           : QSizeF(w.width(), w.height() + r.height() + Panes::gap);
    const QSizeF least = panes_.minSize([this](qint64 n) { return this->least(n); });
    // Raised to the layout's minimum first, then cut to the screen, so the screen has the last
    // word: 2400 wanted on a screen of 1920 gives 1920.
    QSizeF size(std::min(std::max(wanted.width(), least.width()), double(v.width())),
                std::min(std::max(wanted.height(), least.height()), double(v.height())));
    fitMin();
    // The grown window is centred on the screen and does not keep its old corner.
    const QPointF mid = QRectF(v).center();
    const QRect frame(int(std::round(mid.x() - size.width() / 2)), int(std::round(mid.y() - size.height() / 2)),
                      int(std::round(size.width())), int(std::round(size.height())));
    // In test mode the new frame is set before add returns; otherwise it is reached over 180
    // milliseconds.
    if (testMode()) {
      window_->setGeometry(frame);
    } else {
      auto* grow = new QPropertyAnimation(window_, "geometry", window_);
      grow->setDuration(180);
      grow->setEndValue(frame);
      grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
  } else {
    fitMin();
  }

  place();
  activate(browsers_[id].get());
  save();
}

void Group::addBeside(const Browser* beside, const Place& where, bool across) {
  if (const auto id = idOf(beside)) add(where, *id, across);
}

// Closing the last pane closes the window instead, and windowWillClose does the rest. An unknown
// number is ignored.
void Group::close(qint64 id) {
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return;
  if (panes_.count() <= 1) {
    window_->close();
    return;
  }
  std::unique_ptr<Browser> gone = std::move(it->second);
  // Has to be read before the Browser is destroyed, as active_ turns null at that point.
  const bool wasActive = gone.get() == active_;
  gone->closed();
  browsers_.erase(it);
  panes_.remove(id);
  closers_.erase(id);
  gone.reset();  // takes its view off the board
  fitMin();
  place();
  if (wasActive || !active_) {
    const auto ids = panes_.ids();
    // The first pane in layout order takes over.
    if (!ids.empty() && browsers_.count(ids.front())) activate(browsers_[ids.front()].get());
  }
  save();
}

// The layout tree stays as it is; only the Browsers trade numbers, and with them frames. With A
// under 1 and B under 2, swapping leaves B under 1 and A under 2, and A becomes active.
void Group::swap(qint64 a, qint64 b) {
  if (a == b || !browsers_.count(a) || !browsers_.count(b)) return;
  // Taken before the exchange, because afterwards a leads to the other Browser.
  Browser* moved = browsers_[a].get();
  std::swap(browsers_[a], browsers_[b]);
  fitMin();
  place();
  activate(moved);
  save();
}

// None over the browser's own pane or outside every frame, so a drop there swaps nothing.
std::optional<std::pair<qint64, QRectF>> Group::target(Browser* browser, const QPointF& point) const {
  for (const auto& [id, frame] : panes_.frames(bounds())) {
    if (!frame.contains(point)) continue;
    auto it = browsers_.find(id);
    if (it != browsers_.end() && it->second.get() == browser) continue;
    return std::make_pair(id, frame);
  }
  return std::nullopt;
}

void Group::swapHover(Browser* browser, std::optional<QPointF> point) {
  std::optional<QRectF> box;
  if (point)
    if (auto t = target(browser, *point)) box = t->second;
  // An empty box takes the mark away when there is no pane to drop on.
  mark_->setBox(box);
}

void Group::swapDrop(Browser* browser, const QPointF& point) {
  mark_->setBox(std::nullopt);
  const auto t = target(browser, point);
  const auto from = idOf(browser);
  if (t && from) swap(*from, t->first);
}

// Crossings are tried before dividers, since a crossing lies where dividers meet and would
// otherwise be taken for one of them. The margins of 8 and 3 points match those in cursorRects, so
// the cursor shows what can be grabbed.
std::optional<Group::Handle> Group::handle(const QPointF& point) const {
  const QRectF b = bounds();
  for (const auto& c : panes_.crossings(b))
    if (c.rect.adjusted(-8, -8, 8, 8).contains(point)) return Handle{c};
  for (const auto& d : panes_.dividers(b)) {
    const QRectF r = d.across ? d.rect.adjusted(-3, 0, 3, 0) : d.rect.adjusted(0, -3, 0, 3);
    if (r.contains(point)) return Handle{d};
  }
  return std::nullopt;
}

// A crossing moves two lines, one by x and one by y; a divider follows just the coordinate it can
// move along. least limits the move. Unlike even, this does not save the layout.
void Group::drag(const Handle& handle, const QPointF& point) {
  const QRectF b = bounds();
  auto least = [this](qint64 id) { return this->least(id); };
  if (handle.isCross()) {
    panes_.moveLine(handle.cross().across, point.x(), b, least);
    panes_.moveLine(handle.cross().down, point.y(), b, least);
  } else {
    const auto& d = handle.line();
    panes_.moveLine(d, d.across ? point.x() : point.y(), b, least);
  }
  place();
}

void Group::even(const Handle& handle) {
  const QRectF b = bounds();
  if (handle.isCross()) {
    panes_.even(handle.cross().across, b);
    panes_.even(handle.cross().down, b);
  } else {
    panes_.even(handle.line(), b);
  }
  place();
  save();
}

// One pair of plus buttons serves all panes and takes the number of the pane under the pointer.
// Both are hidden over a grip, outside the panes, or when there is no point.
void Group::pointer(std::optional<QPointF> point) {
  if (point && !handle(*point)) {
    for (const auto& [id, f] : panes_.frames(bounds())) {
      if (!f.contains(*point)) continue;
      right_->id = id;
      below_->id = id;
      // With the pane's right edge at 800, the button spans 756 to 786 and counts as near once the
      // pointer is past 660.
      right_->setGeometry(QRectF(f.right() - 44, f.center().y() - 15, 30, 30).toRect());
      below_->setGeometry(QRectF(f.center().x() - 15, f.bottom() - 44, 30, 30).toRect());
      right_->setNear(point->x() > f.right() - 140);
      below_->setNear(point->y() > f.bottom() - 130);
      right_->show();
      below_->show();
      return;
    }
  }
  right_->hide();
  below_->hide();
}
