#pragma once
// Justified rows: every tile keeps its picture's aspect ratio, the tiles of a row share one
// height, and every row but the last fills the width exactly. A plain value computed in one
// pass; the lookups are bisections over the rows, so a visible band costs a search plus the
// visible items.
#include <QRectF>

#include <optional>
#include <utility>
#include <vector>

struct RowLayout {
  // One row: the items from..to-1.
  struct Range {
    int from = 0;
    int to = 0;
    bool empty() const { return to <= from; }
    int size() const { return to - from; }
    bool contains(int i) const { return i >= from && i < to; }
    friend bool operator==(const Range&, const Range&) = default;
  };

  // One picture frame per item (caption not included), x from the left edge of the width.
  std::vector<QRectF> frames;
  // Contiguous rows covering every item, in order.
  std::vector<Range> rows;
  // Top inset plus, for every row, its height, the caption and the row gap.
  double height = 0;

  // Aspect ratios are clamped into this range; anything not finite or not positive is 1.
  static constexpr double minRatio = 0.3;
  static constexpr double maxRatio = 8;
  static double clampRatio(double ratio);

  // ratios: taken, since a list as long as a folder of 200,000 pictures is not worth a copy.
  static RowLayout make(std::vector<double> ratios, double width, double target, double gap = 14, double caption = 24,
                        double rowGap = 20, double top = 8);

  // The row holding item i.
  std::optional<int> row(int i) const;
  // The item of the row above (down false) or below whose frame centre is nearest to item
  // i's; the earlier one of two equally near.
  std::optional<int> neighbour(int i, bool down) const;
  // The items whose rows (frames plus caption) meet the band from..to; empty when none.
  Range items(double from, double to, double caption) const;
};
