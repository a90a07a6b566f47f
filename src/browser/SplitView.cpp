/*
 * Lays out views side by side with draggable dividers between the shown ones. The stored widths_
 * are the truth: setPosition and adjustSubviews change them, then lay turns them into geometry and
 * resized reports the change. Views, widths and grips share one index, with grip i standing to the
 * right of view i. Hidden views keep their stored width but take no room. A drag runs from
 * eventFilter through dragTo, which applies the limits, to setPosition.
 */
#include "browser/SplitView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/Theme.h"

SplitView::SplitView(QWidget* parent) : QWidget(parent) {}

void SplitView::setArranged(const std::vector<QWidget*>& views) {
  // The old grips belong to the previous arrangement and are deleted here; the views themselves
  // are not.
  for (QWidget* g : grips_) delete g;
  grips_.clear();
  views_ = views;
  widths_.clear();
  for (QWidget* v : views_) {
    v->setParent(this);
    // The width a view has when handed over is its starting share, so callers can size views
    // beforehand.
    widths_.push_back(v->width());
  }
  for (size_t i = 0; i + 1 < views_.size(); ++i) {
    auto* grip = new QWidget(this);
    grip->setCursor(Qt::SplitHCursor);
    grip->setAttribute(Qt::WA_NoSystemBackground);
    // Grips are plain widgets without handlers of their own; their mouse events are dealt with in
    // eventFilter.
    grip->installEventFilter(this);
    grips_.push_back(grip);
  }
  adjustSubviews();
}

// Hidden views are skipped, so a divider can join two views that are not neighbours in the list.
std::optional<int> SplitView::nextShown(int i) const {
  for (int j = i + 1; j < int(views_.size()); ++j)
    if (!views_[j]->isHidden()) return j;
  return std::nullopt;
}

// Left edge of the divider after the given view. For a hidden view it is the place where that view
// would begin.
double SplitView::position(int divider) const {
  double x = 0;
  for (int i = 0; i < int(views_.size()); ++i) {
    if (views_[i]->isHidden()) {
      if (i == divider) return x;
      continue;
    }
    x += widths_[i];
    if (i == divider) return x;
    x += thickness;
  }
  return x;
}

// A hidden view reports 0 here although its stored width survives for when it is shown again.
double SplitView::widthOf(int i) const {
  if (i < 0 || i >= int(views_.size()) || views_[i]->isHidden()) return 0;
  return widths_[i];
}

void SplitView::setWidthOf(int i, double width) {
  if (i < 0 || i >= int(views_.size())) return;
  // Only stores the number, for hidden views too; nothing moves until the next layout.
  widths_[i] = std::max(0.0, width);
}

void SplitView::setPosition(double pos, int divider) {
  if (divider < 0 || divider >= int(views_.size())) return;
  // Where the view begins: position gives its right edge, or already its left edge when it is
  // hidden.
  const double start = position(divider) - (views_[divider]->isHidden() ? 0 : widths_[divider]);
  double wanted = std::max(0.0, pos - start);
  if (views_[divider]->isHidden()) {
    widths_[divider] = wanted;
  } else if (const auto next = nextShown(divider)) {
    double delta = wanted - widths_[divider];
    // The divider only trades width between its two neighbours, so their sum stays the same and
    // neither drops below 0. With widths 200 and 100, a wish for 350 is cut to a delta of 100 and
    // gives 300 and 0.
    if (widths_[*next] - delta < 0) delta = widths_[*next];
    if (widths_[divider] + delta < 0) delta = -widths_[divider];
    widths_[divider] += delta;
    widths_[*next] -= delta;
  } else {
    widths_[divider] = wanted;
  }
  lay();
  resized(divider);
}

