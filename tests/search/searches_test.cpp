/*
 * Runs whole searches (newestMedia, recents, tagged and named) over small trees on disk and
 * compares the names they return. The age given to each file decides its place, as media and tag
 * results come newest first. Scans are kept between searches, so the fixture forgets them before
 * each test, and tests that search the user's own folders first rebuild the home folder with
 * freshHome.
 */
#include "Fixture.h"

#include "files/Disk.h"
#include "files/Spotlight.h"
#include "files/Tags.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace fixture;

namespace {

QStringList names(const std::vector<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << i.name;
  return out;
}

// Counts the metadata queries a search runs.
struct Queries {
  std::mutex m;
  int count = 0;
  Queries() {
    Spotlight::setLog([this](const QString&) {
      std::lock_guard g(m);
      ++count;
    });
  }
  // The callback points at this object, so it has to be taken out before the object goes.
  ~Queries() { Spotlight::setLog({}); }
};

class Searches : public ::testing::Test {
protected:
  void SetUp() override { Spotlight::forgetScans(); }
  QTemporaryDir dir;
  QString root() const { return dir.path(); }
};

// A fresh home with the user folders and a Dropbox folder below the cloud-storage folder.
QString freshHome() {
  const QString home = QDir::homePath();
  // This empties whatever HOME points at. The main of these tests sets it to a temporary folder;
  // run without that, the code would delete the real home.
  QDir(home).removeRecursively();
  for (const char* f : {"Desktop", "Documents", "Pictures", "Library/CloudStorage/Dropbox"}) folder(home, f);
  Disk::resetForTests({}, home);
  Spotlight::forgetScans();
  return home;
}

}  // namespace

TEST_F(Searches, NewestMediaStopsAtTheFirstWindowThatHoldsEnough) {
  for (int i = 0; i < 150; ++i) file(root(), QStringLiteral("sub/p%1.jpg").arg(i), 60 + i);
  file(root(), "old/ancient.jpg", 400 * day);
  Queries q;
  auto items = Spotlight::newestMedia(root());
  // One query is enough: the 150 new pictures were made 60 to 209 seconds back, so the first
  // window holds them all and ancient.jpg is never reached.
  EXPECT_EQ(q.count, 1);
  ASSERT_EQ(items.size(), 150u);
  EXPECT_EQ(items.front().name, QStringLiteral("p0.jpg"));
  EXPECT_EQ(items.back().name, QStringLiteral("p149.jpg"));
}

TEST_F(Searches, NewestMediaWidensToNoDateClauseForOldPictures) {
  file(root(), "a/older.png", 800 * day);
  file(root(), "a/b/old.jpg", 600 * day);
  file(root(), "a/node_modules/x/skip.jpg", 700 * day);
  file(root(), "a/readme.txt", 1 * day);
  Queries q;
  EXPECT_EQ(names(Spotlight::newestMedia(root())), QStringList({"old.jpg", "older.png"}));
  // Both pictures are well over a year old, so the narrower windows come back short and the search
  // goes on until its fifth query.
  EXPECT_EQ(q.count, 5);
  EXPECT_EQ(names(Spotlight::newestMedia(root(), 1)), QStringList({"old.jpg"}));
}

TEST_F(Searches, NewestMediaWalksWhenTheQueryFindsNothing) {
  // Only documents the query's types leave out: the walk finds them, newest first, but
  // never PDF or Photoshop files.
  file(root(), "x/poster.eps", 5 * day);
  file(root(), "x/y/book.indd", 2 * day);
  file(root(), "x/report.pdf", 1 * day);
  file(root(), "notes.txt", 1 * day);
  EXPECT_EQ(names(Spotlight::newestMedia(root())), QStringList({"book.indd", "poster.eps"}));
  EXPECT_EQ(names(Spotlight::newestMedia(root(), 1)), QStringList({"book.indd"}));
}

