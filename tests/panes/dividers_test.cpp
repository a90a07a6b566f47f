// Dividers, crossings, chains, limits, moving and evening.
#include "app/Panes.h"

#include <gtest/gtest.h>

#include "Trees.h"

using Node = Panes::Node;
using Trees::all;
using Trees::P;
using Trees::S;

namespace {

const QRectF board(0, 0, 1000, 600);

// Top pane over two panes side by side.
Panes tee() { return Panes(S(false, {P(1), S(true, {P(2), P(3)}, {0.5, 0.5})}, {0.5, 0.5})); }
// Two columns, each split top and bottom.
Panes grid() {
  return Panes(S(true, {S(false, {P(1), P(2)}, {0.5, 0.5}), S(false, {P(3), P(4)}, {0.5, 0.5})}, {0.5, 0.5}));
}

}  // namespace

TEST(PanesDividers, ListsStripsInWalkOrder) {
  EXPECT_TRUE(Panes(1).dividers(board).empty());
  EXPECT_TRUE(Panes(1).crossings(board).empty());

  const auto two = Panes(S(true, {P(1), P(2)}, {0.5, 0.5})).dividers(board);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0], (Panes::Divider{{}, 0, true, QRectF(497, 0, 7, 600), board}));
  EXPECT_TRUE(Panes(S(true, {P(1), P(2)}, {0.5, 0.5})).crossings(board).empty());

  const auto t = tee().dividers(board);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].rect, QRectF(0, 297, 1000, 7));
  EXPECT_FALSE(t[0].across);
  EXPECT_EQ(t[1].rect, QRectF(497, 304, 7, 296));
  EXPECT_EQ(t[1].path, Panes::Path{1});
  EXPECT_EQ(t[1].room, QRectF(0, 304, 1000, 296));
}

TEST(PanesDividers, CrossingsAtJunctions) {
  const auto t = tee().crossings(board);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].rect, QRectF(497, 297, 7, 7));
  EXPECT_EQ(t[0].down.rect, QRectF(0, 297, 1000, 7));

  // Four-way: two horizontal dividers meet the one vertical one at the same square; the
  // left column's divider comes first and becomes `down`.
  const auto g = grid().crossings(board);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].rect, QRectF(497, 297, 7, 7));
  EXPECT_EQ(g[0].down.path, Panes::Path{0});
  EXPECT_TRUE(g[0].across.across);
}

TEST(PanesDividers, ChainsOnOneLineOnly) {
  struct Case {
    const char* name;
    Panes tree;
    size_t chained;
  };
  const std::vector<Case> cases = {
      {"grid rows at one height", grid(), 2},
      // 0.5 against 0.51 of 593 puts the second strip 5 points lower: off the line.
      {"off the line",
       Panes(S(true, {S(false, {P(1), P(2)}, {0.5, 0.5}), S(false, {P(3), P(4)}, {0.51, 0.49})}, {0.5, 0.5})), 1},
      // A middle column without a row gap parts the two outer ones by more than 8 points.
      {"apart along the line",
       Panes(S(true, {S(false, {P(1), P(2)}, {0.5, 0.5}), P(5), S(false, {P(3), P(4)}, {0.5, 0.5})},
               {1. / 3, 1. / 3, 1. / 3})),
       1},
  };
  for (const auto& c : cases) {
    const auto all = c.tree.dividers(board);
    const auto first = std::find_if(all.begin(), all.end(), [](const auto& d) { return !d.across; });
    ASSERT_NE(first, all.end()) << c.name;
    const auto chain = Panes::line(*first, all);
    EXPECT_EQ(chain.size(), c.chained) << c.name;
    EXPECT_EQ(chain.front(), *first) << c.name;
  }
}

