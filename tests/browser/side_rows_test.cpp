// The sidebar's rows, highlight, gaps between favourites and reordering by a drop.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "browser/SideRows.h"
#include "platform/Fs.h"

namespace {

// Reduces the rows to their ids, so that one comparison covers both which rows there are and their
// order.
QStringList ids(const std::vector<ListRow>& rows) {
  QStringList out;
  for (const ListRow& r : rows) out << r.id;
  return out;
}

// Like the resolver a live sidebar needs, this follows links; canonicalFilePath is empty for a
// missing path, which is then used unchanged.
QString realOf(const QString& p) {
  const QString c = QFileInfo(p).canonicalFilePath();
  return c.isEmpty() ? p : c;
}

// Two tags and a Bin below home are fixed here; volumes are left for the test that needs them to
// add.
SideRows::Facts facts(const QString& home, const QStringList& favourites) {
  SideRows::Facts f;
  f.home = home;
  f.favourites = favourites;
  f.tags = {"Red", "Work"};
  f.bin = home + "/.local/share/Trash/files";
  return f;
}

}  // namespace

TEST(SideRows, RowsInOrder) {
  SideRows::Facts f = facts("/home/ann", {"/home/ann/Pictures", "/srv/jobs"});
  f.volumes = {{"/media/ann/CARD", "CARD"}};
  const auto rows = SideRows::rows(f);
  // Home comes first among the locations and volumes follow it. The Bin stands between the
  // locations and the tags, without a heading of its own.
  EXPECT_EQ(ids(rows), (QStringList{"recents", "hFavourites", "fav:/home/ann/Pictures", "fav:/srv/jobs", "hLocations",
                                    "loc:/home/ann", "loc:/media/ann/CARD", "bin", "hTags", "tag:Red", "tag:Work"}));
  EXPECT_EQ(rows[2].title, "Pictures");
  EXPECT_EQ(rows[5].title, "ann");
  EXPECT_EQ(rows[6].title, "CARD");
  EXPECT_EQ(rows[1].style, ListRow::Style::header);
  EXPECT_EQ(rows[1].height, 42);
  EXPECT_EQ(rows[0].height, 30);
  // Recents and tags stand for no single folder, so their rows carry no URL, unlike the Bin's.
  EXPECT_FALSE(rows[0].url);
  EXPECT_EQ(rows[7].url, QUrl::fromLocalFile(f.bin));
  EXPECT_TRUE(rows[9].dot);
  EXPECT_FALSE(rows[9].url);
  // In a demo the home row reads Home in place of the folder's own name, here ann.
  f.demo = true;
  EXPECT_EQ(SideRows::rows(f)[5].title, "Home");
}

TEST(SideRows, FavouriteSymbols) {
  const QString h = "/home/ann";
  // Known folders directly in home have a symbol of their own, and Downloads keeps its symbol even
  // when coloured. For an ordinary folder the colour switches the outline to the filled one.
  const std::vector<std::tuple<QString, bool, QString>> cases{
      {h + "/Desktop", false, "menubar.dock.rectangle"},
      {h + "/Downloads", true, "arrow.down.circle"},
      {h + "/Documents", false, "doc.text"},
      {h + "/Pictures", false, "photo"},
      {h + "/Movies", false, "film"},
      {h + "/Applications", false, "square.grid.2x2"},
      {"/srv/jobs", false, "folder"},
      {"/srv/jobs", true, "folder.fill"},
  };
  for (const auto& [path, coloured, symbol] : cases)
    EXPECT_EQ(SideRows::favouriteSymbol(path, h, coloured), symbol) << path.toStdString();
}

