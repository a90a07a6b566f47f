// What the gallery shows for a listing: counts, tabs, order, title, labels and empty texts.
#include <gtest/gtest.h>

#include "browser/Contents.h"
#include "common/Print.h"

namespace {

// Feeds hand-built listings to Contents::make and checks what comes out: items, segment counts,
// the order used, title, labels and empty text. Most tests start from mixed(), change a few fields
// of the In and make a Contents from it. item() gives files fixed ages so that the order by time
// is known, and names() reduces a result to file names in the order shown. Several tests go on
// changing one In step by step, so later checks depend on the fields set or reset above them.
Item item(const QString& path, Kind kind, int minutesOld = 0) {
  Item i(path);
  i.name = path.section('/', -1);
  i.kind = kind;
  // Ages count back from a fixed noon in UTC, so a larger number is an older file: 20 gives 11:40.
  // The clock and time zone of the machine play no part.
  i.modified = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(-60 * minutesOld);
  return i;
}

QStringList names(const ItemList& items) {
  QStringList out;
  for (const Item& i : *items) out << i.name;
  return out;
}

// A folder /f with 5 pictures, 2 videos and 3 other files, newest first by number.
Contents::In mixed() {
  Contents::In in;
  in.folder = "/f";
  std::vector<Item> media;
  // Ages run 0 to 4 for pictures, 10 and 11 for videos and 20 to 22 for the rest, so no two items
  // tie and newest first is p0 to p4, v0, v1, t0 to t2. Pictures and videos go into media, other
  // files into listing.files.
  for (int i = 0; i < 5; ++i) media.push_back(item(QStringLiteral("/f/p%1.jpg").arg(i), Kind::picture, i));
  for (int i = 0; i < 2; ++i) media.push_back(item(QStringLiteral("/f/v%1.mov").arg(i), Kind::video, 10 + i));
  in.media = shareItems(std::move(media));
  for (int i = 0; i < 3; ++i)
    in.listing.files.push_back(item(QStringLiteral("/f/t%1.txt").arg(i), Kind::other, 20 + i));
  return in;
}

}  // namespace

TEST(Contents, SegmentsCountEverythingPicturesAndVideos) {
  const Contents c = Contents::make(mixed());
  // ASSERT stops the test here, as the indexes below would read past the end of a shorter list.
  ASSERT_EQ(c.segs.size(), 3u);
  // All is 5 + 2 + 3 = 10: other files count here although they have no segment of their own, so
  // the two segments after it add up to only 7.
  EXPECT_EQ(c.segs[0], (BarLayout::Counted{"All", 10}));
  EXPECT_EQ(c.segs[1], (BarLayout::Counted{"Pictures", 5}));
  EXPECT_EQ(c.segs[2], (BarLayout::Counted{"Videos", 2}));
  EXPECT_EQ(c.segOn, 0);
  EXPECT_EQ(c.items->size(), 10u);
  EXPECT_FALSE(c.labelled);
  EXPECT_TRUE(c.empty.isEmpty());
}

TEST(Contents, FiltersAndTabsChooseTheItems) {
  Contents::In in = mixed();
  // The filter is the index of a segment: 0 is All, 1 Pictures, 2 Videos.
  in.filter = 2;
  EXPECT_EQ(names(Contents::make(in).items), QStringList({"v0.mov", "v1.mov"}));
  in.filter = 1;
  EXPECT_EQ(Contents::make(in).items->size(), 5u);
  // A chosen tab takes files and media of that tab, and no segment is chosen.
  in.filter = 0;
  in.only = "Text";
  Contents c = Contents::make(in);
  EXPECT_EQ(names(c.items), QStringList({"t0.txt", "t1.txt", "t2.txt"}));
  EXPECT_EQ(c.segOn, -1);
  // A tab that no longer exists is dropped.
  in.only = "PDF";
  c = Contents::make(in);
  // Nothing in mixed() is a PDF, so the result comes back with no tab and falls back to All with
  // its 10 items, instead of an empty gallery under a tab that is not there.
  EXPECT_FALSE(c.only);
  EXPECT_EQ(c.segOn, 0);
  EXPECT_EQ(c.items->size(), 10u);
}

