// Dropping onto the list: the spot under the pointer, the feedback, and what the owner is told.
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/Theme.h"
#include "views/ListView.h"

using Style = ListRow::Style;

namespace {

// Rows at 0-30 (a), 30-60 (head), 60-90 (b), 90-120 (c).
std::vector<ListRow> rows() {
  return {ListRow{.id = "a", .height = 30}, ListRow{.id = "head", .style = Style::header, .height = 30},
          ListRow{.id = "b", .height = 30}, ListRow{.id = "c", .height = 30}};
}

// Only the y varies between the tests; x stays at 50, well inside a row of the 200 wide list.
DragInfo at(double y) {
  DragInfo info;
  info.position = QPointF(50, y);
  return info;
}

using Spot = std::pair<std::optional<int>, std::optional<int>>;

}  // namespace

// A Spot holds the row index first and the gap second, and at most one of them is set. Gap g lies
// above row g, so gap 4 is below the last of the four rows.
TEST(ListDrops, FindsTheSpotUnderThePointer) {
  ListView list;
  list.resize(200, 200);
  list.setRows(rows());
  struct Case {
    const char* what;
    std::function<bool(int)> between;
    double y;
    Spot spot;
  };
  const auto never = [](int) { return false; };
  const auto always = [](int) { return true; };
  const auto onlyBelowLast = [](int g) { return g == 4; };
  // A row's outer quarters offer gaps. With rows 30 high a quarter is 7.5: y = 67 is 7 into b and
  // gives gap 2, while y = 113 is 23 into c, past 22.5, and gives gap 4. Where the gap is refused,
  // the spot falls back to the row, except on a header, which takes no drops itself.
  const std::vector<Case> cases{
      {"middle of a row", always, 15, {0, std::nullopt}},
      {"top quarter, gaps allowed", always, 67, {std::nullopt, 2}},
      {"bottom quarter, gaps allowed", always, 113, {std::nullopt, 4}},
      {"top quarter, no gaps", never, 62, {2, std::nullopt}},
      {"bottom quarter, no gaps", never, 118, {3, std::nullopt}},
      {"header middle", always, 45, {}},
      {"header top quarter", always, 31, {std::nullopt, 1}},
      {"header without gaps", never, 31, {}},
      {"below the rows with the gap allowed", onlyBelowLast, 180, {std::nullopt, 4}},
      {"below the rows without it", never, 180, {}},
      {"above the rows", always, -5, {}},
  };
  for (const Case& c : cases) {
    list.allowsBetween = c.between;
    EXPECT_EQ(list.spot({50, c.y}), c.spot) << c.what;
  }
  // Without rows there is no spot, even though the owner would allow gap 0.
  ListView empty;
  empty.allowsBetween = always;
  EXPECT_EQ(empty.spot({50, 10}), Spot{});
}

TEST(ListDrops, FeedbackFollowsTheOwnersAnswer) {
  ListView list;
  list.resize(200, 200);
  list.setRows(rows());
  list.allowsBetween = [](int g) { return g == 4; };
  std::vector<std::pair<std::optional<QString>, std::optional<int>>> asked;
  // Each question is logged, so the test can check both what was asked and how the answer became
  // feedback.
  list.canDrop = [&](const DragInfo&, std::optional<ListRow> row, std::optional<int> gap) -> unsigned {
    asked.emplace_back(row ? std::optional<QString>(row->id) : std::nullopt, gap);
    return row && row->id == "c" ? DragInfo::move : gap ? DragInfo::copy : DragInfo::none;
  };
  EXPECT_EQ(list.over(at(100)), unsigned(DragInfo::move));
  EXPECT_EQ(list.dropRow(), 3);
  // Row b is under the pointer, but the answer none must also clear the highlight left on c.
  EXPECT_EQ(list.over(at(70)), unsigned(DragInfo::none));
  EXPECT_FALSE(list.dropRow());
  EXPECT_EQ(list.over(at(150)), unsigned(DragInfo::copy));
  EXPECT_EQ(list.dropGap(), 4);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].first, "b");
  EXPECT_EQ(asked[2].second, 4);

  // The bar below the last row is drawn in the accent colour.
  const QImage img = list.grab().toImage();
  EXPECT_EQ(img.pixelColor(100, 119).rgb(), Theme::accent().rgb());

  // This has to come after the grab, since it removes the bar that was just checked.
  list.left();
  EXPECT_FALSE(list.dropRow() || list.dropGap());

  int drops = 0;
  list.drop = [&](const DragInfo&, std::optional<ListRow> row, std::optional<int>) {
    ++drops;
    return row && row->id == "c";
  };
  list.over(at(100));
  EXPECT_TRUE(list.dropped(at(100)));
  EXPECT_FALSE(list.dropRow());
  EXPECT_FALSE(list.dropped(at(70)));
  EXPECT_EQ(drops, 2);  // the owner is asked without canDrop in between
  // Three calls of over() above and the one before the first drop make four; dropped() added none.
  EXPECT_EQ(asked.size(), 4u);
}
