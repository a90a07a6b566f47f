// Layout rules of the path bar, the counted strips, the top bar and the tool strip, measured
// with a fake font so the numbers are exact.
#include <gtest/gtest.h>

#include "kit/BarLayout.h"

using namespace BarLayout;

namespace {

// 10 points a character in every face; digits 6.
Measure fake() {
  Measure m;
  m.width = [](const QString& t, Face f) { return t.size() * (f == Face::digits ? 6.0 : 10.0); };
  m.middle = [](const QString& t, double width, Face) {
    const int fit = int(width / 10);
    if (t.size() <= fit) return t;
    const int keep = std::max(fit - 1, 0);
    return t.left((keep + 1) / 2) + QStringLiteral("…") + t.right(keep / 2);
  };
  return m;
}

QStringList titlesOf(const Crumbs& c) {
  QStringList out;
  for (const auto& s : c.shown) out << s.title;
  return out;
}

}  // namespace

TEST(PathBar, NothingForAnEmptyPathOrANarrowBar) {
  EXPECT_TRUE(crumbs({}, {500, 32}, fake()).shown.empty());
  EXPECT_TRUE(crumbs({"Work"}, {40, 32}, fake()).shown.empty());
  EXPECT_EQ(crumbs({"Work"}, {41, 32}, fake()).shown.size(), 1u);
}

