/*
 * Checks how pictures given as width-to-height ratios are packed into rows of one height, and how
 * a grid turns those rows into tile rectangles. RowLayout::make fills frames, one per picture, and
 * rows, half-open ranges of frame indices; neighbour works from those two alone, as a layout
 * filled by hand shows. RowsLayout keeps such a layout in its rows field and answers attr, itemAt
 * and contentSize from it. Several tests share one example, four pictures of ratio 1.5 in a width
 * of 1000.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/RowLayout.h"
#include "views/RowsLayout.h"

namespace {

using Range = RowLayout::Range;

// EXPECT rather than ASSERT, so a wrong frame reports each of its values that is off, not just the
// first.
void expectRect(const QRectF& got, const QRectF& want, const char* what) {
  EXPECT_NEAR(got.x(), want.x(), 0.01) << what;
  EXPECT_NEAR(got.y(), want.y(), 0.01) << what;
  EXPECT_NEAR(got.width(), want.width(), 0.01) << what;
  EXPECT_NEAR(got.height(), want.height(), 0.01) << what;
}

}  // namespace

// A NaN target must end like a zero one. It compares false with everything, so a plain "target <=
// 0" would let it through into the frames.
TEST(RowLayout, NothingToLayOutGivesOnlyTheTopInset) {
  struct Case {
    std::vector<double> ratios;
    double width, target;
  } cases[] = {
      {{}, 1000, 262},
      {{1.0}, 0, 262},
      {{1.0}, 1000, 0},
      {{1.0}, -5, 262},
      {{1.0}, 1000, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    const RowLayout l = RowLayout::make(c.ratios, c.width, c.target);
    EXPECT_TRUE(l.frames.empty());
    EXPECT_TRUE(l.rows.empty());
    EXPECT_EQ(l.height, 8);
  }
  // The last argument is the top inset, 36 here in place of the default 8. With no rows it is the
  // whole height.
  EXPECT_EQ(RowLayout::make({}, 1000, 262, 14, 24, 20, 36).height, 36);
}

TEST(RowLayout, OneSquarePictureStaysAtTheTargetHeight) {
  const RowLayout l = RowLayout::make({1.0}, 1000, 262);
  // ASSERT, because reading frames[0] of an empty layout would be undefined.
  ASSERT_EQ(l.frames.size(), 1u);
  expectRect(l.frames[0], QRectF(0, 8, 262, 262), "single tile");
  EXPECT_EQ(l.rows, (std::vector<Range>{{0, 1}}));
  EXPECT_DOUBLE_EQ(l.height, 8 + 262 + 24 + 20);
}

TEST(RowLayout, FourLandscapePicturesMakeAFullRowAndALastRow) {
  const RowLayout l = RowLayout::make({1.5, 1.5, 1.5, 1.5}, 1000, 262);
  ASSERT_EQ(l.frames.size(), 4u);
  expectRect(l.frames[0], QRectF(0, 8, 324, 216), "first");
  expectRect(l.frames[1], QRectF(338, 8, 324, 216), "second");
  expectRect(l.frames[2], QRectF(676, 8, 324, 216), "third");
  expectRect(l.frames[3], QRectF(0, 268, 393, 262), "last row");
  EXPECT_EQ(l.rows, (std::vector<Range>{{0, 3}, {3, 4}}));
  EXPECT_DOUBLE_EQ(l.height, 574);
}

TEST(RowLayout, RatiosAreClampedAndUnusableOnesAreSquare) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> cases[] = {{0, 1}, {-1, 1}, {nan, 1}, {inf, 1}, {0.1, 0.3}, {20, 8}, {2, 2}};
  for (auto [given, used] : cases) {
    // Alone in a wide row, a tile stands at the target height, so its width shows the ratio.
    const RowLayout l = RowLayout::make({given}, 100000, 100);
    ASSERT_EQ(l.frames.size(), 1u) << given;
    // A ratio of 0.1 counts as 0.3 and gives a width of 30; 20 counts as 8 and gives 800.
    EXPECT_NEAR(l.frames[0].width(), used * 100, 1e-9) << given;
  }
}

TEST(RowLayout, ClosedRowsFillTheWidthExactly) {
  std::vector<double> ratios;
  // The ratios stay from 0.5 to below 3, inside the limits of 0.3 and 8, so clamping does not
  // disturb the sums.
  for (int i = 0; i < 200; ++i) ratios.push_back(0.5 + std::fmod(i * 0.37, 2.5));
  for (double width : {640.0, 1000.0, 1733.0}) {
    const RowLayout l = RowLayout::make(ratios, width, 220);
    ASSERT_GE(l.rows.size(), 3u);
    int covered = 0;
    for (size_t r = 0; r < l.rows.size(); ++r) {
      const Range row = l.rows[r];
      EXPECT_EQ(row.from, covered) << "rows are contiguous";
      covered = row.to;
      for (int k = row.from + 1; k < row.to; ++k) {
        EXPECT_NEAR(l.frames[k].x(), l.frames[k - 1].right() + 14, 1e-6);
        EXPECT_DOUBLE_EQ(l.frames[k].height(), l.frames[row.from].height());
      }
      if (r + 1 < l.rows.size()) {
        EXPECT_NEAR(l.frames[row.to - 1].right(), width, 1e-6) << "row " << r;
      } else {
        EXPECT_LE(l.frames[row.to - 1].right(), width + 1e-6) << "last row is not stretched";
        EXPECT_DOUBLE_EQ(l.frames[row.from].height(), 220);
      }
    }
    EXPECT_EQ(covered, 200);
    const QRectF last = l.frames.back();
    // The caption and the spacing below it follow the last row too.
    EXPECT_DOUBLE_EQ(l.height, last.bottom() + 24 + 20);
  }
}

TEST(RowLayout, AnItemJoinsWhenBothChoicesAreEquallyFar) {
  // Width 1000, gap 0, target 300: the first item alone stands at 350 (50 above), with the
  // second the row is 250 (50 below).
  const double a = 1000.0 / 350.0;
  // The third item would bring the row to 1000 / 5 = 200, which is 100 off, so the row closes
  // after two.
  const RowLayout l = RowLayout::make({a, 4 - a, 1.0}, 1000, 300, 0);
  ASSERT_GE(l.rows.size(), 1u);
  EXPECT_EQ(l.rows[0], (Range{0, 2}));
  EXPECT_NEAR(l.frames[0].height(), 250, 1e-9);
  // Strictly nearer without the item: it opens the next row instead.
  const RowLayout m = RowLayout::make({a, 4.2 - a, 1.0}, 1000, 300, 0);
  // Together the two would stand at 1000 / 4.2 = 238, 62 below the target, against 50 above for
  // the first alone.
  EXPECT_EQ(m.rows[0], (Range{0, 1}));
  EXPECT_NEAR(m.frames[0].height(), 350, 1e-9);
}

TEST(RowLayout, RowsNeverFallBelowOnePoint) {
  // Very wide pictures in a narrow width: rows are raised to 1 point and may overflow.
  const RowLayout l = RowLayout::make({8, 8, 8}, 5, 2);
  EXPECT_EQ(l.rows, (std::vector<Range>{{0, 1}, {1, 2}, {2, 3}}));
  for (const QRectF& f : l.frames) {
    EXPECT_DOUBLE_EQ(f.height(), 1);
    EXPECT_DOUBLE_EQ(f.width(), 8);
  }
}

TEST(RowLayout, RowOfAndNeighbours) {
  // Row 0: three tiles of 324 at 0, 338, 676; row 1: one tile of 393 at 0.
  const RowLayout l = RowLayout::make({1.5, 1.5, 1.5, 1.5}, 1000, 262);
  EXPECT_EQ(l.row(0), 0);
  EXPECT_EQ(l.row(2), 0);
  EXPECT_EQ(l.row(3), 1);
  EXPECT_EQ(l.row(4), std::nullopt);
  EXPECT_EQ(l.row(-1), std::nullopt);

  const struct {
    int from;
    bool down;
    std::optional<int> want;
  } cases[] = {
      {0, false, std::nullopt},
      {3, true, std::nullopt},
      {2, true, 3},
      {3, false, 0},  // centre 196.5: the first tile (centre 162) is nearest
      {9, true, std::nullopt},
  };
  // An index without a tile, such as 9, answers nullopt just as a missing row does.
  for (auto c : cases) EXPECT_EQ(l.neighbour(c.from, c.down), c.want) << c.from << c.down;
}

TEST(RowLayout, NeighbourPrefersTheLeftOfTwoEquallyNear) {
  // A tile centred at 500 above two tiles centred at 400 and 600.
  RowLayout l;
  // The frames are set by hand to get an exact tie: each lower centre is 100 from the upper one.
  l.frames = {QRectF(400, 0, 200, 100), QRectF(300, 200, 200, 100), QRectF(500, 200, 200, 100)};
  l.rows = {{0, 1}, {1, 3}};
  EXPECT_EQ(l.neighbour(0, true), 1);
  EXPECT_EQ(l.neighbour(2, false), 0);
}

TEST(RowLayout, ItemsInABand) {
  // Rows at y 8..224 (+24 caption) and 268..530.
  const RowLayout l = RowLayout::make({1.5, 1.5, 1.5, 1.5}, 1000, 262);
  const struct {
    double from, to;
    Range want;
  } cases[] = {
      {0, 1, {}},         {0, 8, {0, 3}},      {230, 240, {0, 3}},  // within the first row's caption
      {249, 250, {}},                                               // the row gap
      {240, 300, {0, 4}}, {300, 2000, {3, 4}}, {600, 700, {}},     {0, 10000, {0, 4}},
  };
  // With the caption of 24 the rows cover 8..248 and 268..554. A band that only touches a row's
  // top counts, as 0..8 does, while 249..250 falls between the rows.
  for (auto c : cases) EXPECT_EQ(l.items(c.from, c.to, 24), c.want) << c.from << ".." << c.to;
  EXPECT_EQ(RowLayout().items(0, 100, 24), Range{});
}

TEST(RowsLayout, FramesAreShiftedRoundedAndTallEnoughForTheCaption) {
  RowsLayout grid;
  grid.rows = RowLayout::make({1.5, 1.5, 1.5, 1.5}, 1000, 262);
  EXPECT_EQ(grid.attr(0), QRect(20, 8, 324, 216 + 24));
  EXPECT_EQ(grid.attr(1), QRect(358, 8, 324, 240));
  grid.caption = 42;
  EXPECT_EQ(grid.attr(3), QRect(20, 268, 393, 262 + 42));
  EXPECT_EQ(grid.attr(4), std::nullopt);
  EXPECT_EQ(grid.attr(-1), std::nullopt);
  // The height is the row layout's own: raising caption to 42 made the tiles taller but left 574
  // as it was.
  EXPECT_EQ(grid.contentSize(1040), QSizeF(1040, 574));

  RowsLayout halves;
  // Shifted by 20, x is 20.5 and becomes 21. The height rounds from 2.5 to 3, and the caption's 24
  // comes on top.
  halves.rows.frames = {QRectF(0.5, 1.5, 10.5, 2.5)};
  halves.rows.rows = {{0, 1}};
  EXPECT_EQ(halves.attr(0), QRect(21, 2, 11, 3 + 24)) << "halves round away from zero";
}

TEST(RowsLayout, ItemAtAPoint) {
  RowsLayout grid;
  grid.rows = RowLayout::make({1.5, 1.5, 1.5, 1.5}, 1000, 262);
  // With the side inset of 20, tile 0 covers x 20..344 and tile 1 starts at 358, so 350 hits
  // neither.
  EXPECT_EQ(grid.itemAt({25, 10}), 0);
  EXPECT_EQ(grid.itemAt({25, 240}), 0) << "the caption belongs to the tile";
  EXPECT_EQ(grid.itemAt({350, 100}), std::nullopt) << "between tiles";
  EXPECT_EQ(grid.itemAt({400, 100}), 1);
  EXPECT_EQ(grid.itemAt({30, 300}), 3);
  EXPECT_EQ(grid.itemAt({600, 300}), std::nullopt);
}
