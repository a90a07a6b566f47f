// The folder column's rows, its reading of expanded folders and the layout of its parts.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "browser/RailRows.h"
#include "browser/RailView.h"
#include "views/ListView.h"
#include "files/Listing.h"
#include "platform/Fs.h"

namespace {

// Checks the pieces that build the folder column by handing them plain values and comparing what
// comes back, with no live pane and no event loop. A typical row test makes real folders in a
// scratch Tree, turns them into Items, fills a State with the open folders, the children already
// read and the counts, and compares the resulting rows by position. Further tests drive the
// reading of expanded folders with a recording reader, and the width and height rules with bare
// numbers. The scratch folders last only as long as their Tree.
struct Tree {
  QTemporaryDir dir;
  QString root;
  explicit Tree(const QStringList& folders) {
    root = dir.path();
    // Missing parents are made too, so "p/a/a1/a11" alone gives four folders.
    for (const QString& f : folders) QDir().mkpath(root + "/" + f);
  }
  QString at(const QString& rel) const { return root + "/" + rel; }
  // The optional is dereferenced unchecked, so rel must name something that exists under the root.
  // The same holds for each name given to items.
  Item item(const QString& rel) const { return *Item::init(at(rel)); }
  std::vector<Item> items(const QStringList& rels) const {
    std::vector<Item> out;
    for (const QString& r : rels) out.push_back(item(r));
    return out;
  }
};

// Row ids are full paths, so taking out the scratch root leaves "/p/a", while "up" stays whole.
// QString::remove changes its string in place, hence the copy.
QStringList ids(const std::vector<ListRow>& rows, const QString& strip) {
  QStringList out;
  for (const ListRow& r : rows) out << QString(r.id).remove(strip);
  return out;
}

}  // namespace

TEST(RailRows, TreeOfTheShownFolderAmongItsSiblings) {
  Tree t({"p/a/a1/a11", "p/a/a2", "p/b", "p/c"});
  RailRows::State s;
  s.open = {t.at("p/a"), t.at("p/a/a1")};
  // An empty list and a missing entry mean different things: p/a/a2 is known to have no children,
  // p/a/a1/a11 has not been read. The marks checked below depend on keeping the two apart.
  s.kidsOf = {
      {t.at("p/a"), t.items({"p/a/a1", "p/a/a2"})}, {t.at("p/a/a1"), t.items({"p/a/a1/a11"})}, {t.at("p/a/a2"), {}}};
  // A failed read is stored as -1, which has to become an empty optional in the row and not a
  // number on screen.
  s.counts = {{t.at("p/b"), 4}, {t.at("p/c"), -1}};
  const auto rows = RailRows::tree(t.at("p/b"), t.items({"p/a", "p/b", "p/c"}), std::nullopt, s, "Disk");
  EXPECT_EQ(ids(rows, t.root), (QStringList{"up", "/p/a", "/p/a/a1", "/p/a/a1/a11", "/p/a/a2", "/p/b", "/p/c"}));
  EXPECT_EQ(rows[0].title, "p");
  EXPECT_EQ(rows[0].mark, ListRow::Mark::up);
  EXPECT_EQ(rows[0].url, QUrl::fromLocalFile(t.at("p")));
  EXPECT_EQ(rows[1].mark, ListRow::Mark::open);
  // Each level below the siblings adds 18, so a1 at depth 1 gets 18 and a11 at depth 2 gets 36.
  EXPECT_EQ(rows[2].indent, 18);
  EXPECT_EQ(rows[3].indent, 36);
  EXPECT_EQ(rows[3].mark, ListRow::Mark::closed);  // not read yet
  EXPECT_EQ(rows[4].mark, ListRow::Mark::none);    // known to have no subfolders
  // The accent goes to the folder passed as shown, p/b, and not to p/a, which is merely open.
  EXPECT_EQ(rows[5].style, ListRow::Style::accent);
  EXPECT_EQ(rows[1].style, ListRow::Style::plain);
  EXPECT_EQ(rows[4].style, ListRow::Style::plain);
  EXPECT_EQ(rows[5].count, 4);
  EXPECT_FALSE(rows[6].count) << "a folder that cannot be read shows no count";
  EXPECT_EQ(rows[1].height, 27);
  EXPECT_TRUE(rows[1].hasMark);
}