TEST_F(Searches, RecentsLooksInWorkFoldersAndCloudFoldersDespiteLibrary) {
  const QString home = freshHome();
  file(home, "Library/CloudStorage/Dropbox/2026/shoot/cloud.jpg", 1 * day);
  file(home, "Pictures/mine.png", 2 * day);
  file(home, "Pictures/node_modules/dep/skip.png", 0);
  file(home, "Documents/ancient.jpg", 90 * day);
  file(home, "elsewhere/not-a-work-folder.jpg", 0);
  // Each file left out has its own reason: skip.png is in node_modules, ancient.jpg is 90 days
  // old, and the last lies outside the work folders. The Dropbox folder is itself a place to
  // search, so Library above it does not count.
  EXPECT_EQ(names(Spotlight::recents()), QStringList({"cloud.jpg", "mine.png"}));
}

TEST_F(Searches, TaggedFindsQuotedTagNamesExactly) {
  const QString home = freshHome();
  // The name holds quotes, a star and a backslash, which must be escaped to stay plain characters
  // in a query.
  const QString tag = QStringLiteral("Client \"Big*\" \\ Co");
  const QString a = file(home, "Documents/a.jpg", 2 * day);
  const QString b = file(home, "Desktop/folder/b.txt", 1 * day);
  const QString c = file(home, "Pictures/c.jpg", 0);
  const QString d = folder(home, "Documents/Project");
  Tags::write({QStringLiteral("Red"), tag}, a);
  Tags::write({tag}, b);
  Tags::write({QStringLiteral("client \"big*\" \\ co")}, c);  // differs only by case
  Tags::write({tag}, d);
  EXPECT_EQ(names(Spotlight::tagged(tag)), QStringList({"Project", "b.txt", "a.jpg"}));
  EXPECT_TRUE(Spotlight::tagged(QStringLiteral("Client")).empty());
}

TEST_F(Searches, NamedMatchesEveryWordWithoutCaseOrAccents) {
  file(root(), "Red_Car.jpg");
  file(root(), "my car is red.png");
  file(root(), "car.png");
  file(root(), ".red car.jpg");
  file(root(), "deep/er/Crème Brûlée RED car.JPG");
  file(root(), "deep/node_modules/red car.jpg");
  // Both words must be in the name, in either order: car.png lacks red, .red car.jpg is hidden,
  // and the copy in node_modules is not reached.
  QStringList got = names(Spotlight::named(QStringLiteral("  red   car "), root()));
  // Direct children first, in listing order, then the hits below.
  ASSERT_EQ(got.size(), 3) << got.join(" | ").toStdString();
  EXPECT_EQ(got.last(), QStringLiteral("Crème Brûlée RED car.JPG"));
  EXPECT_TRUE(got.contains("Red_Car.jpg") && got.contains("my car is red.png"));

  EXPECT_EQ(names(Spotlight::named(QStringLiteral("creme brulee"), root())), QStringList({"Crème Brûlée RED car.JPG"}));
  EXPECT_TRUE(Spotlight::named(QStringLiteral("   "), root()).empty());
}

TEST_F(Searches, NamedListsADirectChildFoundByTheQueryOnce) {
  file(root(), "red.jpg", 0);
  file(root(), "sub/red.png", 1 * day);
  EXPECT_EQ(names(Spotlight::named(QStringLiteral("RED"), root())), QStringList({"red.jpg", "red.png"}));
}

TEST_F(Searches, NamedTreatsStarsAndQuotesInTheTextAsLetters) {
  file(root(), "sub/a*b.jpg");
  // This name would match a*b if the star were still a wildcard.
  file(root(), "sub/axxb.jpg");
  file(root(), "sub/say \"hi\".jpg");
  EXPECT_EQ(names(Spotlight::named(QStringLiteral("a*b"), root())), QStringList({"a*b.jpg"}));
  EXPECT_EQ(names(Spotlight::named(QStringLiteral("\"hi\""), root())), QStringList({"say \"hi\".jpg"}));
}
