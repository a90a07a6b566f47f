// The pane's one selection: where it lives, what a listing does with a pending choice, and
// which file-list rows a new choice redraws.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "views/Selection.h"

namespace {

// Real files in a scratch folder. QTemporaryDir deletes it when the struct goes, so a Folder has
// to outlive the use of its items' files.
struct Folder {
  QTemporaryDir dir;
  std::vector<Item> items(const QStringList& names) {
    std::vector<Item> out;
    for (const QString& n : names) {
      QFile f(path(n));
      f.open(QIODevice::WriteOnly);
      f.close();
      // The file is created first because the result of Item::init is dereferenced unchecked.
      // Asking for a name twice gives two items with one path, which is how c.jpg gets into both
      // lists below.
      out.push_back(*Item::init(path(n)));
    }
    return out;
  }
  QString path(const QString& name) const { return dir.path() + "/" + name; }
  // Creates nothing, so it can also name files that do not exist, such as gone.jpg.
  QSet<QString> paths(const QStringList& names) const {
    QSet<QString> out;
    for (const QString& n : names) out.insert(path(n));
    return out;
  }
};

}  // namespace

// One matching tile is enough to leave the file list out altogether: with c.jpg and n.txt wanted,
// only tile 2 is chosen although n.txt is listed. An answer with both parts empty means either
// that nothing was pending or that nothing matched yet.
TEST(Selection, APendingChoicePrefersTilesThenFilesElseWaits) {
  Folder f;
  const std::vector<Item> tiles = f.items({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  const std::vector<Item> files = f.items({"n.txt", "o.txt", "c.jpg"});
  struct Case {
    const char* what;
    QStringList wanted;
    std::vector<int> tiles;
    QStringList rows;
  } cases[] = {
      {"nothing pending", {}, {}, {}},
      {"tiles in display order", {"d.jpg", "b.jpg", "gone.jpg"}, {1, 3}, {}},
      {"a tile beats a listed file of the same path", {"c.jpg", "n.txt"}, {2}, {}},
      {"only the listed files that match", {"o.txt", "gone.txt"}, {}, {"o.txt"}},
      {"nothing matches: it waits", {"gone.jpg", "gone.txt"}, {}, {}},
  };
  for (const Case& c : cases) {
    // The wanted paths are a set without order, so the tile numbers take theirs from the tiles:
    // d.jpg and b.jpg give 1, 3.
    const Selection::Arrival a = Selection::arrive(f.paths(c.wanted), tiles, files);
    EXPECT_EQ(a.tiles, c.tiles) << c.what;
    EXPECT_EQ(a.rows, f.paths(c.rows)) << c.what;
  }
}

TEST(Selection, LivesInOnePlaceAndRenamesOnce) {
  Selection s;
  EXPECT_TRUE(s.inGallery()) << "a new pane chooses in the gallery";
  s.chooseRows({"/f/a.txt", "/f/b.txt"});
  EXPECT_FALSE(s.inGallery());
  s.clearRows();
  EXPECT_FALSE(s.inGallery()) << "a new place empties the list's choice but does not move it";
  s.chooseRows({"/f/a.txt"});
  EXPECT_EQ(s.toGallery(), QSet<QString>({"/f/a.txt"})) << "the rows let go are answered, to redraw them";
  EXPECT_TRUE(s.inGallery());
  EXPECT_TRUE(s.rows().isEmpty());
  // The first call already let the rows go, so a second one has none left to redraw.
  EXPECT_TRUE(s.toGallery().isEmpty());

  EXPECT_FALSE(s.takeRename());
  s.renameAfterLoad("/f/new folder");
  // Taking the path also clears it, so a later load cannot start the same rename again.
  EXPECT_EQ(s.takeRename(), QString("/f/new folder"));
  EXPECT_FALSE(s.renameAfterLoad()) << "a rename runs once";
}

TEST(Selection, ARowsLookChangesOnlyWhereTheChoicesDiffer) {
  struct Case {
    QSet<QString> before, after, changed;
  } cases[] = {
      {{}, {"a"}, {"a"}},
      {{"a"}, {"b"}, {"a", "b"}},
      {{"a", "b", "c"}, {"b"}, {"a", "c"}},
      {{"a", "b"}, {"b", "a"}, {}},
      {{}, {}, {}},
  };
  // The answer is what lies in one set but not in both: from a, b, c to b, the rows a and c change
  // while b keeps its look.
  for (const Case& c : cases) EXPECT_EQ(Selection::changed(c.before, c.after), c.changed);
}

namespace {

// Tiles in rows of three: 0-2, 3-5, 6-8, 9-11.
std::optional<int> rowsOfThree(int i, bool down) {
  // Up and down are asked of this function, in place of a real layout. From 10, down gives 13,
  // past the last of the 12 tiles, so there is no row below. The 12 has to agree with the count
  // given to chosen() and move().
  const int next = down ? i + 3 : i - 3;
  if (next < 0 || next >= 12) return std::nullopt;
  return next;
}

// The order matters: resetTiles empties the choice and sets the count by which setTiles drops
// numbers out of range. The lead is set by hand, so a case can put it on a tile that is not
// chosen.
Selection chosen(const std::vector<int>& tiles, int lead, size_t count = 12) {
  Selection s;
  s.resetTiles(count);
  s.setTiles(tiles);
  s.setLead(lead);
  return s;
}

}  // namespace

// The lead counts only while it is itself chosen. After a band of 3 to 7 with the lead at 0, right
// and down leave from 7, to 8 and 10, and left and up leave from 3, to 2 and 0. With nothing
// chosen the old lead of 5 is ignored as well.
TEST(Selection, ArrowsHomeAndEndMoveFromTheLeadOrTheChoicesEnds) {
  using M = Selection::Move;
  struct Case {
    const char* what;
    std::vector<int> tiles;
    int lead;
    M key;
    bool shift;
    // nullopt says the choice stays as it is, which differs from an empty list of tiles.
    std::optional<std::vector<int>> want;
    bool showFirst;
    int lead2;
  } cases[] = {
      {"nothing chosen: down starts at the first", {}, 5, M::down, false, {{0}}, true, 0},
      {"nothing chosen: up starts at the last", {}, 5, M::up, false, {{11}}, true, 11},
      {"nothing chosen: End the last", {}, 0, M::end, false, {{11}}, true, 11},
      {"right runs on into the next row", {2}, 2, M::right, false, {{3}}, false, 3},
      {"down to the row below", {4}, 4, M::down, false, {{7}}, false, 7},
      {"after a band, right leaves from its last tile", {3, 4, 5, 6, 7}, 0, M::right, false, {{8}}, false, 8},
      {"after a band, left leaves from its first tile", {3, 4, 5, 6, 7}, 0, M::left, false, {{2}}, false, 2},
      {"after a band, down from its last tile", {3, 4, 5, 6, 7}, 0, M::down, false, {{10}}, false, 10},
      {"after a band, up from its first tile", {3, 4, 5, 6, 7}, 0, M::up, false, {{0}}, false, 0},
      {"Shift extends from the lead", {4}, 4, M::right, true, {{4, 5}}, false, 5},
      {"Shift Home reaches back to the first", {4}, 4, M::home, true, {{0, 1, 2, 3, 4}}, false, 0},
      {"no tile before the first: one tile stays", {0}, 0, M::left, false, std::nullopt, false, 0},
      {"no row below: several collapse to the lead", {9, 10}, 10, M::down, false, {{10}}, true, 10},
      {"no row below with Shift: nothing changes", {9, 10}, 10, M::down, true, std::nullopt, false, 10},
  };
  for (const Case& c : cases) {
    Selection s = chosen(c.tiles, c.lead);
    const Selection::Step step = s.move(c.key, c.shift, 12, rowsOfThree);
    EXPECT_EQ(step.tiles, c.want) << c.what;
    // showFirst is compared only when the step brings a new choice.
    if (step.tiles) {
      EXPECT_EQ(step.showFirst, c.showFirst) << c.what;
    }
    // No setTiles runs in this test, so the lead seen here was moved by move() itself.
    EXPECT_EQ(s.lead(), c.lead2) << c.what;
  }
}

// The anchor stays at 4 while the lead goes 5, 6 and then, up a row, 3, so the range turns from
// 4..6 into 3..4. The plain left goes from lead 3 to 2 and makes that the anchor of the next
// range.
TEST(Selection, ShiftRangesKeepTheirAnchorUntilAPlainMove) {
  Selection s = chosen({4}, 4);
  auto go = [&](Selection::Move key, bool shift) {
    const Selection::Step step = s.move(key, shift, 12, rowsOfThree);
    // The step only carries the new tiles. They have to be set before the next key, which starts
    // from the choice it finds.
    if (step.tiles) s.setTiles(*step.tiles);
    return s.tiles();
  };
  EXPECT_EQ(go(Selection::Move::right, true), (std::vector<int>{4, 5}));
  EXPECT_EQ(go(Selection::Move::right, true), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(go(Selection::Move::up, true), (std::vector<int>{3, 4})) << "back over the anchor";
  EXPECT_EQ(go(Selection::Move::left, false), (std::vector<int>{2}));
  EXPECT_EQ(go(Selection::Move::right, true), (std::vector<int>{2, 3})) << "the plain move set a new anchor";
}

// A press on a tile already chosen must not change the choice at once, or dragging several chosen
// tiles would drag just one. It answers no tiles but sets alone, for the release to act on.
TEST(Selection, PressesToggleExtendOrWaitForTheRelease) {
  struct Case {
    const char* what;
    std::vector<int> tiles;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> before;  // earlier presses, applied
    int at;
    Qt::KeyboardModifiers mods;
    std::optional<std::vector<int>> want;
    bool alone;
    // False only where the press has just taken its own tile out of the choice.
    bool drags;
  } cases[] = {
      {"a plain press on another tile chooses it alone", {1, 2}, {}, 5, Qt::NoModifier, {{5}}, false, true},
      {"a plain press on a chosen tile waits for the release", {1, 2}, {}, 2, Qt::NoModifier, std::nullopt, true, true},
      {"Ctrl adds a tile", {1}, {}, 3, Qt::ControlModifier, {{1, 3}}, false, true},
      {"Ctrl takes a tile out, which then drags nothing", {1, 3}, {}, 3, Qt::ControlModifier, {{1}}, false, false},
      {"Shift without an anchor extends from the first chosen",
       {4, 6},
       {},
       8,
       Qt::ShiftModifier,
       {{4, 5, 6, 7, 8}},
       false,
       true},
      {"Shift with nothing chosen takes the tile", {}, {}, 3, Qt::ShiftModifier, {{3}}, false, true},
      {"Shift extends from the tile pressed last",
       {},
       {{6, Qt::NoModifier}},
       2,
       Qt::ShiftModifier,
       {{2, 3, 4, 5, 6}},
       false,
       true},
      {"a tile taken out by Ctrl is no anchor",
       {},
       {{6, Qt::NoModifier}, {3, Qt::ControlModifier}, {3, Qt::ControlModifier}},
       9,
       Qt::ShiftModifier,
       {{6, 7, 8, 9}},
       false,
       true},
  };
  for (const Case& c : cases) {
    // The lead is 0 in each case and is no anchor for a press: Shift at 8 with 4 and 6 chosen
    // gives 4..8, not 0..8.
    Selection s = chosen(c.tiles, 0);
    // Earlier presses are applied as they come, since each depends on the choice before it. In the
    // last case 6 is chosen, 3 is added and taken out again, so Shift at 9 reaches from 6 and not
    // from 3.
    for (const auto& [i, mods] : c.before)
      if (auto p = s.press(i, mods & Qt::ControlModifier, mods & Qt::ShiftModifier); p.tiles) s.setTiles(*p.tiles);
    const Selection::Press p = s.press(c.at, c.mods & Qt::ControlModifier, c.mods & Qt::ShiftModifier);
    EXPECT_EQ(p.tiles, c.want) << c.what;
    EXPECT_EQ(p.alone, c.alone) << c.what;
    EXPECT_EQ(p.drags, c.drags) << c.what;
  }
}

TEST(Selection, TilesStayWithinTheItems) {
  Selection s;
  s.resetTiles(5);
  // The numbers come back sorted and without repeats. With five items 9 and -1 are out of range,
  // which leaves 1 and 4.
  s.setTiles({4, 1, 1, 9, -1});
  EXPECT_EQ(s.tiles(), (std::vector<int>{1, 4}));
  EXPECT_EQ(s.tileCount(), 2);
  // Three items leave 0 to 2 valid, so 4 drops out and 1 stays.
  s.resizeTiles(3);
  EXPECT_EQ(s.tiles(), (std::vector<int>{1})) << "fewer items keep the chosen ones that remain";
  EXPECT_EQ(s.tileCount(), 1);
  // Tile 1 would still be in range, but resetTiles stands for other items, where the old number
  // means nothing.
  s.resetTiles(3);
  EXPECT_EQ(s.tileCount(), 0) << "new items start with nothing chosen";
}