void SplitView::adjustSubviews() {
  std::vector<int> shown;
  for (int i = 0; i < int(views_.size()); ++i)
    if (!views_[i]->isHidden()) shown.push_back(i);
  if (shown.empty()) {
    lay();
    resized(std::nullopt);
    return;
  }
  // There is one divider fewer than there are shown views, and the dividers' thickness is not
  // available to the views.
  const double available = std::max(0.0, width() - thickness * double(shown.size() - 1));
  double sum = 0;
  for (int i : shown) sum += widths_[i];
  double diff = available - sum;
  std::vector<int> give;
  for (int i : shown)
    if (adjusts(views_[i])) give.push_back(i);
  // Someone has to absorb the difference, so the rightmost shown view does when no view is marked
  // as adjustable.
  if (give.empty()) give.push_back(shown.back());
  double giving = 0;
  for (int i : give) giving += widths_[i];
  // The areas that give way share the difference by their widths; what they cannot give
  // (none goes below 0) comes from the others, rightmost first.
  double left = diff;
  for (int i : give) {
    // Two giving views of 100 and 300 that must lose 200 lose 50 and 150. If all of them are at 0,
    // the difference is split evenly, which also avoids dividing by zero.
    const double share = giving > 0 ? diff * widths_[i] / giving : diff / double(give.size());
    const double w = std::max(0.0, widths_[i] + share);
    left -= w - widths_[i];
    widths_[i] = w;
  }
  // A lone giving view of 100 that must lose 150 stops at 0 and leaves -50, which is taken here
  // from the right. The small tolerance ignores rounding remains.
  for (auto it = shown.rbegin(); it != shown.rend() && std::abs(left) > 1e-9; ++it) {
    const double w = std::max(0.0, widths_[*it] + left);
    left -= w - widths_[*it];
    widths_[*it] = w;
  }
  lay();
  resized(std::nullopt);
}

void SplitView::lay() {
  const int h = height();
  double x = 0;
  for (QWidget* g : grips_) g->hide();
  for (int i = 0; i < int(views_.size()); ++i) {
    if (views_[i]->isHidden()) continue;
    // Both edges are rounded from the running fractional sum rather than the width on its own, so
    // rounding errors do not add up across views.
    const int left = int(std::lround(x));
    const int right = int(std::lround(x + widths_[i]));
    views_[i]->setGeometry(left, 0, std::max(0, right - left), h);
    x += widths_[i];
    if (nextShown(i) && i < int(grips_.size())) {
      QWidget* g = grips_[i];
      // The grip is wider than the visible line by grab on both sides and is raised, as it
      // overlaps the views next to it.
      g->setGeometry(int(std::lround(x - grab)), 0, int(2 * grab + thickness), h);
      g->show();
      g->raise();
      x += thickness;
    }
  }
  // Remembered so that resizeEvent can tell a new width from a change of height alone, which
  // leaves the widths as they are.
  laidWidth_ = width();
  update();
}

std::optional<int> SplitView::dividerAt(double x) const {
  for (int i = 0; i + 1 < int(views_.size()); ++i) {
    if (views_[i]->isHidden() || !nextShown(i)) continue;
    const double p = position(i);
    // The same reach as the grips have, so a hit here agrees with where a drag can start.
    if (x >= p - grab && x <= p + thickness + grab) return i;
  }
  return std::nullopt;
}

void SplitView::dragTo(int divider, double x) {
  const double lo = minCoordinate(divider);
  const double hi = maxCoordinate(divider);
  // When the limits cross, the lower one wins; std::clamp requires its upper bound not to be below
  // the lower.
  setPosition(std::clamp(x, lo, std::max(lo, hi)), divider);
}

void SplitView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The views cover the rest, so this fill shows through the gaps as the divider lines.
  p.fillRect(rect(), Theme::line().in(this));
}

void SplitView::resizeEvent(QResizeEvent*) {
  if (width() != laidWidth_)
    adjustSubviews();
  else
    lay();
}

bool SplitView::eventFilter(QObject* watched, QEvent* event) {
  const auto it = std::find(grips_.begin(), grips_.end(), watched);
  if (it == grips_.end()) return QWidget::eventFilter(watched, event);
  const int i = int(it - grips_.begin());
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      dragging_ = i;
      return true;
    }
    case QEvent::MouseMove: {
      if (dragging_ != i) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      // The grip moves along during the drag, so the pointer is taken from its global position and
      // mapped into this view, whose coordinates stay put.
      dragTo(i, mapFromGlobal(e->globalPosition()).x());
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (dragging_ != i) return false;
      dragging_.reset();
      return true;
    default:
      return false;
  }
}