TEST(PathBar, FoldsFromJustBeforeTheLastTwoOutwards) {
  // Five 5-letter parts: 58 points each; the widths needed are 378 unfolded, 342 with C
  // folded, 262 with B and C, 182 with A, B and C.
  const QStringList five{"AAAAA", "BBBBB", "CCCCC", "DDDDD", "EEEEE"};
  struct Case {
    double width;
    QStringList shown;
    int lo, hi;
  } cases[] = {
      {378, {"AAAAA", "BBBBB", "CCCCC", "DDDDD", "EEEEE"}, 0, 0},
      {377, {"AAAAA", "BBBBB", "…", "DDDDD", "EEEEE"}, 2, 3},
      {341, {"AAAAA", "…", "DDDDD", "EEEEE"}, 1, 3},
      {261, {"…", "DDDDD", "EEEEE"}, 0, 3},
      {182, {"…", "DDDDD", "EEEEE"}, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto out = crumbs(five, {c.width, 32}, fake());
    EXPECT_EQ(titlesOf(out), c.shown);
    EXPECT_EQ(out.lo, c.lo);
    EXPECT_EQ(out.hi, c.hi);
  }
  // The "…" crumb stands where part lo would, 22 wide, and the next part follows 44 later.
  const auto out = crumbs(five, {377, 32}, fake());
  EXPECT_EQ(out.shown[2].rect, QRectF(160, 0, 22, 32));
  EXPECT_FALSE(out.shown[2].i.has_value());
  EXPECT_EQ(out.shown[3].rect, QRectF(204, 0, 58, 32));
  EXPECT_EQ(out.shown[3].i, 3);
  EXPECT_EQ(out.shown[4].rect, QRectF(284, 0, 58, 32));
}

TEST(PathBar, ThreePartsFoldTheFirst) {
  const auto out = crumbs({"Work", "Clients", "Autumn"}, {220, 32}, fake());
  EXPECT_EQ(titlesOf(out), (QStringList{"…", "Clients", "Autumn"}));
  EXPECT_EQ(out.lo, 0);
  EXPECT_EQ(out.hi, 1);
}

TEST(PathBar, OneOrTwoPartsShortenToOneAllowanceNeverBelowForty) {
  // Two 10-letter parts (108 each) in 100 points: allowance (100 - 44) / 2 = 28, raised to 40,
  // so each title is cut to fit 32 points: three characters.
  auto out = crumbs({"aaaaaaaaaa", "bbbbbbbbbb"}, {100, 32}, fake());
  ASSERT_EQ(out.shown.size(), 2u);
  EXPECT_FALSE(out.folded());
  EXPECT_EQ(out.shown[0].title, "a…a");
  EXPECT_EQ(out.shown[0].rect, QRectF(0, 0, 38, 32));
  EXPECT_EQ(out.shown[1].title, "b…b");
  EXPECT_EQ(out.shown[1].rect, QRectF(60, 0, 38, 32));

  // In 200 points the allowance is 78: titles cut to 70 points, a short title stays whole.
  out = crumbs({"aaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbb"}, {200, 32}, fake());
  EXPECT_EQ(out.shown[0].title, "aaa…aaa");
  EXPECT_EQ(out.shown[1].title, "bbb…bbb");
  out = crumbs({"ab", "bbbbbbbbbbbbbbbbbbbb"}, {200, 32}, fake());
  EXPECT_EQ(out.shown[0].title, "ab");
  EXPECT_EQ(out.shown[0].rect.width(), 28);
}

TEST(PathBar, EverythingFoldedStillTooWideShortensTheLastTwo) {
  const auto out = crumbs({"A", "Bbbbbbbbbbbbbbbbbbbbbbbbb", "Cccccccccccccccccccccccccc"}, {150, 32}, fake());
  ASSERT_EQ(out.shown.size(), 3u);
  EXPECT_EQ(out.shown[0].title, "…");
  // allowance (150 - 44 - 22) / 2 = 42, cut to 34 points: three letters.
  EXPECT_EQ(out.shown[1].title.size(), 3);
  EXPECT_EQ(out.shown[2].title.size(), 3);
}

TEST(SegmentStrip, MeasuresEachSegmentWithItsCount) {
  auto out = segs({}, fake());
  EXPECT_TRUE(out.xs.empty());
  EXPECT_EQ(out.size, QSizeF(4, 32));

  // "All" 30 + 33 + "1200" 24 = 87; "Pictures" 80 + 33 + "7" 6 = 119.
  out = segs({{"All", 1200}, {"Pictures", 7}}, fake());
  ASSERT_EQ(out.xs.size(), 2u);
  EXPECT_EQ(out.xs[0], QRectF(2, 2, 87, 28));
  EXPECT_EQ(out.xs[1], QRectF(89, 2, 119, 28));
  EXPECT_EQ(out.size, QSizeF(210, 32));
  EXPECT_EQ(countText(1234567), "1234567");
}

TEST(TypeTabs, FitsTheRowAndSendsTheRestToMore) {
  // Each tab "JPG"/"PNG"/"PSD"/"TIF" with a one-digit count: 30 + 30 + 6 = 66 points.
  const std::vector<Counted> four{{"JPG", 1}, {"PNG", 2}, {"PSD", 3}, {"TIF", 4}};
  auto titles = [](const std::vector<Counted>& v) {
    QStringList out;
    for (const auto& t : v) out << t.title;
    return out;
  };
  struct Case {
    const char* name;
    double room;
    std::optional<QString> on;
    QStringList shown, rest;
  } cases[] = {
      // total 4 + 264 = 268: fits exactly, no More.
      {"all fit", 268, {}, {"JPG", "PNG", "PSD", "TIF"}, {}},
      // 267: only 191 for the row, two tabs (4 + 132 = 136, a third would need 202).
      {"one too many", 267, {}, {"JPG", "PNG"}, {"PSD", "TIF"}},
      // The selected tab goes last in the row; the row gives up tabs to make room.
      {"selected kept", 267, QString("TIF"), {"JPG", "TIF"}, {"PNG", "PSD"}},
      {"selected already shown", 267, QString("JPG"), {"JPG", "PNG"}, {"PSD", "TIF"}},
      // Room 150: 74 for the row, which holds one tab; the selected one replaces it.
      {"selected alone", 150, QString("PSD"), {"PSD"}, {"JPG", "PNG", "TIF"}},
      // Room 100: 24 for the row, nothing fits but the selected tab is shown alone.
      {"selected wider than the row", 100, QString("PNG"), {"PNG"}, {"JPG", "PSD", "TIF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = tabs(four, c.on, c.room, fake());
    EXPECT_FALSE(out.hidden);
    EXPECT_EQ(titles(out.shown), c.shown);
    EXPECT_EQ(titles(out.rest), c.rest);
    const size_t rects = out.shown.size() + (out.rest.empty() ? 0 : 1);
    ASSERT_EQ(out.xs.size(), rects);
    double x = 2;
    for (size_t i = 0; i < out.shown.size(); ++i) {
      EXPECT_EQ(out.xs[i], QRectF(x, 2, 66, 28));
      x += 66;
    }
    if (!out.rest.empty()) {
      EXPECT_EQ(out.xs.back(), QRectF(x, 2, 72, 28));
      x += 72;
    }
    EXPECT_EQ(out.size, QSizeF(x + 2, 32));
  }
}

TEST(TypeTabs, HiddenWithoutTabsOrRoom) {
  EXPECT_TRUE(tabs({}, {}, 500, fake()).hidden);
  const auto narrow = tabs({{"JPG", 1}}, {}, 84, fake());
  EXPECT_TRUE(narrow.hidden);
  EXPECT_EQ(narrow.size, QSizeF(0, 0));
  EXPECT_FALSE(tabs({{"JPG", 1}}, {}, 85, fake()).hidden);
}

TEST(TopBar, PlacesControlsByWidth) {
  struct Case {
    const char* name;
    BarIn in;
    QRectF search, crumbs, update, swap;
  } cases[] = {
      {"narrow",
       {699, 52, 0, 32, false, false},
       {699 - 90 - 6 - 32 - 10 - 150, 10, 150, 32},
       {94, 10, 411 - 94 - 16, 32},
       {699 - 90 - 38, 10, 32, 32},
       {}},
      {"wide",
       {700, 52, 0, 32, false, false},
       {700 - 138 - 232, 10, 232, 32},
       {94, 10, 330 - 94 - 16, 32},
       {572, 10, 32, 32},
       {}},
      // "Update" asks 80 + 6: the search field and path move left by 54.
      {"update waiting",
       {700, 52, 0, 80, true, false},
       {700 - 90 - 6 - 86 - 10 - 232, 10, 232, 32},
       {94, 10, 276 - 94 - 16, 32},
       {518, 10, 86, 32},
       {}},
      {"swap shown",
       {1000, 52, 0, 32, false, true},
       {834 - 10 - 232, 10, 232, 32},
       {94, 10, 592 - 94 - 16, 32},
       {872, 10, 32, 32},
       {834, 10, 32, 32}},
      {"too narrow keeps 40 for the path",
       {300, 52, 72, 32, false, false},
       {300 - 138 - 150, 10, 150, 32},
       {166, 10, 40, 32},
       {172, 10, 32, 32},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = bar(c.in);
    EXPECT_EQ(out.search, c.search);
    EXPECT_EQ(out.crumbs, c.crumbs);
    EXPECT_EQ(out.update, c.update);
    EXPECT_EQ(out.swap, c.swap);
    // The menu button ends the bar; the info-panel button sits left of it.
    EXPECT_EQ(out.menu, QRectF(c.in.width - 52, 10, 32, 32));
    EXPECT_EQ(out.info, QRectF(c.in.width - 90, 10, 32, 32));
    EXPECT_EQ(out.back, QRectF(c.in.lead + 12, 10, 32, 32));
    EXPECT_EQ(out.forward, QRectF(c.in.lead + 48, 10, 32, 32));
  }
}

TEST(TopBar, LeadMovesOnlyTheLeftSide) {
  const auto a = bar({1000, 52, 0, 32, false, false});
  const auto b = bar({1000, 52, 72, 32, false, false});
  EXPECT_EQ(b.back.x() - a.back.x(), 72);
  EXPECT_EQ(b.forward.x() - a.forward.x(), 72);
  EXPECT_EQ(b.crumbs.x() - a.crumbs.x(), 72);
  EXPECT_EQ(b.crumbs.right(), a.crumbs.right());
  EXPECT_EQ(b.search, a.search);
  EXPECT_EQ(b.update, a.update);
  EXPECT_EQ(b.info, a.info);
  EXPECT_EQ(b.menu, a.menu);
}

TEST(ToolStrip, LeadFollowsTheSideButtons) {
  EXPECT_EQ(toolsLead(false, false), 20);
  EXPECT_EQ(toolsLead(true, false), 56);
  EXPECT_EQ(toolsLead(false, true), 56);
  EXPECT_EQ(toolsLead(true, true), 92);
  ToolsIn in{1200, true, true, 200, 150, 32, false};
  auto out = tools(in);
  EXPECT_EQ(out.side, QRectF(14, 12, 32, 32));
  EXPECT_EQ(out.rail, QRectF(50, 12, 32, 32));
  EXPECT_EQ(out.seg, QPointF(92, 12));
  in.sideShown = false;
  out = tools(in);
  EXPECT_FALSE(out.side);
  EXPECT_EQ(out.rail, QRectF(14, 12, 32, 32));
  EXPECT_EQ(out.seg, QPointF(56, 12));
}

TEST(ToolStrip, PlanByWidth) {
  // seg 200 and lead 20: used 232; the worded sort button 150 needs 366.
  auto planAt = [](double width, bool tabs) { return plan(ToolsIn{width, false, false, 200, 150, 32, tabs}); };
  struct Case {
    double width;
    bool tabs;
    Plan plan;
    double height;
  } cases[] = {
      {232 + 366 + 250, true, {false, true, true, false}, 56},   // spare 250: one row
      {232 + 366 + 249, true, {true, true, true, false}, 96},    // spare 249: tabs below
      {232 + 366 + 249, false, {false, true, true, false}, 56},  // no tabs, one row
      {232 + 366, false, {false, true, true, false}, 56},        // spare 0: words stay
      {232 + 365, false, {false, false, true, false}, 56},       // spare < 0: no words
      {232 + 248, false, {false, false, true, false}, 56},       // rest 248: slider stays
      {232 + 247, false, {false, false, false, false}, 56},      // slider goes
      {232 + 32, false, {false, false, false, false}, 56},
      {232 + 31, false, {true, false, false, true}, 96},  // sort moves below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(planAt(c.width, c.tabs), c.plan);
    EXPECT_EQ(toolsHeight(ToolsIn{c.width, false, false, 200, 150, 32, c.tabs}), c.height);
  }
}

TEST(ToolStrip, PlacesSortSliderAndTabs) {
  // Wide, one row: slider ends at W - 52, large symbol at W - 20, sort at W - 216; the tabs
  // get the room between the segment strip and the sort button, 12 on each side.
  auto out = tools(ToolsIn{1400, false, false, 200, 150, 32, true});
  EXPECT_EQ(out.slider, QRectF(1400 - 172, 17, 120, 22));
  EXPECT_EQ(out.large, QRectF(1400 - 42, 17, 22, 22));
  EXPECT_EQ(out.small, QRectF(1400 - 196, 19, 16, 18));
  EXPECT_EQ(out.sort, QRectF(1400 - 216 - 150, 13, 150, 30));
  EXPECT_EQ(out.types, QPointF(232, 12));
  EXPECT_EQ(out.typesRoom, out.sort.x() - 232 - 12);

  // Two rows: tabs at (20, 54) spanning W - 40.
  out = tools(ToolsIn{800, false, false, 200, 150, 32, true});
  EXPECT_TRUE(out.plan.twoRows);
  EXPECT_EQ(out.types, QPointF(20, 54));
  EXPECT_EQ(out.typesRoom, 760);
  EXPECT_EQ(out.sort, QRectF(800 - 216 - 150, 13, 150, 30));

  // Too narrow even for the short button: it sits in the second row, the tabs beside it.
  out = tools(ToolsIn{260, false, false, 200, 150, 32, true});
  EXPECT_TRUE(out.plan.sortBelow);
  EXPECT_EQ(out.sort, QRectF(240 - 32, 55, 32, 30));
  EXPECT_EQ(out.typesRoom, 260 - 40 - 44);
}
