/*
 * Checks the layer the ready-made searches stand on: find, which runs a query over scopes and
 * returns paths, and walk, which goes through a folder with a name test and returns items. A
 * scope's scan is kept for later queries, so the Find fixture forgets scans before each test, and
 * files added right after a search show up only once forgetScans is called. The remaining tests
 * cover isNoise, which tells what to leave out, and workFolders, which lists the places to search.
 */
#include "Fixture.h"

#include "files/Disk.h"
#include "files/Spotlight.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <thread>

#include <sys/xattr.h>
#include <unistd.h>

using namespace fixture;

namespace {

struct Logged {
  QStringList lines;
  std::mutex m;
  Logged() {
    Spotlight::setLog([this](const QString& line) {
      std::lock_guard g(m);
      lines << line;
    });
  }
  ~Logged() { Spotlight::setLog({}); }
};

class Find : public ::testing::Test {
protected:
  void SetUp() override { Spotlight::forgetScans(); }
  QTemporaryDir dir;
  QString root() const { return dir.path(); }
  // Cuts off the root and its slash so the expected lists can be written as relative paths; the
  // paths given have to lie below root.
  QStringList rel(const QStringList& paths) const {
    QStringList out;
    for (const QString& p : paths) out << p.mid(root().size() + 1);
    return out;
  }
};

}  // namespace

TEST_F(Find, NewestFirstAtMostLimitSkippingHiddenAndNoiseInsides) {
  file(root(), "old.jpg", 9 * day);
  file(root(), "new.jpg", 1 * day);
  file(root(), "a/b/mid.png", 3 * day);
  file(root(), "note.txt", 0);
  file(root(), ".cache/hidden.jpg", 0);
  file(root(), "node_modules/pkg/logo.png", 0);
  file(root(), "Tool.app/Contents/icon.png", 0);
  file(root(), "__pycache__/x.png", 2 * day);  // only isNoise names it; the scan goes in
  const QString media = QString::fromLatin1(Spotlight::media);
  // The order follows the ages of 1, 2, 3 and 9 days. The newest files of all are left out, being
  // hidden, not media, or inside node_modules or Tool.app.
  EXPECT_EQ(rel(Spotlight::find(media, {root()}, 100)),
            QStringList({"new.jpg", "__pycache__/x.png", "a/b/mid.png", "old.jpg"}));
  EXPECT_EQ(rel(Spotlight::find(media, {root()}, 2)), QStringList({"new.jpg", "__pycache__/x.png"}));
  EXPECT_EQ(rel(Spotlight::find(media + Spotlight::since(5), {root()}, 100)),
            QStringList({"new.jpg", "__pycache__/x.png", "a/b/mid.png"}));
  // A noise folder itself is known; only its insides are not.
  EXPECT_EQ(rel(Spotlight::find(QStringLiteral("kMDItemFSName == \"node_modules\""), {root()}, 10)),
            QStringList({"node_modules"}));
}

TEST_F(Find, SyntaxErrorGivesNothingAndStillOneTimingLine) {
  file(root(), "a.jpg");
  Logged log;
  EXPECT_TRUE(Spotlight::find(QStringLiteral("kMDItemFSName = broken"), {root()}, 150).isEmpty());
  ASSERT_EQ(log.lines.size(), 1);
  EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("search, 150 asked: "))) << log.lines[0].toStdString();
  EXPECT_TRUE(log.lines[0].endsWith(QStringLiteral(" ms")));
  EXPECT_EQ(Spotlight::find(QString::fromLatin1(Spotlight::media), {root()}, 20000).size(), 1);
  EXPECT_EQ(log.lines.size(), 2);
}

TEST_F(Find, KeepsAScopesScanForSuccessiveQueries) {
  file(root(), "first.jpg");
  const QString media = QString::fromLatin1(Spotlight::media);
  EXPECT_EQ(Spotlight::find(media, {root()}, 10).size(), 1);
  // Added after the scan was made, so it is missing from the next answer; a count of 2 there would
  // mean the folder had been read again.
  file(root(), "second.jpg");
  // The next day window within a few seconds is answered from the same scan.
  EXPECT_EQ(Spotlight::find(media + Spotlight::since(30), {root()}, 10).size(), 1);
  Spotlight::forgetScans();
  EXPECT_EQ(Spotlight::find(media, {root()}, 10).size(), 2);
  // A change reported inside the scope drops its scan; one elsewhere does not.
  file(root(), "sub/third.jpg");
  // This path begins with the same letters as root but lies beside it, so comparing bare prefixes
  // without the slash would drop the wrong scan.
  Spotlight::forgetScans({root() + "-other/sub"});
  EXPECT_EQ(Spotlight::find(media, {root()}, 10).size(), 2);
  Spotlight::forgetScans({root() + "/sub"});
  EXPECT_EQ(Spotlight::find(media, {root()}, 10).size(), 3);
}