// The root is its own base, so its rows are the folders inside it. Without a parent there is no
// "up" row, and the shown folder is not among the rows, so none is accented.
TEST(RailRows, RootHasNoHeadAndHighlightsNothing) {
  RailRows::State s;
  const Item tmp = *Item::init(QStringLiteral("/tmp"));
  const auto rows = RailRows::tree("/", {tmp}, std::nullopt, s, "Disk");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "/tmp");
  EXPECT_EQ(rows[0].style, ListRow::Style::plain);
  EXPECT_EQ(RailRows::base("/"), "/");
  EXPECT_EQ(RailRows::base("/tmp"), "/");
  EXPECT_EQ(RailRows::headRow("/", "Macintosh HD").title, "Macintosh HD");
}

TEST(RailRows, TheBinIsARootOfItsOwn) {
  Tree t({"Trash/files/old/deep", "Trash/files/other", "Trash/info"});
  RailRows::State s;
  const QString bin = t.at("Trash/files");
  EXPECT_EQ(RailRows::base(bin, bin), bin) << "the Bin shows its own folders, never the Trash's";
  EXPECT_EQ(RailRows::base(t.at("Trash/files/old"), bin), bin);
  const auto binned = t.items({"Trash/files/old", "Trash/files/other"});
  // The Bin's own item is passed in, yet no row is added for it: at its own root a shown folder
  // missing from the siblings is expected.
  EXPECT_EQ(ids(RailRows::tree(bin, binned, t.item("Trash/files"), s, "Disk", bin), t.root),
            (QStringList{"/Trash/files/old", "/Trash/files/other"}));
  const auto inside = RailRows::tree(t.at("Trash/files/old"), binned, std::nullopt, s, "Disk", bin);
  ASSERT_FALSE(inside.empty());
  EXPECT_EQ(inside[0].id, "up");
  // The head row leads to a folder named "files" on disk, so the title must come from the Bin rule
  // and not from the path.
  EXPECT_EQ(inside[0].title, "Bin");
}

TEST(RailRows, AFolderNotAmongTheSiblingsComesFirst) {
  Tree t({"p/.hidden", "p/b"});
  RailRows::State s;
  // The siblings lack .hidden, so its item comes in separately. Without that extra row the shown
  // folder would have nothing to highlight.
  const auto rows = RailRows::tree(t.at("p/.hidden"), t.items({"p/b"}), t.item("p/.hidden"), s, "Disk");
  EXPECT_EQ(ids(rows, t.root), (QStringList{"up", "/p/.hidden", "/p/b"}));
  EXPECT_EQ(rows[1].style, ListRow::Style::accent);
}

TEST(RailRows, AnAliasToAListedFolderIsOnlyAPointer) {
  Tree t({"p/real/inside", "p/other"});
  ::symlink(Fs::encodeName(t.at("p/real")).constData(), Fs::encodeName(t.at("p/zlink")).constData());
  RailRows::State s;
  const QString real = t.at("p/real");
  s.open = {real};
  s.kidsOf = {{real, t.items({"p/real/inside"})}};
  // A real listing is used here because the alias has to be recognised from the link on disk: the
  // row keeps the link's path as its id, but its url is the target.
  const auto siblings = Listing::subfolders(QUrl::fromLocalFile(t.at("p")));
  const auto rows = RailRows::tree(real, siblings, std::nullopt, s, "Disk");
  EXPECT_EQ(ids(rows, t.root), (QStringList{"up", "/p/other", "/p/real", "/p/real/inside", "/p/zlink"}));
  const ListRow& alias = rows.back();
  EXPECT_TRUE(alias.alias);
  // The target is open and its children are known, but the alias does not inherit that. Otherwise
  // "inside" would be listed twice.
  EXPECT_EQ(alias.mark, ListRow::Mark::none);
  EXPECT_EQ(alias.style, ListRow::Style::plain);  // never highlighted, though it leads here
  EXPECT_EQ(alias.url, QUrl::fromLocalFile(real));
}

