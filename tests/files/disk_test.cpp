/*
 * Checks the answers Disk gives about paths: existence, folders, identity, online-only content,
 * entry counts, and where the home and cloud folders lie. Most tests build real files, links and
 * attributes in a temporary Folder and then ask about them. The home and Dropbox answers rest on
 * state kept between calls, so Disk::resetForTests has to run after the disk or the arguments
 * change and before the next question. Listing::showHidden is shared state too, and the counting
 * test puts it back to false.
 */
#include "Fixture.h"

#include "files/Disk.h"
#include "files/Listing.h"

#include <QJsonDocument>
#include <QJsonObject>

using fixture::Folder;

TEST(Disk, EntryFacts) {
  Folder f;
  f.file("a.jpg", 5);
  f.folder("d");
  f.link(f.at("d"), "link");
  f.link(f.at("gone"), "dangling");
  // A hard link is the same file under a second name, while the copy has equal bytes but is a file
  // of its own. sameFile must tell these apart, so comparing content would not do.
  ASSERT_EQ(::link(f.bytes("a.jpg").constData(), f.bytes("hard.jpg").constData()), 0);
  QFile::copy(f.at("a.jpg"), f.at("copy.jpg"));

  // The link itself counts as the entry, even though its target is missing. isFolder does not
  // follow links either.
  EXPECT_TRUE(Disk::exists(f.at("dangling")));
  EXPECT_FALSE(Disk::exists(f.at("gone")));
  EXPECT_TRUE(Disk::isFolder(f.at("d")));
  EXPECT_FALSE(Disk::isFolder(f.at("link")));
  EXPECT_FALSE(Disk::isFolder(f.at("a.jpg")));
  EXPECT_TRUE(Disk::sameFile(f.at("a.jpg"), f.at("hard.jpg")));
  // The same file spelled another way, which a comparison of path texts would miss.
  EXPECT_TRUE(Disk::sameFile(f.at("a.jpg"), f.at("d/../a.jpg")));
  EXPECT_FALSE(Disk::sameFile(f.at("a.jpg"), f.at("copy.jpg")));
  EXPECT_FALSE(Disk::sameFile(f.at("a.jpg"), f.at("gone")));
}