TEST_F(Find, NamesThatAreNotUtf8SurviveIntoItems) {
  // The byte 0xe9 before a dot is not valid UTF-8. The path must still turn back into the same
  // bytes after its trip through a QString, or Item::init could not find the file.
  const QByteArray raw = QFile::encodeName(root()) + "/caf\xe9.jpg";
  const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const QStringList paths = Spotlight::find(QString::fromLatin1(Spotlight::media), {root()}, 10);
  ASSERT_EQ(paths.size(), 1);
  EXPECT_TRUE(Item::init(paths[0]).has_value());
  EXPECT_EQ(Spotlight::named(QStringLiteral("caf"), root()).size(), 1u);
}

TEST_F(Find, OverlappingScopesListAPathOnce) {
  file(root(), "in/a.jpg");
  // Three scopes reach the one file: the root, a folder inside it, and the root again with a
  // trailing slash.
  EXPECT_EQ(Spotlight::find(QString::fromLatin1(Spotlight::media), {root(), root() + "/in", root() + "/"}, 10).size(),
            1);
}

TEST_F(Find, AnAbandonedSearchStopsAndAnswersNothing) {
  for (int i = 0; i < 300; ++i) file(root(), QStringLiteral("d%1/a%2.jpg").arg(i % 30).arg(i));
  Spotlight::Stop stop;
  // Stopping before the search begins makes the outcome certain; a stop during the scan would
  // depend on timing.
  stop.stop();
  Logged log;
  EXPECT_TRUE(Spotlight::find(QString::fromLatin1(Spotlight::media), {root()}, 10, stop).isEmpty());
  EXPECT_EQ(log.lines.size(), 1);
  // The abandoned scan is not kept in place of a real one.
  EXPECT_EQ(Spotlight::find(QString::fromLatin1(Spotlight::media), {root()}, 1000).size(), 300);
}

TEST_F(Find, TwoThreadsOnOneScopeShareTheScan) {
  for (int i = 0; i < 50; ++i) file(root(), QStringLiteral("f%1.jpg").arg(i));
  QStringList a, b;
  std::thread t1([&] { a = Spotlight::find(QString::fromLatin1(Spotlight::media), {root()}, 100); });
  std::thread t2([&] { b = Spotlight::find(QString::fromLatin1(Spotlight::media), {root()}, 100); });
  t1.join();
  t2.join();
  EXPECT_EQ(a.size(), 50);
  EXPECT_EQ(a, b);
}

TEST(Walk, StopsAtFiveThousandItems) {
  QTemporaryDir dir;
  // Six folders of 900 make 5400 matches, 400 more than the cap. The 30 seconds are there so that
  // the cap, not the clock, ends the walk.
  for (int f = 0; f < 6; ++f)
    for (int i = 0; i < 900; ++i) file(dir.path(), QStringLiteral("f%1/p%2.jpg").arg(f).arg(i));
  auto items = Spotlight::walk(dir.path(), 30.0, [](const QString& n) { return n.endsWith(QLatin1String(".jpg")); });
  EXPECT_EQ(items.size(), 5000u);
}

TEST(Walk, ZeroSecondsStillLooksAtTheFirst255Entries) {
  QTemporaryDir big, small;
  for (int i = 0; i < 400; ++i) file(big.path(), QStringLiteral("p%1.jpg").arg(i));
  for (int i = 0; i < 200; ++i) file(small.path(), QStringLiteral("p%1.jpg").arg(i));
  auto all = [](const QString&) { return true; };
  // With no time at all, 400 entries give 255 and 200 entries give all 200, so the time limit
  // first takes effect at the 256th entry.
  EXPECT_EQ(Spotlight::walk(big.path(), 0.0, all).size(), 255u);
  EXPECT_EQ(Spotlight::walk(small.path(), 0.0, all).size(), 200u);
}

TEST(Walk, PrunesNoiseButEntersPycache) {
  QTemporaryDir dir;
  file(dir.path(), "__pycache__/a.jpg");
  file(dir.path(), "worktrees/b.jpg");
  file(dir.path(), "node_modules/c.jpg");
  file(dir.path(), "Library/d.jpg");
  file(dir.path(), "x.photoslibrary/e.jpg");
  file(dir.path(), "_claude-temp1/f.jpg");
  file(dir.path(), ".git/g.jpg");
  file(dir.path(), "Library.jpg");  // only names equal to Library are pruned
  file(dir.path(), "ok/h.jpg");
  QStringList names;
  for (const Item& i : Spotlight::walk(dir.path(), [](const QString& n) { return n.endsWith(QLatin1String(".jpg")); }))
    names << i.name;
  names.sort();
  // a.jpg and b.jpg are here although isNoise names __pycache__ and worktrees; c to g sit in
  // folders the walk does not enter.
  EXPECT_EQ(names, QStringList({"Library.jpg", "a.jpg", "b.jpg", "h.jpg"}));
  EXPECT_TRUE(Spotlight::walk(dir.path() + "/missing", [](const QString&) { return true; }).empty());
}

