#pragma once
// What the gallery's collection view reads of the computed rows: each tile's frame in the
// view (shifted right by the side margin, rounded to whole points, and tall enough for the
// name line under the picture), the content size, and the tiles in a visible rectangle.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include "views/RowLayout.h"

class RowsLayout {
public:
  // The layout being served; the gallery replaces it after every computation.
  RowLayout rows;
  // Height added under every frame for the name line (TileView::caption or captionWithFolder).
  double caption;
  // Every frame is shifted this far right: the rows are laid out 40 points narrower than the
  // content, leaving 20 on each side.
  static constexpr double side = 20;

  RowsLayout();

  int count() const { return int(rows.frames.size()); }
  // The tile frame of item i (picture and name line); nothing outside the frames.
  std::optional<QRect> attr(int i) const;
  // Width is the scroll area's content width, height the rows' height.
  QSizeF contentSize(double width) const { return {width, rows.height}; }
  // The items whose rows meet the rectangle (content coordinates).
  RowLayout::Range elements(const QRectF& rect) const;
  // The item whose tile frame holds the point, if any.
  std::optional<int> itemAt(const QPointF& point) const;
};
