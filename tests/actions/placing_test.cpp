/*
 * Exercises placing, copying, duplicating and delivering on real files, plus the rename that must
 * not replace its target. Each test builds a small tree with the fixture's helpers, runs the
 * actions on URLs, then reads the disk back to check the result and what had to stay as it was.
 * Calls on a single item report failure by throwing, and sentence() turns that into text; the list
 * forms return an Outcome with a problem line for a failed item. Two tests switch shared state,
 * the rename fallback and Disk's home folder, and set it back before they end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QDateTime>

#include "Fixture.h"
#include "files/Disk.h"
#include "platform/Copy.h"

using namespace fixture;
using namespace FileActions;

class Placing : public fixture::Test {};

TEST_F(Placing, PlaceTakesTheNextFreeName) {
  write(at("a.jpg"), "mine");
  write(at("to/a.jpg"), "one");
  write(at("to/a 2.jpg"), "two");
  // The names a.jpg and "a 2.jpg" are both taken, so the count goes on to 3, set before the
  // extension.
  const Moved m = place(u(at("a.jpg")), u(at("to")));
  EXPECT_EQ(p(m.to), at("to/a 3.jpg"));
  EXPECT_EQ(read(at("to/a 3.jpg")), "mine");
  EXPECT_EQ(read(at("to/a.jpg")), "one");
  EXPECT_EQ(read(at("to/a 2.jpg")), "two");
  EXPECT_FALSE(exists(at("a.jpg")));
}

TEST_F(Placing, FolderCannotGoInsideItself) {
  folder("f/sub");
  // The folder itself counts as inside, as does a child of it; copy refuses the child just as
  // place does.
  EXPECT_EQ(sentence([&] { place(u(at("f")), u(at("f"))); }), "A folder cannot go inside itself.");
  EXPECT_EQ(sentence([&] { place(u(at("f")), u(at("f/sub"))); }), "A folder cannot go inside itself.");
  EXPECT_EQ(sentence([&] { copy(u(at("f")), u(at("f/sub"))); }), "A folder cannot go inside itself.");
  // A name that merely begins the same is another folder.
  folder("f2");
  // The path of f is a plain text prefix of the path of f2, so comparing without the separator
  // would refuse this move. It also takes f away, hence the fresh folder for the next case.
  EXPECT_NO_THROW(place(u(at("f")), u(at("f2"))));
  // A link to a folder is a file: no such test.
  folder("g");
  // The link leads back to g, so a check that followed it would see g being copied into itself.
  ASSERT_EQ(::symlink(QFile::encodeName(at("g")).constData(), QFile::encodeName(at("g/link")).constData()), 0);
  EXPECT_NO_THROW(copy(u(at("g/link")), u(at("g"))));
}

TEST_F(Placing, GoneItemOrFolder) {
  write(at("a.jpg"));
  // A single call gives the bare sentence; the batch forms put the item's name and a colon before
  // it.
  EXPECT_EQ(sentence([&] { place(u(at("none.jpg")), u(dir_.path())); }), "It is no longer there.");
  EXPECT_EQ(sentence([&] { copy(u(at("none.jpg")), u(dir_.path())); }), "It is no longer there.");
  EXPECT_EQ(sentence([&] { place(u(at("a.jpg")), u(at("gone"))); }), "The folder gone is no longer there.");
  // copy has no folder test: the copy engine's own sentence.
  EXPECT_EQ(sentence([&] { copy(u(at("a.jpg")), u(at("gone"))); }),
            "a.jpg could not be copied because the folder gone is not there.");
}

TEST_F(Placing, BatchMoveLeavesItemsAlreadyThere) {
  write(at("a.jpg"));
  write(at("to/b.jpg"));
  // One item to move, one already in the target and one missing. The second must be neither moved
  // nor reported: treating it as a clash with itself would turn it into "b 2.jpg".
  const Outcome o = move({u(at("a.jpg")), u(at("to/b.jpg")), u(at("none.jpg"))}, u(at("to")));
  ASSERT_EQ(o.moved.size(), 1u);
  EXPECT_EQ(o.moved[0], (Moved{u(at("a.jpg")), u(at("to/a.jpg"))}));
  EXPECT_EQ(o.problems, QStringList{"none.jpg: It is no longer there."});
  EXPECT_EQ(names(at("to")), (QStringList{"a.jpg", "b.jpg"}));
}

TEST_F(Placing, BatchCopyIntoOwnFolderDuplicates) {
  write(at("photo.jpg"), "p");
  write(at("other/x.png"), "x");
  // The photo already lives in the target folder, so its copy gets the "copy" suffix; x.png comes
  // from elsewhere, finds its name free and keeps it.
  Outcome o = copy({u(at("photo.jpg")), u(at("other/x.png"))}, u(dir_.path()));
  EXPECT_EQ(o.created, (QList<QUrl>{u(at("photo copy.jpg")), u(at("x.png"))}));
  // The list type is spelled out because a braced single URL would also fit the overload that
  // takes one item. "photo copy.jpg" now exists, so the number 2 follows the suffix.
  o = copy(QList<QUrl>{u(at("photo.jpg"))}, u(dir_.path()));
  EXPECT_EQ(o.created, QList<QUrl>{u(at("photo copy 2.jpg"))});
  EXPECT_EQ(read(at("photo copy 2.jpg")), "p");
  o = duplicate(QList<QUrl>{u(at("other")), u(at("none"))});
  EXPECT_EQ(o.created, QList<QUrl>{u(at("other copy"))});
  EXPECT_EQ(o.problems, QStringList{"none: It is no longer there."});
  EXPECT_EQ(read(at("other copy/x.png")), "x");
}

TEST_F(Placing, CopyKeepsLinksModesTimesAndAttributes) {
  write(at("src/pic.jpg"), QByteArray(200000, 'p'));
  write(at("src/deep/er/note.txt"), "n");
  const QByteArray pic = QFile::encodeName(at("src/pic.jpg"));
  ASSERT_EQ(::setxattr(pic.constData(), "user.com.apple.metadata:_kMDItemUserTags", "tags", 4, 0), 0);
  ASSERT_EQ(::setxattr(QFile::encodeName(at("src")).constData(), "user.com.rediza.zaruruz.colour", "c", 1, 0), 0);
  // This marker must not travel with the copy, which holds the real bytes; the other two
  // attributes must.
  ASSERT_EQ(::setxattr(pic.constData(), "user.dataless", "1", 1, 0), 0);
  ASSERT_EQ(::chmod(pic.constData(), 0640), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(at("src/deep")).constData(), 0750), 0);
  // The target is stored as relative text, so the same text in the copy leads to the copied
  // picture.
  ASSERT_EQ(::symlink("pic.jpg", QFile::encodeName(at("src/link")).constData()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(at("src/dangling")).constData()), 0);
  // A FIFO that would block any reader: it must be made anew, never opened.
  ASSERT_EQ(::mkfifo(QFile::encodeName(at("src/pipe.jpg")).constData(), 0600), 0);
  // The first entry is the access time, the second the modification time; only the second is
  // checked. The times are set after the tree is filled, because adding an entry to a folder
  // renews its modification time. A copy has to keep to the same order.
  const struct timespec old[2] = {{1000000000, 5}, {1200000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, pic.constData(), old, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at("src/deep")).constData(), old, 0), 0);

  const QUrl made = copy(u(at("src")), u(folder("dst")));
  const QString c = p(made);
  ASSERT_EQ(c, at("dst/src"));
  EXPECT_EQ(read(c + "/pic.jpg"), read(at("src/pic.jpg")));
  EXPECT_EQ(read(c + "/deep/er/note.txt"), "n");
  struct stat st;
  // lstat looks at the entry itself, so a link replaced by the file it leads to would show up in
  // the checks below.
  ASSERT_EQ(::lstat(QFile::encodeName(c + "/pic.jpg").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  // The odd nanoseconds catch a copy that keeps whole seconds only.
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  ASSERT_EQ(::lstat(QFile::encodeName(c + "/deep").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  // The attribute is stored without a closing zero; the zeroed buffer supplies it for the string
  // comparison after 4 bytes are read.
  char value[16] = {};
  EXPECT_EQ(::getxattr(QFile::encodeName(c + "/pic.jpg").constData(), "user.com.apple.metadata:_kMDItemUserTags", value,
                       sizeof value),
            4);
  EXPECT_STREQ(value, "tags");
  EXPECT_LT(::getxattr(QFile::encodeName(c + "/pic.jpg").constData(), "user.dataless", value, sizeof value), 0);
  EXPECT_EQ(::getxattr(QFile::encodeName(c).constData(), "user.com.rediza.zaruruz.colour", value, sizeof value), 1);
  ASSERT_EQ(::lstat(QFile::encodeName(c + "/link").constData(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // symLinkTarget gives an absolute path, worked out from the link's own folder, so this must name
  // the picture in the copy and not the one in src.
  EXPECT_EQ(QFile::symLinkTarget(c + "/link"), c + "/pic.jpg");
  ASSERT_EQ(::lstat(QFile::encodeName(c + "/dangling").constData(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(QFile::encodeName(c + "/pipe.jpg").constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Placing, CopyOfSetUserProgramDropsTheBit) {
  write(at("tool"), "#!/bin/sh\n");
  ASSERT_EQ(::chmod(QFile::encodeName(at("tool")).constData(), 04755), 0);
  const QUrl c = copy(u(at("tool")), u(folder("to")));
  struct stat st;
  ASSERT_EQ(::lstat(QFile::encodeName(p(c)).constData(), &st), 0);
  // The mask 07777 keeps the set-user bit in view: 04755 must come out as 0755, with the other
  // permissions unchanged.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(Placing, RenameFallbackNeverReplaces) {
  // As on a file system without RENAME_NOREPLACE.
  Copy::forceRenameFallback(true);
  write(at("a"), "a");
  write(at("b"), "b");
  folder("d1/inner");
  folder("d2");
  write(at("d2/keep"), "k");
  // The result is an errno value, with 0 for success. A taken name must give EEXIST for files and
  // folders alike.
  EXPECT_EQ(Copy::exclusiveRename(QFile::encodeName(at("a")), QFile::encodeName(at("b"))), EEXIST);
  EXPECT_EQ(Copy::exclusiveRename(QFile::encodeName(at("d1")), QFile::encodeName(at("d2"))), EEXIST);
  EXPECT_EQ(Copy::exclusiveRename(QFile::encodeName(at("a")), QFile::encodeName(at("c"))), 0);
  EXPECT_EQ(Copy::exclusiveRename(QFile::encodeName(at("d1")), QFile::encodeName(at("d3"))), 0);
  // The switch outlives the test. The checks before it are EXPECTs, which do not return early, so
  // it is turned off even when one fails.
  Copy::forceRenameFallback(false);
  EXPECT_EQ(read(at("b")), "b");
  EXPECT_EQ(read(at("c")), "a");
  EXPECT_EQ(read(at("d2/keep")), "k");
  EXPECT_TRUE(QFileInfo(at("d3/inner")).isDir());
  // The full listing also shows that the fallback leaves no helper entry behind.
  EXPECT_EQ(names(dir_.path()), (QStringList{"b", "c", "d2", "d3"}));
}

TEST_F(Placing, OnlineOnlyItemsStayInTheirCloudFolder) {
  const QString home = folder("home");
  const QString cloud = folder("home/Library/CloudStorage/Box");
  // Disk looks for cloud folders under the home it is given, so the made-up home makes Box one of
  // them.
  Disk::resetForTests({}, home);
  write(cloud + "/album/p.jpg");
  write(cloud + "/q.jpg");
  folder("home/Library/CloudStorage/Box/inside");
  ASSERT_EQ(::setxattr(QFile::encodeName(cloud + "/album/p.jpg").constData(), "user.dataless", "1", 1, 0), 0);
  ASSERT_EQ(::setxattr(QFile::encodeName(cloud + "/q.jpg").constData(), "user.dataless", "1", 1, 0), 0);
  // The album has no marker of its own, only the picture in it has, so the check must look inside
  // folders.
  EXPECT_EQ(sentence([&] { place(u(cloud + "/album"), u(folder("out"))); }),
            "It is online only. Download it first, then move it out of Box.");
  EXPECT_EQ(sentence([&] { place(u(cloud + "/q.jpg"), u(at("out"))); }),
            "It is online only. Download it first, then move it out of Box.");
  // The refused move left q.jpg where it was, and a move that stays within Box is allowed.
  EXPECT_NO_THROW(place(u(cloud + "/q.jpg"), u(cloud + "/inside")));
  Disk::resetForTests({}, QDir::homePath());
}

TEST_F(Placing, DeliverTakesAFreeName) {
  write(at("scratch/out.jpg"), "new");
  write(at("to/Beach.jpg"), "old");
  // The free name is sought from the name asked for, Beach.jpg, and not from the scratch file's
  // out.jpg.
  const QUrl d = deliver(u(at("scratch/out.jpg")), u(at("to")), "Beach.jpg");
  EXPECT_EQ(p(d), at("to/Beach 2.jpg"));
  EXPECT_EQ(read(at("to/Beach 2.jpg")), "new");
  EXPECT_EQ(read(at("to/Beach.jpg")), "old");
}

// A delivery that runs out of room names the file by the name it was to have, never by the
// scratch file it came from.
TEST_F(Placing, DeliveringToAFullDiskNamesTheNewFile) {
  NEED_OWN_TMPFS(disk, "1m");
  // 1500 KiB cannot fit on a disk of 1 MiB, so the write fails part-way; the partial file must go
  // and the source must stay whole.
  write(at("scratch/out.jpg"), QByteArray(1500 * 1024, 'j'));
  EXPECT_EQ(sentence([&] { deliver(u(at("scratch/out.jpg")), u(disk->path()), "Beach.jpg"); }),
            "Beach.jpg could not be copied because there is not enough space.");
  EXPECT_EQ(names(disk->path()), QStringList{});
  EXPECT_EQ(read(at("scratch/out.jpg")).size(), 1500 * 1024);
}

TEST_F(Placing, MoveToAnotherDiskCopiesThenBins) {
  NEED_OTHER_DISK(disk, "16m");
  write(at("album/a.jpg"), QByteArray(100000, 'a'));
  write(at("album/b/c.jpg"), "c");
  // A plain file holds the name, yet it counts as taken for a folder too, giving "album 2".
  write(disk->path() + "/album", "taken");
  const Moved m = place(u(at("album")), u(disk->path()));
  EXPECT_EQ(p(m.to), disk->path() + "/album 2");
  EXPECT_EQ(read(disk->path() + "/album 2/a.jpg"), QByteArray(100000, 'a'));
  EXPECT_EQ(read(disk->path() + "/album 2/b/c.jpg"), "c");
  EXPECT_FALSE(exists(at("album")));
  // The source is in the Bin, not deleted.
  EXPECT_EQ(read(binFiles() + "/album/b/c.jpg"), "c");
  EXPECT_TRUE(exists(binInfo() + "/album.trashinfo"));

  // Delivering out of a scratch folder on the other disk copies; the scratch file stays.
  write(disk->path() + "/scratch/out.png", "png");
  write(at("out.png"), "old");
  const QUrl d = deliver(u(disk->path() + "/scratch/out.png"), u(dir_.path()), "out.png");
  EXPECT_EQ(p(d), at("out 2.png"));
  EXPECT_EQ(read(at("out 2.png")), "png");
  EXPECT_EQ(read(at("out.png")), "old");
  EXPECT_TRUE(exists(disk->path() + "/scratch/out.png"));
}

TEST_F(Placing, FailedCopyAcrossDisksLeavesTheSourceWhole) {
  NEED_OWN_TMPFS(disk, "1m");
  // Two files, the second too large for the small disk: the copy fails half-way.
  write(at("big/1.bin"), QByteArray(600 * 1024, '1'));
  // 600 KiB and 900 KiB each fit alone in 1024 KiB but not together, so the copy fails on the
  // second file in whichever order they are read.
  write(at("big/2.bin"), QByteArray(900 * 1024, '2'));
  const Outcome o = move({u(at("big"))}, u(disk->path()));
  EXPECT_TRUE(o.moved.empty());
  ASSERT_EQ(o.problems.size(), 1);
  EXPECT_TRUE(o.problems[0].startsWith("big: ")) << o.problems[0].toStdString();
  EXPECT_TRUE(o.problems[0].contains("not enough space")) << o.problems[0].toStdString();
  EXPECT_EQ(read(at("big/1.bin")), QByteArray(600 * 1024, '1'));
  EXPECT_EQ(read(at("big/2.bin")), QByteArray(900 * 1024, '2'));
  // No half copy is left looking like a whole one, and nothing went to the Bin.
  EXPECT_EQ(names(disk->path()), QStringList{});
  // The source may go to the Bin only once the whole copy stands.
  EXPECT_FALSE(exists(binFiles() + "/big"));
}