// The chain has eight folders, d0 to d7. All but the last are open with their child known, so only
// the depth limit can keep d7 out of the rows.
TEST(RailRows, NothingOpensBelowTheDeepestLevel) {
  QStringList chain;
  QString path = "p";
  for (int i = 0; i <= 7; ++i) {
    path += QString("/d%1").arg(i);
    chain << path;
  }
  Tree t({chain.last()});
  RailRows::State s;
  for (int i = 0; i < 7; ++i) {
    s.open.insert(t.at(chain[i]));
    s.kidsOf.insert(t.at(chain[i]), t.items({chain[i + 1]}));
  }
  const auto rows = RailRows::tree(t.at(chain[0]), t.items({chain[0]}), std::nullopt, s, "Disk");
  ASSERT_EQ(rows.size(), 1u + 7u);  // head, depths 0 to 6
  // The last row is d6 at depth 6, so its indent is 6 * 18 = 108. It still carries the open mark
  // although its child d7 gets no row.
  EXPECT_EQ(rows.back().indent, 6 * 18);
  EXPECT_EQ(rows.back().mark, ListRow::Mark::open);
}

TEST(RailRows, FoundFolders) {
  Tree t({"x", "y"});
  RailRows::State s;
  // With nothing found even the header is left out, so callers get no rows at all.
  EXPECT_TRUE(RailRows::found({}, true, s).empty());
  const auto rows = RailRows::found(t.items({"x", "y"}), true, s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].title, "Folders found");
  EXPECT_EQ(rows[0].style, ListRow::Style::header);
  EXPECT_FALSE(rows[1].hasMark);
  EXPECT_EQ(rows[1].mark, ListRow::Mark::none);
  EXPECT_EQ(RailRows::found(t.items({"x"}), false, s)[0].title, "Folders");
}

// The reader is passed in as a function, which lets the test record the order of reads while still
// listing real folders.
TEST(RailRows, GrowReadsExpandedFoldersDepthFirstUpToSixty) {
  QStringList many;
  for (int i = 0; i < 70; ++i) many << QString("p/s%1").arg(i, 2, 10, QChar('0'));
  Tree t(many + QStringList{"p/s00/k/kk", "shown"});
  QSet<QString> open;
  for (const QString& m : many) open.insert(t.at(m));
  open.insert(t.at("p/s00/k"));
  QStringList order;
  const auto kids = RailRows::grow(t.items(many), open, t.at("shown"), [&](const QUrl& u) {
    order << u.toLocalFile().remove(t.root);
    return Listing::subfolders(u);
  });
  // An open child is read before the next sibling, so s00/k takes one of the sixty places. With
  // s00 and s00/k read first, s01 to s58 fill the rest and s59 onwards is left unread.
  EXPECT_EQ(order.mid(0, 3), (QStringList{"/p/s00", "/p/s00/k", "/p/s01"}));
  EXPECT_EQ(kids.size(), 61);  // sixty expanded folders and the shown one
  EXPECT_TRUE(kids.contains(t.at("shown")));
  EXPECT_FALSE(kids.contains(t.at("p/s69")));
}

TEST(RailRows, WidthFitsTheRowsWithinItsLimits) {
  struct Case {
    const char* what;
    double needed, room, width;
  };
  // The width is the need plus 2, rounded up, held between 180 and 460, then capped at the room
  // less 420. So 300.2 gives 302.2 and then 303, while a need of 300 in a room of 700 is cut to
  // 280. The cap comes last, which is how a room of 500 gives 80.
  const std::vector<Case> cases{
      {"short rows take the least width", 40, 1300, 180},
      {"rows need their width and two points, rounded up", 300.2, 1300, 303},
      {"long rows stop at the widest", 900, 1300, 460},
      {"the gallery and info panel keep 420", 300, 700, 280},
      {"a narrow pane goes below the least width", 40, 500, 80},
  };
  for (const Case& c : cases) EXPECT_EQ(RailRows::width(c.needed, c.room), c.width) << c.what;
}