TEST(Contents, TheSavedOrderHoldsExceptOldestForNewestMediaAndRecents) {
  struct Case {
    const char* sort;
    bool inside, recents;
    QString search;
    SortBy used;
  };
  // A missing or unknown name gives newest. Oldest turns into newest with inside set, and in
  // Recents as long as nothing is searched for; the search for x brings oldest back. Largest stays
  // as saved even with inside set.
  for (const Case& c : std::vector<Case>{{nullptr, false, false, "", SortBy::newest},
                                         {"Nonsense", false, false, "", SortBy::newest},
                                         {"Oldest first", false, false, "", SortBy::oldest},
                                         {"Oldest first", true, false, "", SortBy::newest},
                                         {"Oldest first", false, true, "", SortBy::newest},
                                         {"Oldest first", false, true, "x", SortBy::oldest},
                                         {"Largest first", true, false, "", SortBy::largest}}) {
    Contents::In in = mixed();
    if (c.sort) in.sort = QString::fromLatin1(c.sort);
    in.inside = c.inside;
    in.recents = c.recents;
    in.search = c.search;
    // Recents and searches are given without a folder here, so the one set by mixed() has to go.
    if (c.recents || !c.search.isEmpty()) in.folder.reset();
    EXPECT_EQ(Contents::make(in).order, c.used) << (c.sort ? c.sort : "none");
  }
  // Reading the saved name by itself knows no exceptions: those are applied in make.
  EXPECT_EQ(Contents::saved(QStringLiteral("Oldest first")), SortBy::oldest);
}

TEST(Contents, NewestMediaPutsTheFolderFilesFirstInTheSavedOrder) {
  Contents::In in = mixed();
  in.inside = true;
  in.sort = "Oldest first";
  // Media below the folder: one deeper down.
  in.media = shareItems({item("/f/a/new.jpg", Kind::picture, 1), item("/f/a/b/old.jpg", Kind::picture, 50)});
  const Contents c = Contents::make(in);
  // The files follow the saved order, oldest first: 22, 21, then 20 minutes. The media follow
  // newest first, 1 before 50. One sort over everything would put old.jpg or new.jpg at the front.
  EXPECT_EQ(names(c.items), QStringList({"t2.txt", "t1.txt", "t0.txt", "new.jpg", "old.jpg"}));
  EXPECT_EQ(c.title, "Files in this folder first, then the newest pictures from inside its folders");
  EXPECT_TRUE(c.labelled);
  // Without files of its own the folder has only one group to show, so the title no longer speaks
  // of files coming first; without media as well there is no title.
  in.listing.files.clear();
  EXPECT_EQ(Contents::make(in).title, "Newest from inside these folders");
  in.media = shareItems();
  EXPECT_FALSE(Contents::make(in).title);
}

TEST(Contents, LabelsNameTheFirstFolderBelowOrTheParent) {
  struct Case {
    QString path;
    bool inside;
    std::optional<QString> folder;
    std::optional<QString> label;
  };
  // With inside set, the label is the first step below the folder: a for /f/a/b/x.jpg, not b. A
  // file directly in the folder gets the folder's own name, and one outside it gets none. The root
  // / is a case of its own because it already ends in a slash. Without inside the parent's name is
  // used, and a file directly in / has no parent name to show.
  for (const Case& c : std::vector<Case>{{"/f/a/b/x.jpg", true, "/f", "a"},
                                         {"/f/x.jpg", true, "/f", "f"},
                                         {"/elsewhere/x.jpg", true, "/f", std::nullopt},
                                         {"/a/x.jpg", true, "/", "a"},
                                         {"/f/a/b/x.jpg", false, std::nullopt, "b"},
                                         {"/x.jpg", false, std::nullopt, std::nullopt}}) {
    EXPECT_EQ(Contents::label(item(c.path, Kind::picture), c.inside, c.folder), c.label) << c.path.toStdString();
  }
}