TEST(SideRows, HighlightFollowsTheDeepestRowHoldingThePlace) {
  QTemporaryDir dir;
  const QString home = dir.path() + "/home";
  for (const char* p : {"/home/Pictures/2026/Shoot", "/home/Work/Client", "/elsewhere/real/inner", "/vol/CARD/DCIM"})
    QDir().mkpath(dir.path() + p);
  const QString link = home + "/Linked";
  ::symlink(Fs::encodeName(dir.path() + "/elsewhere/real").constData(), Fs::encodeName(link).constData());
  // Work and Work/Client are both favourites, so a place in the inner one lies below two rows and
  // shows which of them wins. The link leads to a folder outside home.
  SideRows::Facts f = facts(home, {home + "/Pictures", home + "/Work", home + "/Work/Client", link});
  f.volumes = {{dir.path() + "/vol/CARD", "CARD"}};
  const auto rows = SideRows::rows(f);
  auto chosenFor = [&](const QString& path) {
    return SideRows::chosen(rows, Place::folder(QUrl::fromLocalFile(path)), home, realOf);
  };
  struct Case {
    QString place;
    std::optional<QString> id;
  };
  // Work/Client lights its own row, not Work's, because the deeper row wins. For
  // elsewhere/real/inner the link's row is resolved to elsewhere/real, which holds the place.
  const std::vector<Case> cases{
      {home + "/Pictures/2026/Shoot", "fav:" + home + "/Pictures"},
      {home, "loc:" + home},
      {home + "/Other", std::nullopt},  // home is highlighted only for itself
      {home + "/Work/Client", "fav:" + home + "/Work/Client"},
      {home + "/Work", "fav:" + home + "/Work"},
      {dir.path() + "/vol/CARD/DCIM", "loc:" + dir.path() + "/vol/CARD"},
      {dir.path() + "/elsewhere/real/inner", "fav:" + link},  // by where the link leads
      {link + "/inner", std::nullopt},                        // not by the link's own path
      {"/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chosenFor(c.place), c.id) << c.place.toStdString();
  // Tags and Recents have no path to compare; they are matched to their row by what they are.
  EXPECT_EQ(SideRows::chosen(rows, Place::tag("Red"), home, realOf), "tag:Red");
  EXPECT_EQ(SideRows::chosen(rows, Place::recents(), home, realOf), "recents");

  // highlight changes the rows it is given, so it works on a copy.
  auto lit = rows;
  SideRows::highlight(lit, "fav:" + home + "/Work");
  int grey = 0;
  for (const ListRow& r : lit) grey += r.style == ListRow::Style::grey;
  // Exactly one grey row: the parent home and the nested Work/Client must stay unlit.
  EXPECT_EQ(grey, 1);
  // Recents, the heading and Pictures come before it, so Work is row 3.
  EXPECT_EQ(lit[3].style, ListRow::Style::grey);
}

TEST(SideRows, GapsOnlyAmongFavourites) {
  // Recents 0, head 1, favourites 2 to 4.
  const auto rows = SideRows::rows(facts("/h", {"/a", "/b", "/c"}));
  // Gap g lies above row g, and the last value is the gap below the final row. Three favourites in
  // rows 2 to 4 therefore allow gaps 2 to 5, where 5 is just below the last favourite.
  for (int g = 0; g <= int(rows.size()); ++g) EXPECT_EQ(SideRows::allowsBetween(rows, g), g >= 2 && g <= 5) << g;
  const auto none = SideRows::rows(facts("/h", {}));
  for (int g = 0; g <= int(none.size()); ++g) EXPECT_FALSE(SideRows::allowsBetween(none, g));
  // Without favourites there is no gap to drop into, so the drop gives no list at all rather than
  // one holding /x.
  EXPECT_FALSE(SideRows::dropped({}, none, 2, {"/x"}));
}

TEST(SideRows, DroppingIntoAGapReordersAndAdds) {
  const QStringList abc{"/a", "/b", "/c"};
  const auto rows = SideRows::rows(facts("/h", abc));
  struct Case {
    const char* what;
    int gap;
    QStringList dragged;
    QStringList expected;
  };
  // Gaps count rows, so with Recents and the heading above, gap 4 is position 2 in the list.
  // Dragging /a there leaves /b, /c once it is taken out, and it goes back in before /c. Using
  // position 2 after the removal would put it behind /c instead.
  const std::vector<Case> cases{
      {"first into the gap before the third", 4, {"/a"}, {"/b", "/a", "/c"}},
      {"last to the top", 2, {"/c"}, {"/c", "/a", "/b"}},
      {"onto its own place", 3, {"/b"}, {"/a", "/b", "/c"}},
      {"a new folder below the last", 5, {"/n"}, {"/a", "/b", "/c", "/n"}},
      {"two new ones keep their order", 3, {"/n", "/m"}, {"/a", "/n", "/m", "/b", "/c"}},
      {"a mix of old and new", 2, {"/c", "/n"}, {"/c", "/n", "/a", "/b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SideRows::dropped(abc, rows, c.gap, c.dragged), c.expected) << c.what;
  // The row's id is passed, prefix included, while the list holds plain paths.
  EXPECT_EQ(SideRows::without(abc, "fav:/b"), (QStringList{"/a", "/c"}));
}