TEST(RailRows, WidthsMeasuredBeforeTheCountsCameAreTheListsOwn) {
  // Titles are measured where the rows are made, before their icons and counts are put in;
  // with them the rows need what the list itself would measure.
  const QString longName = QStringLiteral("A folder name far longer than thirty characters");
  const std::vector<ListRow> made{
      ListRow{.id = "up", .title = "Parent", .style = ListRow::Style::bold, .hasMark = true, .keepRight = 34},
      ListRow{.id = "head", .title = "Folders found", .style = ListRow::Style::header},
      ListRow{.id = "/a", .title = "a", .style = ListRow::Style::accent, .hasMark = true, .url = QUrl("file:///a")},
      ListRow{.id = "/b", .title = longName, .indent = 36, .hasMark = true, .url = QUrl("file:///b")},
      ListRow{.id = "/c",
              .title = "Mid-sized name",
              .indent = 18,
              .hasMark = true,
              .alias = true,
              .url = QUrl("file:///c")},
  };
  struct Case {
    const char* what;
    std::vector<std::optional<int>> counts;  // per row
  };
  const std::vector<Case> cases{
      {"no counts yet", {}},
      {"small counts: the long title is widest", {std::nullopt, std::nullopt, 3, 12, 7}},
      {"a huge count on the short accent row", {std::nullopt, std::nullopt, 123456789, 1, 2}},
      {"a count on the header is not measured", {std::nullopt, 99999999, std::nullopt, std::nullopt, std::nullopt}},
  };
  ListView list;
  // Measured once from the bare rows and reused for every case, so the cases show that later icons
  // and counts need no new measuring of titles.
  const std::vector<double> needs = RailRows::titleNeeds(made, 30, list.inset, list.textSize);
  const ListGeometry::Measure m(list.textSize);
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the counts of one case out of the next.
    std::vector<ListRow> rows = made;
    RailRows::putIcons(rows, {});
    for (size_t i = 0; i < c.counts.size(); ++i) rows[i].count = c.counts[i];
    list.setRows(rows);
    // The list measures the finished rows itself, so it must be given them before this comparison.
    EXPECT_NEAR(RailRows::needed(rows, needs, m), list.neededWidth(30), 1e-9) << c.what;
  }
}

TEST(RailView, SharesTheRoomBetweenFoldersAndFiles) {
  struct Case {
    const char* what;
    bool head;
    double f, g;
    double folders, files;
    bool filesShown;
  };
  // The room is 600 less the top of the folders: 548 with a head row, 588 without. When both parts
  // want more than their share, folders get 65 percent, 548 * 0.65 = 356.2, and files the other
  // 191.8. A part that needs less gives up the difference: files needing 50 leave 498 for folders.
  const std::vector<Case> cases{
      {"both need more than there is", true, 500, 300, 356.2, 191.8, true},
      {"everything fits: files take the rest", true, 200, 100, 200, 348, true},
      {"no files: folders take it all", true, 500, 0, 548, 0, false},
      {"no head row", false, 100, 50, 100, 488, true},
      {"few folders, many files", true, 100, 900, 100, 448, true},
      {"few files", true, 900, 50, 498, 50, true},
  };
  for (const Case& c : cases) {
    const auto fr = RailView::frames(250, 600, c.head, c.f, c.g);
    EXPECT_NEAR(fr.folders.height(), c.folders, 1e-9) << c.what;
    EXPECT_NEAR(fr.files.height(), c.files, 1e-9) << c.what;
    EXPECT_EQ(fr.filesShown, c.filesShown) << c.what;
    EXPECT_EQ(fr.folders.top(), c.head ? 52 : 12) << c.what;
    EXPECT_NEAR(fr.files.bottom(), 600, 1e-9) << c.what;
  }
  // The button's right edge is at 208 + 30 = 238, which is 12 short of the column's width of 250.
  EXPECT_EQ(RailView::frames(250, 600, true, 0, 0).hide, QRectF(208, 17, 30, 30));
}