TEST(Disk, OnlineOnly) {
  Folder f;
  f.file("cloud.jpg");
  f.online("cloud.jpg");
  f.file("local.jpg");
  f.file("tree/a/b/deep.mov");
  f.online("tree/a/b/deep.mov");
  f.file("plain/a/b/c.mov");
  f.link(f.at("tree"), "plain/link");  // links are not walked into

  EXPECT_TRUE(Disk::isOnlineOnly(f.at("cloud.jpg")));
  EXPECT_TRUE(Disk::holdsOnlineOnly(f.at("cloud.jpg")));
  EXPECT_FALSE(Disk::isOnlineOnly(f.at("local.jpg")));
  EXPECT_FALSE(Disk::holdsOnlineOnly(f.at("local.jpg")));
  // For a folder the two questions differ: holdsOnlineOnly looks at what lies below it, here three
  // levels down, while isOnlineOnly asks about the entry itself.
  EXPECT_TRUE(Disk::holdsOnlineOnly(f.at("tree")));
  EXPECT_FALSE(Disk::isOnlineOnly(f.at("tree")));
  EXPECT_FALSE(Disk::holdsOnlineOnly(f.at("plain")));
  EXPECT_FALSE(Disk::holdsOnlineOnly(f.at("missing")));

  // The walk runs with downloads off and restores the thread's switch.
  EXPECT_FALSE(Fs::downloadsOff());
  // The lambda's result comes back through the call, which shows the switch as it was inside.
  EXPECT_EQ(Disk::withoutDownloading([] { return Fs::downloadsOff(); }), true);
  EXPECT_FALSE(Fs::downloadsOff());
  // The switch must also go back when the work throws, or the thread would go on with downloads
  // off.
  EXPECT_THROW(Disk::withoutDownloading([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_FALSE(Fs::downloadsOff());
}

// A folder that cannot be listed counts as holding online files and has no count, unlike a missing
// path, which holds none. The temporary folder is opened to 0755 so that the user nobody can reach
// the locked one. Root locks it with 0700, as the child is then another user; otherwise the child
// is the owner and needs 0000.
TEST(Disk, UnreadableFolderCountsAsHoldingOnlineFiles) {
  Folder f;
  f.folder("locked/inner");
  f.file("locked/inner/a.jpg");
  ::chmod(f.path().toUtf8().constData(), 0755);
  ::chmod(f.bytes("locked").constData(), fixture::root() ? 0700 : 0000);
  const QString locked = f.at("locked");
  // Checks made in the forked child would not reach this process, so its verdict travels as the
  // exit code.
  EXPECT_EQ(fixture::asNobody([&] {
              if (::access(Fs::encodeName(locked).constData(), R_OK) == 0) return 2;  // would pass vacuously
              return Disk::holdsOnlineOnly(locked) && !Disk::count(locked) ? 0 : 1;
            }),
            0);
  ::chmod(f.bytes("locked").constData(), 0700);
}

TEST(Disk, Count) {
  Folder f;
  f.file("a.jpg");
  f.file(".DS_Store");
  f.file("Icon\r");
  f.file("flagged.jpg");
  f.hide("flagged.jpg");  // names only: the flag does not matter, the .hidden file does
  Listing::showHidden = false;
  // The folder holds five entries, as hide() itself makes ".hidden". Without hidden names a.jpg
  // and flagged.jpg remain; with them all five count, "Icon\r" included.
  EXPECT_EQ(Disk::count(f.path()), 2);
  Listing::showHidden = true;
  EXPECT_EQ(Disk::count(f.path()), 5);
  Listing::showHidden = false;
  // No value, not 0, so a missing folder differs from an empty one.
  EXPECT_FALSE(Disk::count(f.at("missing")));
}

TEST(Disk, Home) {
  // --demohome needs both --test, before or after it, and a value; otherwise the given default
  // stays.
  struct Case {
    QStringList args;
    QString home;
  } cases[] = {
      {{"app", "--test", "--demohome", "/tmp/home"}, "/tmp/home"},
      {{"app", "--demohome", "/tmp/home", "--test"}, "/tmp/home"},
      {{"app", "--demohome", "/tmp/home"}, "/home/user"},
      {{"app", "--test", "--demohome"}, "/home/user"},
      {{"app"}, "/home/user"},
  };
  for (const Case& c : cases) {
    Disk::resetForTests(c.args, "/home/user");
    EXPECT_EQ(Disk::home(), c.home) << c.args.join(' ').toStdString();
  }
}

TEST(Disk, DropboxAndCloudRoots) {
  Folder f;
  const QString h = f.path();
  // Rewrites info.json as a whole. The file closes when the lambda ends, so the content is on disk
  // before the next reset.
  auto info = [&](const QJsonObject& o) {
    QDir().mkpath(h + "/.dropbox");
    QFile file(h + "/.dropbox/info.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(o).toJson());
  };
  Disk::resetForTests({}, h);
  EXPECT_FALSE(Disk::dropbox());

  f.folder("Dropbox");
  Disk::resetForTests({}, h);
  EXPECT_EQ(Disk::dropbox(), h + "/Dropbox");

  f.folder("Library/CloudStorage/Dropbox");
  Disk::resetForTests({}, h);
  // Both folders exist now, and the one in CloudStorage goes before the one directly in the home
  // folder.
  EXPECT_EQ(Disk::dropbox(), h + "/Library/CloudStorage/Dropbox");

  f.folder("Work/Box");
  f.link(f.at("Work/Box"), "boxlink");
  info({{"personal", QJsonObject{{"path", h + "/boxlink"}}}});
  Disk::resetForTests({}, h);
  EXPECT_EQ(Disk::dropbox(), h + "/Work/Box");  // the real path

  info({{"personal", QJsonObject{{"path", 7}}}, {"business", QJsonObject{{"path", h + "/Work"}}}});
  Disk::resetForTests({}, h);
  // The personal path is a number, not a text, so it is passed over and the business one is used.
  EXPECT_EQ(Disk::dropbox(), h + "/Work");

  // Not every value an object: the file gives nothing.
  info({{"personal", QJsonObject{{"path", h + "/Work"}}}, {"version", 2}});
  Disk::resetForTests({}, h);
  EXPECT_EQ(Disk::dropbox(), h + "/Library/CloudStorage/Dropbox");

  const QString d = *Disk::dropbox();
  // The provider paths below are not made on disk. A root is the first folder under CloudStorage
  // or Mobile Documents; CloudStorage itself has none.
  struct Case {
    QString path;
    std::optional<QString> root;
  } cases[] = {
      {d, d},
      {d + "/2026/CLIENTS/a.jpg", d},
      {d + "x/a.jpg", d + "x"},  // a sibling that merely starts alike is a provider folder of its own
      {h + "/Library/CloudStorage/", std::nullopt},
      {h + "/Library/CloudStorage/GoogleDrive-me@x.com/My Drive/a.jpg",
       h + "/Library/CloudStorage/GoogleDrive-me@x.com"},
      {h + "/Library/Mobile Documents/com~apple~CloudDocs/a/b.jpg",
       h + "/Library/Mobile Documents/com~apple~CloudDocs"},
      {h + "/Pictures/a.jpg", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Disk::cloudRoot(c.path), c.root) << c.path.toStdString();
}
