// Turning the layout tree into frames on the board.
#include <cmath>
#include <memory>

#include "app/Board.h"
#include "app/Chrome.h"
#include "app/Group.h"
#include "app/GroupWindow.h"
#include "browser/Browser.h"
#include "kit/BarView.h"

// A number without a Browser gets a default size, so a minimum can be worked out for any layout.
QSizeF Group::least(qint64 id) const {
  auto it = browsers_.find(id);
  if (it == browsers_.end()) return QSizeF(760, 480);
  return it->second->least();
}

QSizeF Group::minSize() const {
  return panes_.minSize([this](qint64 id) { return least(id); });
}

void Group::fitMin() {
  if (!window_) return;
  const QSizeF m = minSize();
  // Rounded up, since rounding down could leave the window a fraction too small for its panes:
  // 760.2 becomes 761.
  window_->setMinimumSize(int(std::ceil(m.width())), int(std::ceil(m.height())));
}

// Brings everything on the board in line with panes_, so it has to run after each change to the
// layout. The tree is fitted first, because views, corners, dots and ring all take their positions
// from the resulting frames.
void Group::place() {
  const QRectF b = bounds();
  panes_.fit(b, [this](qint64 id) { return least(id); });
  const auto frames = panes_.frames(b);
  const int count = panes_.count();

  std::optional<qint64> topLeft;
  // The pane in the window's top left corner shares that spot with the window buttons. It
  // therefore gets a wider lead in its bar and no close dot.
  for (const auto& [id, f] : frames)
    if (f.x() < 1 && f.y() < 1) topLeft = id;

  for (const auto& [id, browser] : browsers_) {
    auto f = frames.find(id);
    if (f == frames.end()) continue;
    const double lead = topLeft && *topLeft == id ? 72 : 34;
    browser->bar()->setLead(browser->sideHidden() ? lead : 0);
    browser->view()->setGeometry(f->second.toRect());
  }
  // With two or more panes their corners are rounded off.
  std::vector<QRectF> rounded;
  if (count > 1)
    for (const auto& [id, f] : frames) rounded.push_back(f);
  corners_->setFrames(std::move(rounded));

  for (auto it = closers_.begin(); it != closers_.end();) {
    // Drops dots whose pane is gone, has moved to the top left corner or is now the only one.
    const bool keep = count > 1 && frames.count(it->first) && !(topLeft && *topLeft == it->first);
    if (keep) {
      ++it;
      continue;
    }
    it = closers_.erase(it);
  }
  if (count > 1) {
    for (const auto& [id, f] : frames) {
      if (topLeft && *topLeft == id) continue;
      // Makes an empty slot for a new number, filled just below. Existing dots are reused; their
      // stored number stays right after a swap, because numbers keep their positions.
      std::unique_ptr<PaneClose>& dot = closers_[id];
      if (!dot) {
        dot = std::make_unique<PaneClose>(board_);
        QPointer<Group> self(this);
        const qint64 paneId = id;
        dot->press = [self, paneId] {
          if (self) self->close(paneId);
        };
        dot->show();
      }
      dot->setGeometry(QRectF(f.x() + 18, f.y() + 19, 18, 18).toRect());
    }
  }

  for (const auto& [id, browser] : browsers_) browser->bar()->showSwap(count > 1);

  // From back to front: pane views, corners, grips, close dots, ring, mark, plus buttons,
  // window buttons.
  corners_->setGeometry(board_->rect());
  corners_->raise();
  cursorRects();
  for (auto& [id, dot] : closers_) dot->raise();
  ring_->raise();
  mark_->raise();
  mark_->setGeometry(board_->rect());
  mark_->setFilled(true);
  right_->raise();
  below_->raise();
  ring_->setGeometry(board_->rect());
  for (WindowButton* w : buttons_) w->raise();
  // Hands over the frames already worked out, so showRing need not ask the layout again.
  showRing(frames);
}

// The ring appears only with two or more panes, as a lone pane needs no marking. Without frames
// passed in, it takes them from the layout.
void Group::showRing(std::optional<std::map<qint64, QRectF>> frames) {
  if (!frames) frames = panes_.frames(bounds());
  std::optional<QRectF> box;
  if (panes_.count() > 1 && active_) {
    for (const auto& [id, b] : browsers_) {
      if (b.get() != active_) continue;
      auto f = frames->find(id);
      if (f != frames->end()) box = f->second;
    }
  }
  ring_->setBox(box);
}

void Group::placeButtons() {
  placing_ = true;
  if (window_ && !window_->isFullScreen()) {
    double x = 20;
    for (WindowButton* b : buttons_) {
      // Centres each button in the 56-point strip: a height of 14 gives y 21. The x positions run
      // 20, 41, 62.
      b->move(int(x), int((56 - b->height()) * 0.5));
      b->show();
      b->raise();
      x += 21;
    }
  }
  placing_ = false;
}

// Depends on the current dividers, so place calls it on each layout. Divider grips are widened by
// 3 points on both sides, across the line only, to make a thin line easier to hit.
void Group::cursorRects() {
  const QRectF b = bounds();
  std::vector<std::pair<QRectF, Qt::CursorShape>> grips;
  for (const auto& d : panes_.dividers(b)) {
    const QRectF r = d.across ? d.rect.adjusted(-3, 0, 3, 0) : d.rect.adjusted(0, -3, 0, 3);
    grips.emplace_back(r, d.across ? Qt::SplitHCursor : Qt::SplitVCursor);
  }
  for (const auto& c : panes_.crossings(b)) grips.emplace_back(c.rect.adjusted(-8, -8, 8, 8), Qt::CrossCursor);
  board_->setGrips(grips);
  // Grips lie over the pane views, under everything else.
  for (const auto& [id, browser] : browsers_) browser->view()->lower();
}
