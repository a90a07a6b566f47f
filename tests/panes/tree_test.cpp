// The layout tree: dividing rectangles, least sizes, fitting, adding and removing panes.
#include "app/Panes.h"

#include <gtest/gtest.h>

#include "Trees.h"

#include <cmath>

using Node = Panes::Node;
using Trees::all;
using Trees::P;
using Trees::S;

namespace {

// Compares sizes within 1e-9, since fitting and renormalising leave rounding errors that an exact
// comparison would trip over. A failed ASSERT returns from this helper only, so the calling test
// carries on; the count check comes before the loop to keep both indexes in range.
void expectSizes(const Node& n, const std::vector<double>& want) {
  ASSERT_TRUE(n.isSplit);
  ASSERT_EQ(n.sizes.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(n.sizes[i], want[i], 1e-9) << "size " << i;
}

}  // namespace

TEST(PanesParts, DividesWithGapsAndGivesTheRestToTheLast) {
  struct Case {
    const char* name;
    bool across;
    std::vector<double> sizes;
    QRectF rect;
    std::vector<QRectF> want;
  };
  // In the last case two gaps need 14 of 10 points. The lengths stop at 0 instead of going
  // negative, but the positions still step by 7, so the third part starts at 14, beyond the
  // rectangle.
  const std::vector<Case> cases = {
      {"halves round half up", true, {0.5, 0.5}, {0, 0, 1000, 600}, {{0, 0, 497, 600}, {504, 0, 496, 600}}},
      {"thirds",
       true,
       {1. / 3, 1. / 3, 1. / 3},
       {0, 0, 1000, 600},
       {{0, 0, 329, 600}, {336, 0, 329, 600}, {672, 0, 328, 600}}},
      {"stacked, offset rect", false, {0.5, 0.5}, {10, 20, 300, 607}, {{10, 20, 300, 300}, {10, 327, 300, 300}}},
      {"one size takes all", true, {1}, {5, 5, 100, 50}, {{5, 5, 100, 50}}},
      {"no sizes", true, {}, {0, 0, 100, 100}, {}},
      {"shorter than its gaps",
       true,
       {0.5, 0.25, 0.25},
       {0, 0, 10, 10},
       {{0, 0, 0, 10}, {7, 0, 0, 10}, {14, 0, 0, 10}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Panes::parts(c.across, c.sizes, c.rect), c.want) << c.name;
  }
}

// A path is the list of kid indexes from the root down. The empty path is therefore a real answer,
// the root itself, and must stay distinct from `nullopt` for an id that is not in the tree.
TEST(PanesTree, IdsFramesAndPaths) {
  Panes one(4);
  EXPECT_EQ(one.frames({0, 0, 800, 500}), (std::map<qint64, QRectF>{{4, QRectF(0, 0, 800, 500)}}));
  EXPECT_EQ(one.count(), 1);
  EXPECT_EQ(one.path(4), Panes::Path{});
  EXPECT_EQ(one.path(5), std::nullopt);

  Panes t(S(true, {P(1), S(false, {P(2), P(3)}, {0.5, 0.5})}, {0.5, 0.5}));
  EXPECT_EQ(t.ids(), (std::vector<qint64>{1, 2, 3}));
  EXPECT_EQ(t.count(), 3);
  EXPECT_EQ(t.path(3), (Panes::Path{1, 1}));
  // A height of 607 leaves 600 after the gap, so the stacked panes get 300 each with no rounding.
  const auto f = t.frames({0, 0, 1000, 607});
  EXPECT_EQ(f.at(1), QRectF(0, 0, 497, 607));
  EXPECT_EQ(f.at(2), QRectF(504, 0, 496, 300));
  EXPECT_EQ(f.at(3), QRectF(504, 307, 496, 300));

  // ASSERT stops the test here, because the next line dereferences the pointer.
  ASSERT_NE(Panes::get(t.root, {1, 0}), nullptr);
  EXPECT_EQ(*Panes::get(t.root, {1, 0}), P(2));
  EXPECT_EQ(Panes::get(t.root, {0, 0}), nullptr) << "a pane has no kids";
  EXPECT_EQ(Panes::get(t.root, {2}), nullptr);
  EXPECT_EQ(Panes::get(t.root, {-1}), nullptr);
}

// Along a split's direction the kids' least lengths add up, with 7 per gap: 560 + 7 + 760 = 1327.
// Across it the largest one counts: max(300, 480) = 480. `minSize` applies both rules at each
// level, so the stacked tree is as wide as its widest row.
TEST(PanesTree, LeastAndMinSize) {
  auto f = [](qint64 id) { return id == 1 ? QSizeF(560, 300) : QSizeF(760, 480); };
  Panes side(S(true, {P(1), P(2)}, {0.5, 0.5}));
  EXPECT_EQ(Panes::least(side.root, true, f), 1327);
  EXPECT_EQ(Panes::least(side.root, false, f), 480);
  Panes mixed(S(false, {S(true, {P(1), P(2)}, {0.5, 0.5}), P(3)}, {0.5, 0.5}));
  EXPECT_EQ(mixed.minSize(f), QSizeF(1327, 480 + 7 + 480));
}

// The gap leaves 1000 points, shared 900 and 100. The second pane is 200 short of its least, the
// first one gives them up, and 700 and 300 become 0.7 and 0.3.
TEST(PanesFit, GivesShortKidsTheirLeast) {
  Panes t(S(true, {P(1), P(2)}, {0.9, 0.1}));
  t.fit({0, 0, 1007, 500}, all(300, 100));
  expectSizes(t.root, {0.7, 0.3});

  // A nested split is fitted inside the rectangle its parent gives it.
  Panes n(S(false, {P(1), S(true, {P(2), P(3)}, {0.95, 0.05})}, {0.5, 0.5}));
  // The outer halves are 500 high, well above 100, and stay. Only the inner row changes, from 950
  // and 50 to 700 and 300.
  n.fit({0, 0, 1007, 1007}, all(300, 100));
  expectSizes(*Panes::get(n.root, {1}), {0.7, 0.3});
  expectSizes(n.root, {0.5, 0.5});
}

TEST(PanesFit, KeepsSizesWhenTheMinimumsCannotBeMetButStillFitsKids) {
  // Needs 600 + 600 of a room of 1000: kept, yet the nested split inside is still fitted.
  Panes t(S(true, {P(1), S(false, {P(2), P(3)}, {0.95, 0.05})}, {0.4, 0.6}));
  // The nested split has 1000 points of height after its gap, shared 950 and 50. With a least of
  // 300 it can be met, giving 700 and 300, although the root cannot meet its widths.
  t.fit({0, 0, 1007, 1007}, [](qint64) { return QSizeF(600, 300); });
  expectSizes(t.root, {0.4, 0.6});
  expectSizes(*Panes::get(t.root, {1}), {0.7, 0.3});

  // No room at all: nothing moves.
  Panes z(S(true, {P(1), P(2)}, {0.9, 0.1}));
  // The gap uses up all 7 points, so there is no length left to turn into fractions.
  z.fit({0, 0, 7, 100}, all(10, 10));
  expectSizes(z.root, {0.9, 0.1});
}

// The least lengths come to 900 of the 1000 points, so they can be met. The first pane starts with
// 500 and the others with 0; giving them 300 each takes it to -100 before it is raised to 300.
// Three times 300 over a sum of 900 gives the thirds.
TEST(PanesFit, OvershootIsTakenBackAndSizesComeOutNormalised) {
  // Sizes that add up to only 0.5: the one giver overshoots below its own least, is made
  // whole in the next round, and the result is renormalised.
  Panes t(S(true, {P(1), P(2), P(3)}, {0.5, 0, 0}));
  t.fit({0, 0, 1014, 100}, all(300, 10));
  expectSizes(t.root, {1. / 3, 1. / 3, 1. / 3});
}

// The arguments are the new id, the pane to place it beside, and the direction. Each step builds
// on the tree left by the one before, so their order matters. Pane 3 goes directly after pane 1,
// not at the end, and nesting pane 4 leaves the outer thirds alone.
TEST(PanesTree, AddPlacesTheNewPaneRightOrBelow) {
  Panes t(1);
  t.add(2, 1, true);
  EXPECT_EQ(t.root, S(true, {P(1), P(2)}, {0.5, 0.5}));
  t.add(3, 1, true);  // same direction: joins the split, every kid evened
  EXPECT_EQ(t.root, S(true, {P(1), P(3), P(2)}, {1. / 3, 1. / 3, 1. / 3}));
  t.add(4, 3, false);  // other direction: nests in place of the pane
  EXPECT_EQ(t.root, S(true, {P(1), S(false, {P(3), P(4)}, {0.5, 0.5}), P(2)}, {1. / 3, 1. / 3, 1. / 3}));
  const Panes before = t;
  t.add(9, 42, true);
  EXPECT_EQ(t, before) << "beside a pane that is not there";
}

TEST(PanesTree, RemoveRenormalisesCollapsesAndFlattens) {
  struct Case {
    const char* name;
    Node tree;
    qint64 id;
    Node want;
  };
  // Removing pane 1 from {1, 0, 0} leaves a sum of 0, which cannot be divided by, so the rest is
  // evened. In the last case the split of 3 and 4 moves up into a parent of its own direction and
  // is dissolved there: its share of 0.4 is divided as 0.4 × 0.25 = 0.1 and 0.4 × 0.75 = 0.3.
  const std::vector<Case> cases = {
      {"only pane stays", P(1), 1, P(1)},
      {"absent id", S(true, {P(1), P(2)}, {0.5, 0.5}), 7, S(true, {P(1), P(2)}, {0.5, 0.5})},
      {"renormalised", S(true, {P(1), P(2), P(3)}, {0.5, 0.25, 0.25}), 1, S(true, {P(2), P(3)}, {0.5, 0.5})},
      {"zero sum evens", S(true, {P(1), P(2), P(3)}, {1, 0, 0}), 1, S(true, {P(2), P(3)}, {0.5, 0.5})},
      {"last kid takes the parent's place", S(false, {P(1), P(2)}, {0.3, 0.7}), 2, P(1)},
      {"merges into the grandparent",
       S(true, {P(1), S(false, {P(2), S(true, {P(3), P(4)}, {0.25, 0.75})}, {0.5, 0.5})}, {0.6, 0.4}), 2,
       S(true, {P(1), P(3), P(4)}, {0.6, 0.1, 0.3})},
  };
  // A lone pane is compared exactly. For a split, ids and sizes are compared apart because the
  // sizes are computed; as many sizes as ids also shows that no nested split is left.
  for (const auto& c : cases) {
    Panes t(c.tree);
    t.remove(c.id);
    ASSERT_EQ(t.root.isSplit, c.want.isSplit) << c.name;
    if (!c.want.isSplit) {
      EXPECT_EQ(t.root, c.want) << c.name;
      continue;
    }
    EXPECT_EQ(Panes::ids(t.root), Panes::ids(c.want)) << c.name;
    expectSizes(t.root, c.want.sizes);
  }
}

// Copying a tree copies its nodes too, so adding to `b` must not show in `a`. Sizes compare as
// plain doubles, which makes a tree with a NaN size unequal even to itself. A split with one kid
// differs from that kid alone; such a split can be built in memory, though `decode` refuses it.
TEST(PanesTree, ValuesAreIndependentAndNaNNeverEqual) {
  Panes a(S(true, {P(1), P(2)}, {0.5, 0.5}));
  Panes b = a;
  b.add(3, 2, false);
  EXPECT_EQ(a.count(), 2);
  EXPECT_NE(a, b);
  Panes n(S(true, {P(1), P(2)}, {NAN, 0.5}));
  EXPECT_NE(n, n);
  EXPECT_NE(P(1), S(true, {P(1)}, {1}));
}
