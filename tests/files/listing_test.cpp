/*
 * Checks how Listing reads a folder into sorted folders, sorted other files, media in the order of
 * the file system and, on failure, a problem text. Tests fill a real temporary folder, read it and
 * compare names, so order is checked along with content. Listing::showHidden is shared by the
 * whole program, and tests that need a known value hold a guard that sets it to false at both
 * ends. Cases that need another user or another locale run in a child process, whose exit code
 * carries the result back.
 */
#include "Fixture.h"

#include "files/Listing.h"
#include "files/SortBy.h"
#include "platform/Plist.h"
#include "platform/Queues.h"

#include <atomic>

using fixture::Folder;

namespace {
QStringList names(const std::vector<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << i.name;
  return out;
}

// The destructor also runs when an assertion leaves the test early or something throws, so hidden
// names do not stay switched on for the tests that follow.
struct HiddenOff {
  HiddenOff() { Listing::showHidden = false; }
  ~HiddenOff() { Listing::showHidden = false; }
};
}  // namespace

TEST(Listing, EmptyFolder) {
  Folder f;
  auto r = Listing::read(f.path());
  EXPECT_TRUE(r.folders.empty() && r.media.empty() && r.files.empty());
  // An empty folder is no failure; a problem is set when the folder cannot be read.
  EXPECT_FALSE(r.problem);
}