TEST(Walk, DoesNotEnterOnlineOnlyFolders) {
  QTemporaryDir dir;
  file(dir.path(), "cloud/a.jpg");
  file(dir.path(), "local/b.jpg");
  // The mark is set by hand, so the temporary folder has to be on a file system that takes user
  // extended attributes; elsewhere the test fails here.
  ASSERT_EQ(setxattr(QFile::encodeName(dir.path() + "/cloud").constData(), "user.dataless", "1", 1, 0), 0);
  auto items = Spotlight::walk(dir.path(), [](const QString& n) { return n.endsWith(QLatin1String(".jpg")); });
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, QStringLiteral("b.jpg"));
}

TEST(Noise, Rules) {
  struct Case {
    const char* path;
    bool noise;
  } cases[] = {
      {"/r/node_modules/pic.jpg", true},
      {"/r/Library", false},
      {"/r/Library/x.jpg", true},
      {"/r/Tool.app", false},
      {"/r/Tool.app/Contents/a.png", true},
      {"/r/a/b/.hidden.jpg", true},
      {"/r/.git", true},
      {"/r/__pycache__/a.png", true},
      {"/r/a/worktrees/b/c.png", true},
      {"/r/library/x.jpg", false},  // case counts
      {"/r/a/b/c.jpg", false},
      {"/r/_claude-temp-9/x", true},
      {"/r/Fotos.photoslibrary/x", true},
  };
  // Library and Tool.app are not noise themselves, only what lies inside them, while .git and
  // hidden files are noise in their own right. The root "/r" is passed so that only the parts
  // below it are judged.
  for (const auto& c : cases) EXPECT_EQ(Spotlight::isNoise(QString::fromUtf8(c.path), "/r"), c.noise) << c.path;
  // Components of the root itself never count.
  EXPECT_FALSE(Spotlight::isNoise("/home/me/Library/CloudStorage/x.jpg", "/home/me/Library/CloudStorage"));
}

TEST(WorkFolders, UserFoldersThenCloudFoldersThatExist) {
  const QString home = QDir::homePath();
  // Clears the folder HOME points at, which main has made a temporary one, so that leftovers of
  // other tests do not show up as work folders.
  QDir(home).removeRecursively();
  QDir().mkpath(home);
  for (const char* f :
       {"Desktop", "Pictures", "Videos", "Library/CloudStorage/Dropbox", "Library/CloudStorage/GoogleDrive-me",
        "Library/CloudStorage/.Trash", "Library/CloudStorage/private", "Library/Mobile Documents/com~apple~CloudDocs"})
    folder(home, QString::fromUtf8(f));
  // Dropbox says where it lives, and that is one of the cloud-storage entries.
  QDir().mkpath(home + "/.dropbox");
  QFile info(home + "/.dropbox/info.json");
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write(QStringLiteral("{\"personal\": {\"path\": \"%1/Library/CloudStorage/Dropbox\"}}").arg(home).toUtf8());
  info.close();
  Disk::resetForTests({}, home);

  QStringList got = Spotlight::workFolders();
  QStringList cloud = got.filter("/Library/CloudStorage/");
  EXPECT_EQ(got.mid(0, 3), QStringList({home + "/Desktop", home + "/Pictures", home + "/Videos"}));
  // Four entries stand in that folder; .Trash and private are left out, leaving Dropbox and
  // GoogleDrive-me.
  ASSERT_EQ(cloud.size(), 2) << got.join(", ").toStdString();
  EXPECT_EQ(got.count(home + "/Library/CloudStorage/Dropbox"), 1);
  // Listed where the cloud-storage entries stand, not again at the end.
  EXPECT_EQ(got.last(), home + "/Library/Mobile Documents/com~apple~CloudDocs");
  // Three user folders, two cloud-storage entries and the one under Mobile Documents make six.
  EXPECT_EQ(got.size(), 6);

  // A Dropbox folder elsewhere comes last.
  QDir(home + "/Library").removeRecursively();
  folder(home, "Dropbox");
  // With info.json gone, the folder has to be found by its place in the home folder.
  QFile::remove(home + "/.dropbox/info.json");
  Disk::resetForTests({}, home);
  got = Spotlight::workFolders();
  EXPECT_EQ(got.last(), home + "/Dropbox");
  EXPECT_FALSE(got.contains(home));
}