TEST(Contents, TheEmptyTextSaysWhyNothingShows) {
  struct Case {
    const char* what;
    std::function<void(Contents::In&)> set;
    QString text;
    bool button;
  };
  // Takes away media and files but leaves filter, folder and search, so a case sets only what its
  // text depends on.
  auto none = [](Contents::In& in) {
    in.media = shareItems();
    in.listing.files.clear();
  };
  const std::vector<Case> cases = {
      {"problem",
       [&](Contents::In& in) {
         none(in);
         in.listing.problem = "macOS does not let Zaruruz! open this folder.";
       },
       "macOS does not let Zaruruz! open this folder.", true},
      {"gone",
       [&](Contents::In& in) {
         none(in);
         in.listing.problem = "This folder is not there any more.";
       },
       "This folder is not there any more.", false},
      {"search videos, folders found",
       [&](Contents::In& in) {
         none(in);
         in.search = "sun";
         in.folder.reset();
         // The filter changes the text: it names videos and leaves out the two folders found,
         // which the next case, under All, does mention.
         in.filter = 2;
         in.listing.folders = {item("/f/sun", Kind::folder), item("/f/sunny", Kind::folder)};
       },
       "No videos are called sun.", false},
      {"search all, folders found",
       [&](Contents::In& in) {
         none(in);
         in.search = "sun";
         in.folder.reset();
         in.listing.folders = {item("/f/sun", Kind::folder)};
       },
       "No files are called sun. The folders found are on the left.", false},
      {"search, nothing",
       [&](Contents::In& in) {
         none(in);
         in.search = "sun";
         in.folder.reset();
       },
       "Nothing is called sun.", false},
      {"search text with a percent",
       [&](Contents::In& in) {
         none(in);
         // The search text must come through unchanged. Were it put in with one QString::arg call
         // and followed by another, its own %1 would be taken for a place to fill.
         in.search = "%1 %2";
         in.folder.reset();
       },
       "Nothing is called %1 %2.", false},
      {"media hidden by videos",
       [&](Contents::In& in) {
         in.listing.files.clear();
         in.media = shareItems({item("/f/p.jpg", Kind::picture)});
         in.filter = 2;
       },
       "No videos here.", false},
      {"media hidden by a tab",
       [&](Contents::In& in) {
         in.media = shareItems({item("/f/p.jpg", Kind::picture)});
         in.listing.files.clear();
         in.filter = 1;
         in.media = shareItems({item("/f/v.mov", Kind::video)});
       },
       "No pictures here.", false},
      {"only other files",
       [&](Contents::In& in) {
         // The three text files from mixed() stay in the listing, hidden by the filter, and are
         // what the text counts.
         in.media = shareItems();
         in.filter = 1;
       },
       "No pictures here. 3 other files on the left.", false},
      {"one other file",
       [&](Contents::In& in) {
         in.media = shareItems();
         // Keeps only t0.txt, to check the singular: 1 other file, not files.
         in.listing.files.resize(1);
         in.filter = 2;
       },
       "No videos here. 1 other file on the left.", false},
      {"empty tag",
       [&](Contents::In& in) {
         none(in);
         // No folder and no search text leaves nothing to name, so the text stays general.
         in.folder.reset();
       },
       "Nothing found.", false},
      {"only folders",
       [&](Contents::In& in) {
         none(in);
         in.listing.folders = {item("/f/a", Kind::folder)};
       },
       "No pictures or videos inside these folders.", false},
      {"empty", [&](Contents::In& in) { none(in); }, "This folder is empty.", false},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh In, so what one sets cannot reach the next.
    Contents::In in = mixed();
    c.set(in);
    const Contents out = Contents::make(in);
    EXPECT_TRUE(out.items->empty()) << c.what;
    EXPECT_EQ(out.empty.toStdString(), c.text.toStdString()) << c.what;
    EXPECT_EQ(out.openButton, c.button) << c.what;
  }
}

TEST(Contents, MediaSortedOnArrivalAreTakenAsTheyAreAndMergedWithTheFiles) {
  Contents::In in = mixed();
  // Media said to be in name order already, files not: only the files are sorted, and the
  // two are merged in that order.
  in.sort = "Name, A to Z";
  // The files now arrive as t2, t1, t0, so they come out right only if they are sorted.
  std::reverse(in.listing.files.begin(), in.listing.files.end());
  // The names fall on both sides of the text files: a and s before t0, z after t2. Putting one
  // list behind the other would fail; only a real merge passes.
  in.media =
      shareItems({item("/f/a.jpg", Kind::picture), item("/f/s.jpg", Kind::picture), item("/f/z.mov", Kind::video)});
  in.mediaSorted = SortBy::nameUp;
  EXPECT_EQ(names(Contents::make(in).items), QStringList({"a.jpg", "s.jpg", "t0.txt", "t1.txt", "t2.txt", "z.mov"}));
  // Sorted for another order than the one used now: sorted again.
  in.media = shareItems({item("/f/z.mov", Kind::video), item("/f/a.jpg", Kind::picture)});
  // The order in use is still by name, so the mark for newest does not match it. Taken as they
  // stand, z.mov would come before a.jpg.
  in.mediaSorted = SortBy::newest;
  EXPECT_EQ(names(Contents::make(in).items), QStringList({"a.jpg", "t0.txt", "t1.txt", "t2.txt", "z.mov"}));
}

TEST(Contents, MediaShownAsTheyStandAreTheSameListNotACopy) {
  Contents::In in = mixed();
  in.listing.files.clear();
  in.sort = "Name, A to Z";
  in.mediaSorted = SortBy::nameUp;
  // The list itself comes back only while there are no files to merge, the filter is All and
  // mediaSorted matches the order in use.
  EXPECT_EQ(Contents::make(in).items, in.media);
  // Anything that changes what is shown makes a list of its own.
  in.filter = 1;
  EXPECT_NE(Contents::make(in).items, in.media);
  in.filter = 0;
  in.mediaSorted = SortBy::newest;
  // Sorting again gives the same names in the same order, p0 to p4, v0, v1, so this passes only
  // because the comparison is between lists, not their contents.
  EXPECT_NE(Contents::make(in).items, in.media);
}