TEST(Listing, SortsFoldersAndFilesAndKeepsMediaInListingOrder) {
  HiddenOff off;
  Folder f;
  for (auto n : {"Shot 10", "shot 2", "Alpha", "beta"}) f.folder(n);
  // A trailing slash marks a name to be made as a folder. The package made this way is expected
  // among the files, not the folders.
  for (auto n : {"notes 10.txt", "Notes 9.txt", "a.zip", "Tool.app/"}) {
    QString s = n;
    if (s.endsWith('/')) {
      f.folder(s.chopped(1));
    } else {
      f.file(s);
    }
  }
  for (int i = 0; i < 30; ++i) f.file(QString("img %1.jpg").arg(i));
  f.file("cut.mov");
  f.file("art.psd");
  f.folder("real");
  f.link(f.at("real"), "Linked");

  auto r = Listing::read(QUrl::fromLocalFile(f.path()));
  // Case is ignored and digits compare as numbers, so "shot 2" comes before "Shot 10". The link to
  // a folder is sorted in under its own name.
  EXPECT_EQ(names(r.folders), (QStringList{"Alpha", "beta", "Linked", "real", "shot 2", "Shot 10"}));
  EXPECT_EQ(names(r.files), (QStringList{"a.zip", "Notes 9.txt", "notes 10.txt", "Tool.app"}));
  // Media keep the order the file system gives, whatever it is.
  QStringList fsOrder;
  // Unsorted keeps QDir from ordering by name, so this is the order in which the directory gives
  // its entries.
  for (const QString& n : QDir(f.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
    if (n.endsWith(".jpg") || n.endsWith(".mov") || n.endsWith(".psd")) fsOrder << n;
  EXPECT_EQ(names(r.media), fsOrder);
  // 30 pictures, one video and one design file.
  EXPECT_EQ(r.media.size(), 32u);
}

TEST(Listing, MediaNameRanksOrderLikeSortingAfresh) {
  // Below and above the length at which names are ranked by sort keys on several threads.
  for (int n : {12, 300}) {
    Folder f;
    // Every third name, from 0 on, is in the other case, so ranking has to ignore case as sorting
    // does. "Shot 7.jpg" comes from i = 7, which leaves 1 when divided by 3.
    for (int i = 0; i < n; ++i) f.file(QString(i % 3 ? "Shot %1.jpg" : "shot %1.JPG").arg(i));
    f.file("Shot 7.psd");  // an equal name up to the extension
    for (int i = 0; i < 20; ++i) f.folder(QString("Day %1").arg(i));
    // The second argument asks for the ranks, one for each media item at the same index.
    auto r = Listing::read(f.path(), true);
    ASSERT_EQ(r.mediaRanks.size(), r.media.size());
    // The same lists come back without the ranks.
    const auto plain = Listing::read(f.path());
    EXPECT_EQ(names(plain.folders), names(r.folders));
    EXPECT_EQ(names(plain.media), names(r.media));
    EXPECT_TRUE(plain.mediaRanks.empty());
    // Sorting with ranks is a shortcut and must give the same order as sorting without them, also
    // for orders that are not by name.
    for (SortBy order : {SortBy::nameUp, SortBy::nameDown, SortBy::newest, SortBy::type})
      EXPECT_EQ(names(order.sort(r.media, r.mediaRanks)), names(order.sort(r.media))) << n << " " << order.value;
  }
}

TEST(Listing, ChunkEdgesLoseNothing) {
  // 64 names fill one chunk exactly; 65 and 129 spill into the next.
  for (int n : {1, 63, 64, 65, 128, 129}) {
    Folder f;
    // Padding to four digits makes name order equal to number order, so the index of each file is
    // known.
    for (int i = 0; i < n; ++i) f.file(QString("f%1.txt").arg(i, 4, 10, QChar('0')));
    auto r = Listing::read(f.path());
    ASSERT_EQ(int(r.files.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(r.files[i].name, QString("f%1.txt").arg(i, 4, 10, QChar('0')));
  }
}

TEST(Listing, HiddenEntries) {
  HiddenOff off;
  Folder f;
  f.file("Icon\r");
  f.file(".DS_Store");
  f.folder(".git");
  f.file("seen.jpg");
  f.file("flagged.jpg");
  f.folder("Flagged folder");
  f.hide("flagged.jpg");
  f.hide("Flagged folder");

  auto r = Listing::read(f.path());
  EXPECT_EQ(names(r.media), QStringList{"seen.jpg"});
  EXPECT_TRUE(r.folders.empty());
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(Listing::subfolders(f.path()).empty());

  Listing::showHidden = true;
  r = Listing::read(f.path());
  // ".hidden" appears because hide() made it. The media now are seen.jpg and flagged.jpg.
  EXPECT_EQ(names(r.files), (QStringList{".DS_Store", ".hidden"}));  // never "Icon\r"
  EXPECT_EQ(names(r.folders), (QStringList{".git", "Flagged folder"}));
  EXPECT_EQ(r.media.size(), 2u);
  EXPECT_EQ(names(Listing::subfolders(f.path())), (QStringList{".git", "Flagged folder"}));

  // visible() judges a bare name and refuses "Icon\r" even with hidden names shown, while "Icon"
  // without the carriage return is an ordinary name.
  EXPECT_FALSE(Listing::visible("Icon\r"));
  EXPECT_TRUE(Listing::visible(".x"));
  Listing::showHidden = false;
  EXPECT_FALSE(Listing::visible(".x"));
  EXPECT_TRUE(Listing::visible("Icon"));
  // hiddenFlag() needs the full path, because the answer lies in the .hidden file beside the
  // entry. A missing entry has no flag.
  EXPECT_TRUE(Listing::hiddenFlag(f.at("flagged.jpg")));
  EXPECT_FALSE(Listing::hiddenFlag(f.at("seen.jpg")));
  EXPECT_FALSE(Listing::hiddenFlag(f.at("missing")));
}

TEST(Listing, Problems) {
  Folder f;
  f.file("file.txt");
  // A missing path and a path to a file give the same problem. subfolders() has no problem to
  // return, so it answers with an empty list.
  EXPECT_EQ(Listing::read(f.at("missing")).problem, QString(Listing::gone));
  EXPECT_EQ(Listing::read(f.at("file.txt")).problem, QString(Listing::gone));
  EXPECT_TRUE(Listing::subfolders(f.at("missing")).empty());
}

TEST(Listing, FolderTheUserMayNotRead) {
  Folder f;
  f.file("locked/a.jpg");
  f.folder("locked/sub");
  ::chmod(f.path().toUtf8().constData(), 0755);
  ::chmod(f.bytes("locked").constData(), fixture::root() ? 0700 : 0000);
  // Root locks with 0700 because the child becomes another user; without root the child still owns
  // the folder, so it needs 0000. Setting the mode back at the end lets the temporary folder be
  // removed.
  const QString locked = f.at("locked");
  // Each check has its own exit code, so the number tells which one failed: 3 for the text, 4 for
  // entries in the result, 5 for subfolders.
  EXPECT_EQ(fixture::asNobody([&] {
              if (::access(Fs::encodeName(locked).constData(), R_OK) == 0) return 2;  // would pass vacuously
              auto r = Listing::read(locked);
              if (r.problem != QString("The system does not let Zaruruz! open this folder.")) return 3;
              if (!r.folders.empty() || !r.media.empty() || !r.files.empty()) return 4;
              return Listing::subfolders(locked).empty() ? 0 : 5;
            }),
            0);
  ::chmod(f.bytes("locked").constData(), 0700);
}

TEST(Listing, NamesThatAreNotUtf8) {
  // The same under the C locale, where nothing may fall back to a narrower file-name encoding.
  if (!fixture::child()) {
    // rerun() sets the variable that child() looks for, so the child skips this step and does not
    // start a further one.
    EXPECT_EQ(fixture::rerun("Listing.NamesThatAreNotUtf8", {"LC_ALL=C", "LANG=C"}), 0);
  }
  Folder f;
  const QString pic = Fs::decodeName("\xe9t\xe9.jpg"), dir = Fs::decodeName("Dossier \xff");
  f.file(QString::fromUtf8("Ünïcode.jpg"));
  f.file(pic, 3);
  f.folder(dir);
  auto r = Listing::read(f.path());
  ASSERT_EQ(r.media.size(), 2u);
  ASSERT_EQ(r.folders.size(), 1u);
  // Media order is up to the file system, so the two files are told apart by size: 3 bytes for the
  // raw name, 0 for the other.
  const Item& raw = r.media[0].size == 3 ? r.media[0] : r.media[1];
  const Item& utf8 = r.media[0].size == 3 ? r.media[1] : r.media[0];
  EXPECT_EQ(Fs::encodeName(raw.path()), f.bytes(pic));
  EXPECT_EQ(utf8.name, QString::fromUtf8("Ünïcode.jpg"));
  EXPECT_EQ(Fs::encodeName(utf8.path()), f.bytes(QString::fromUtf8("Ünïcode.jpg")));
  EXPECT_EQ(Fs::encodeName(Listing::subfolders(f.path()).at(0).path()), f.bytes(dir));
}

TEST(Listing, Subfolders) {
  HiddenOff off;
  Folder f;
  f.folder("Zed");
  f.folder("alpha 10");
  f.folder("alpha 9");
  f.folder("Tool.app");
  f.folder("Shoot 2024.05");
  f.folder("elsewhere");
  // A link to a folder counts as a folder even with a picture's extension. The broken link and the
  // Finder alias lead to no folder and stay out.
  f.link(f.at("elsewhere"), "link.jpg");
  f.link(f.at("elsewhere"), "Link");
  f.link(f.at("nothing"), "broken");
  f.file("photo.jpg");
  f.file("README");
  QByteArray info(32, 0);
  info[8] = char(0x80);
  f.file("Old alias.jpg");
  f.attr("Old alias.jpg", "user.com.apple.FinderInfo", info);
  // The package is left out, while "Shoot 2024.05" stays, so a dot in the name does not make a
  // package.
  EXPECT_EQ(names(Listing::subfolders(f.path())),
            (QStringList{"alpha 9", "alpha 10", "elsewhere", "Link", "link.jpg", "Shoot 2024.05", "Zed"}));
  for (const Item& i : Listing::subfolders(f.path())) EXPECT_EQ(i.kind, Kind::folder);
}

TEST(Listing, ReadsAtOnceFromManyThreadsAndFromInsideThePool) {
  // Several panes read at once, and a read may itself run on a pool thread: none may wait for
  // a pool it occupies.
  Folder f;
  for (int i = 0; i < 300; ++i) f.file(QString("p%1.jpg").arg(i));
  // Atomic, because the calls may run on several threads at once. Reads that waited for each
  // other's threads would make this test hang rather than fail.
  std::atomic<int> good{0};
  Queues::apply(24, [&](std::size_t) {
    auto r = Listing::read(f.path());
    if (r.media.size() == 300 && !r.problem) ++good;
  });
  EXPECT_EQ(good.load(), 24);
}

TEST(Listing, ItemsCarryTagsAndTheOnlineFlag) {
  Folder f;
  f.file("cloud.mov");
  f.online("cloud.mov");
  f.file("tagged.jpg");
  f.attr("tagged.jpg", "user.com.apple.metadata:_kMDItemUserTags", Plist::binary(QVariantList{"Red\n6", "Client"}));
  // More attribute names than a small buffer holds.
  f.file("many.txt");
  // Listed with a closing zero byte each, these names take 10 × 25 + 70 × 26 = 2070 bytes. The tag
  // and online attributes added afterwards must still be found among them.
  for (int i = 0; i < 80; ++i)
    f.attr("many.txt", QString("user.padding-attribute-%1").arg(i).toUtf8().constData(), "x");
  f.attr("many.txt", "user.com.apple.metadata:_kMDItemUserTags", Plist::binary(QVariantList{"Blue"}));
  f.online("many.txt");
  auto r = Listing::read(f.path());
  ASSERT_EQ(r.media.size(), 2u);
  for (const Item& i : r.media) {
    // Checked on both items, so that neither a flag nor tags pass from one entry to its neighbour.
    EXPECT_EQ(i.online, i.name == "cloud.mov") << i.name.toStdString();
    const QStringList expected = i.name == "tagged.jpg" ? QStringList{"Red", "Client"} : QStringList();
    EXPECT_EQ(i.tags, expected) << i.name.toStdString();
  }
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_TRUE(r.files[0].online);
  EXPECT_EQ(r.files[0].tags, QStringList{"Blue"});
}