TEST(PanesDividers, Limits) {
  Panes two(S(true, {P(1), P(2)}, {0.5, 0.5}));
  const auto d = two.dividers(board)[0];
  EXPECT_EQ(two.limits(d, all(300, 100)), (Panes::Range{300, 693}));
  EXPECT_EQ(two.limits(d, all(600, 100)), (Panes::Range{496.5, 496.5}));
  // A divider of another tree, or one whose split is gone, gives nothing.
  EXPECT_EQ(Panes(1).limits(d, all(300, 100)), (Panes::Range{0, 0}));
  Panes::Divider stale = d;
  stale.index = 1;
  EXPECT_EQ(two.limits(stale, all(300, 100)), (Panes::Range{0, 0}));
}

TEST(PanesDividers, MovingClampsToLimits) {
  Panes two(S(true, {P(1), P(2)}, {0.5, 0.5}));
  const auto d = two.dividers(board)[0];
  two.moveLine(d, 100, board, all(300, 100));
  EXPECT_NEAR(two.root.sizes[0], 300. / 993, 1e-12);
  EXPECT_NEAR(two.root.sizes[1], 693. / 993, 1e-12);
  two.moveLine(d, 600, board, all(300, 100));
  EXPECT_EQ(two.dividers(board)[0].rect.left(), 600);

  Panes one(S(true, {P(1), P(2)}, {0.5, 0.5}));
  one.move(d, 900, all(300, 100));
  EXPECT_EQ(one.dividers(board)[0].rect.left(), 693);
}

TEST(PanesDividers, MovingAChainMovesEveryMember) {
  Panes g = grid();
  const auto rows = g.dividers(board);
  const auto row = *std::find_if(rows.begin(), rows.end(), [](const auto& d) { return !d.across; });
  g.moveLine(row, 200, board, all(100, 100));
  for (const auto& d : g.dividers(board))
    if (!d.across) {
      EXPECT_EQ(d.rect.top(), 200);
    }
}

TEST(PanesDividers, ChainWhoseRangesDoNotOverlapGoesToTheCommonLowerLimit) {
  // Left column: panes at least 100 high; right column: its top pane at least 400 high.
  Panes g = grid();
  auto f = [](qint64 id) { return QSizeF(100, id == 3 ? 400 : 100); };
  const auto rows = g.dividers(board);
  const auto row = *std::find_if(rows.begin(), rows.end(), [](const auto& d) { return !d.across; });
  g.moveLine(row, 120, board, f);
  std::vector<double> tops;
  for (const auto& d : g.dividers(board))
    if (!d.across) tops.push_back(d.rect.top());
  EXPECT_EQ(tops, (std::vector<double>{400, 400}));

  // The right column's own range is 400...493; asking below it leaves both at 400, and a
  // left column that cannot reach the common range ends at its own nearest limit.
  Panes h = grid();
  auto tight = [](qint64 id) { return QSizeF(100, id == 3 ? 400 : (id == 2 ? 250 : 100)); };
  h.moveLine(row, 120, board, tight);
  tops.clear();
  for (const auto& d : h.dividers(board))
    if (!d.across) tops.push_back(d.rect.top());
  EXPECT_EQ(tops, (std::vector<double>{343, 400}));
}

TEST(PanesDividers, EvenEvensEveryWholeSplitOnTheChain) {
  Panes three(S(true, {P(1), P(2), P(3)}, {0.6, 0.3, 0.1}));
  three.even(three.dividers(board)[1], board);
  EXPECT_EQ(three.root.sizes, (std::vector<double>{1. / 3, 1. / 3, 1. / 3}));

  Panes g(S(true, {S(false, {P(1), P(2)}, {0.3, 0.7}), S(false, {P(3), P(4)}, {0.3, 0.7})}, {0.2, 0.8}));
  const auto rows = g.dividers(board);
  g.even(*std::find_if(rows.begin(), rows.end(), [](const auto& d) { return !d.across; }), board);
  EXPECT_EQ(Panes::get(g.root, {0})->sizes, (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(Panes::get(g.root, {1})->sizes, (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(g.root.sizes, (std::vector<double>{0.2, 0.8})) << "the columns are not on the chain";
}
