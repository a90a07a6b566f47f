// The texts and decisions of the pane's file commands.
#include "browser/Road.h"

#include "files/Item.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QUrl file(const QString& path) { return QUrl::fromLocalFile(path); }
// Numbered from 1, so the last line shown tells how far the text got.
QStringList lines(int n) {
  QStringList out;
  for (int i = 1; i <= n; ++i) out << QStringLiteral("f%1.jpg: It is no longer there.").arg(i);
  return out;
}
// Used as the link resolver where the paths are made up and need not exist on disk.
QString same(const QString& p) { return p; }
// canonicalPath is empty for a folder that does not exist; the path is then kept as given.
QString canonical(const QString& p) {
  const QString c = QDir(p).canonicalPath();
  return c.isEmpty() ? p : c;
}
}  // namespace

TEST(RoadProblems, SheetCountsAndCutsAtEightLines) {
  struct Case {
    int n;
    const char* title;
    int shownLines;
    const char* last;
  };
  // Up to eight problems get a line each. With 11, eight are shown and a ninth line counts the
  // other three, so 9 and 11 problems both give nine lines.
  const Case cases[] = {
      {1, "One thing could not be done.", 1, "f1.jpg: It is no longer there."},
      {2, "2 things could not be done.", 2, "f2.jpg: It is no longer there."},
      {8, "8 things could not be done.", 8, "f8.jpg: It is no longer there."},
      {9, "9 things could not be done.", 9, "and 1 more"},
      {11, "11 things could not be done.", 9, "and 3 more"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Road::problemTitle(c.n), QString::fromUtf8(c.title));
    const QStringList text = Road::problemText(lines(c.n)).split(QLatin1Char('\n'));
    EXPECT_EQ(text.size(), c.shownLines) << c.n;
    EXPECT_EQ(text.back(), QString::fromUtf8(c.last)) << c.n;
    // Index 7 is the eighth problem, the last before the count, so this proves that the cut falls
    // at the end and loses no line before it.
    if (c.n > 8) {
      EXPECT_EQ(text[7], lines(8)[7]);
    }
  }
}

TEST(RoadTexts, NamesMadeAndLanded) {
  EXPECT_EQ(Road::name(QList<QUrl>{file("/a/b c.jpg")}), "b c.jpg");
  // The slash at the end of a folder's URL must not leave the name empty.
  EXPECT_EQ(Road::name(QList<QUrl>{file("/a/folder/")}), "folder");
  EXPECT_EQ(Road::name(QList<QUrl>{file("/a/1"), file("/a/2")}), "2 items");
  EXPECT_EQ(Road::name(QList<QUrl>{}), "0 items");

  EXPECT_EQ(Road::madeText({file("/a/Archive.zip")}), "Made Archive.zip");
  EXPECT_EQ(Road::madeText({file("/a/1.png"), file("/a/2.png")}), "Made 2 files");

  // A move of two items of which one came through names that one, not "2 items".
  EXPECT_EQ(Road::putText(false, {file("/to/x.jpg")}, file("/to")), "Moved x.jpg to to");
  EXPECT_EQ(Road::putText(true, {file("/p/Dest/a"), file("/p/Dest/b")}, file("/p/Dest")), "Copied 2 items to Dest");
}

TEST(RoadChoose, SelectsOnlyWhatLiesInTheShownFolder) {
  const QString shown = QStringLiteral("/work/shown");
  // a.jpg elsewhere is not selected, even if the shown folder has an a.jpg of its own.
  EXPECT_EQ(Road::chosen({file("/elsewhere/a.jpg"), file("/work/shown/b.jpg")}, shown, same),
            (QSet<QString>{"/work/shown/b.jpg"}));
  // With nothing to select the answer is nullopt, not an empty set.
  EXPECT_EQ(Road::chosen({file("/elsewhere/a.jpg")}, shown, same), std::nullopt);
  EXPECT_EQ(Road::chosen({}, shown, same), std::nullopt);
  // The root already ends in a slash, so the path must come out as /x, not //x.
  EXPECT_EQ(Road::chosen({file("/x")}, QStringLiteral("/"), same), (QSet<QString>{"/x"}));

  // The parent is compared after resolving links: a URL through a link to the shown folder counts.
  QTemporaryDir dir;
  const QString real = QDir(dir.path()).canonicalPath() + "/real";
  QDir().mkpath(real);
  QFile::link(real, dir.path() + "/link");
  // new.jpg is never created: resolving its folder is enough. The result carries the real folder's
  // path, not the link's.
  EXPECT_EQ(Road::chosen({file(dir.path() + "/link/new.jpg")}, real, canonical), (QSet<QString>{real + "/new.jpg"}));
}

TEST(RoadFavourites, FollowMovedFoldersOnly) {
  const std::vector<Moved> moves{{file("/a/b"), file("/c/b")}};
  // /a/bc begins with the same letters as /a/b but is another folder, so it stays, while /a/b/x
  // goes along with its parent.
  EXPECT_EQ(Road::followed({"/a/b", "/a/b/x", "/a/bc", "/z"}, moves), (QStringList{"/c/b", "/c/b/x", "/a/bc", "/z"}));
  // /a is the parent of what moved and stays where it is. When no favourite changes, the answer is
  // nullopt, not the same list again.
  EXPECT_EQ(Road::followed({"/a/bc", "/a"}, moves), std::nullopt);
  // Two moves in a row: the second sees the first's result.
  EXPECT_EQ(Road::followed({"/a/b/x"}, {{file("/a/b"), file("/c/b")}, {file("/c/b/x"), file("/c/b/y")}}),
            (QStringList{"/c/b/y"}));

  EXPECT_EQ(Road::below("/a/b/deep/er", moves[0]), "/c/b/deep/er");
  EXPECT_EQ(Road::below("/a/bz", moves[0]), std::nullopt);
}

TEST(RoadBin, NextTileAfterTheLastSelected) {
  struct Case {
    std::vector<int> selected;
    int count;
    std::optional<int> next;
  };
  // Indexes count from 0 and the highest one decides, whatever the order: {3, 0} of 4 already
  // includes the last tile, so nothing follows, though tile 1 is free.
  const Case cases[] = {
      {{1, 3}, 6, 4},          // tiles 2 and 4 of 6: the fifth follows
      {{5}, 6, std::nullopt},  // the last tile: nothing follows
      {{}, 6, std::nullopt},  {{3, 0}, 4, std::nullopt}, {{0}, 4, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Road::nextAfter(c.selected, c.count), c.next);
}

TEST(RoadTags, TypedNamesAreTrimmedAndControlCharactersRefused) {
  struct Case {
    const char* typed;
    std::optional<QString> name;
    bool refused;
  };
  // Trimming comes before the check, so the line break after Clients is dropped, while one inside
  // a name is refused. A blank name gives neither a name nor a refusal.
  const Case cases[] = {
      {"  Clients \n", QStringLiteral("Clients"), false},
      {"Two words", QStringLiteral("Two words"), false},
      {"   ", std::nullopt, false},
      {"", std::nullopt, false},
      {"a\nb", std::nullopt, true},
      {"a\tb", std::nullopt, true},
      {"a\x7f", std::nullopt, true},
      {"a\u2028b", std::nullopt, true},
  };
  for (const Case& c : cases) {
    // Fresh for each row, or the refusal of an earlier name would count against the next.
    QString refusal;
    EXPECT_EQ(Road::tagName(QString::fromUtf8(c.typed), &refusal), c.name) << c.typed;
    EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.typed;
  }
}
