// The pane's one selection: where it lives, what a listing does with a pending choice, and
// which file-list rows a new choice redraws.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "views/Selection.h"

namespace {

struct Folder {
  QTemporaryDir dir;
  std::vector<Item> items(const QStringList& names) {
    std::vector<Item> out;
    for (const QString& n : names) {
      QFile f(path(n));
      f.open(QIODevice::WriteOnly);
      f.close();
      out.push_back(*Item::init(path(n)));
    }
    return out;
  }
  QString path(const QString& name) const { return dir.path() + "/" + name; }
  QSet<QString> paths(const QStringList& names) const {
    QSet<QString> out;
    for (const QString& n : names) out.insert(path(n));
    return out;
  }
};

}  // namespace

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
  EXPECT_TRUE(s.toGallery().isEmpty());

  EXPECT_FALSE(s.takeRename());
  s.renameAfterLoad("/f/new folder");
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
  for (const Case& c : cases) EXPECT_EQ(Selection::changed(c.before, c.after), c.changed);
}
