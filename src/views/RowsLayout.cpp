/*
 * Turns the computed rows into whole-point tile frames and finds tiles by rectangle or point,
 * leaving the vertical search to RowLayout.
 */
#include "views/RowsLayout.h"

#include <cmath>

#include "views/TileView.h"

RowsLayout::RowsLayout() : caption(TileView::caption) {}

std::optional<QRect> RowsLayout::attr(int i) const {
  if (i < 0 || i >= count()) return std::nullopt;
  const QRectF& f = rows.frames[size_t(i)];
  // std::round rounds halves away from zero.
  const int x = int(std::round(f.x() + side));
  const int y = int(std::round(f.y()));
  const int w = int(std::round(f.width()));
  const int h = int(std::round(f.height()));
  return QRect(x, y, w, h + int(std::round(caption)));
}

RowLayout::Range RowsLayout::elements(const QRectF& rect) const {
  // Only the vertical extent counts, so a row that is met gives all its tiles.
  return rows.items(rect.top(), rect.bottom(), caption);
}

std::optional<int> RowsLayout::itemAt(const QPointF& point) const {
  // A band of no height narrows the search to the row at that y; a point between two tiles still
  // finds none.
  const RowLayout::Range range = rows.items(point.y(), point.y(), caption);
  for (int i = range.from; i < range.to; ++i) {
    const auto frame = attr(i);
    if (frame && QRectF(*frame).contains(point)) return i;
  }
  return std::nullopt;
}
