/*
 * Lays out counted segments in a row, paints them and reports which one a left click hits. New
 * parts or a new measure go through invalidate(), which refreshes the rectangles in xs_ that
 * painting and clicking share. A click leaves on_ as it is; the highlight moves when setOn is
 * called.
 */
#include "kit/SegView.h"

#include <QMouseEvent>
#include <QPainter>

#include "kit/Theme.h"

// Defined with the path bar: the accessibility of the three strips.
void installStripAccessibility();

SegView::SegView(QWidget* parent) : QWidget(parent) {
  installStripAccessibility();
  setFocusPolicy(Qt::NoFocus);
  invalidate();
}

void SegView::setParts(std::vector<BarLayout::Counted> parts) {
  parts_ = std::move(parts);
  invalidate();
}

void SegView::setOn(int on) {
  on_ = on;
  update();
}

void SegView::setMeasure(BarLayout::Measure m) {
  measure_ = std::move(m);
  invalidate();
}

// Must run after a change to parts_ or measure_, or clicks and drawing would use stale rectangles.
// The accessible name is rebuilt here too, so it keeps up with the counts.
void SegView::invalidate() {
  const auto out = BarLayout::segs(parts_, measure_ ? *measure_ : BarLayout::themed());
  xs_ = out.xs;
  resize(out.size.toSize());
  update();
  QStringList label;
  for (const auto& s : parts_) label << s.title + ' ' + BarLayout::countText(s.count);
  setAccessibleName(label.join(QStringLiteral(", ")));
}

void SegView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  click(e->position());
}

void SegView::click(const QPointF& point) {
  // A point outside the rectangles does nothing. pick must hold a callable, as calling an empty
  // std::function throws.
  for (size_t i = 0; i < xs_.size(); ++i)
    if (xs_[i].contains(point)) return pick(int(i));
}

void SegView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Theme::pill(p, rect(), 8, Theme::strip().in(this));
  for (size_t i = 0; i < parts_.size() && i < xs_.size(); ++i) {
    const bool selected = int(i) == on_;
    if (selected) Theme::pill(p, xs_[i], 6, Theme::stripOn().in(this));
    const QFont font = Theme::font(14.5, selected ? Theme::Weight::medium : Theme::Weight::regular);
    const QColor titleColour = selected ? Theme::stripOnText().in(this) : Theme::soft().in(this);
    Theme::draw(p, parts_[i].title, xs_[i].x() + 13, 16, font, titleColour);
    // For a segment at x 3 with a title 40 wide, the title starts at 16 and the count at 63.
    const double countX = xs_[i].x() + 13 + Theme::width(parts_[i].title, font) + 7;
    Theme::draw(p, BarLayout::countText(parts_[i].count), countX, 16, Theme::digits(13, Theme::Weight::regular),
                selected ? Theme::countOn().in(this) : Theme::count().in(this));
  }
}
