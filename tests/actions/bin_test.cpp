/*
 * Bins real files, folders and links, then checks where they landed, what the info file beside
 * them records and what a put back restores. The Moved values that bin returns are handed to
 * putBack, so they carry all it needs to find an item and its former place. The by-hand fallback
 * is called directly with a ready-made refusal, while real permission errors come from a child
 * process that has given up root. Failures are compared as whole sentences, since those are what
 * the user reads.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <functional>

#include "Fixture.h"
#include "common/ScopedEnv.h"
#include "files/Disk.h"
#include "platform/Fs.h"

using namespace fixture;
using namespace FileActions;

class Binning : public fixture::Test {};

TEST_F(Binning, BinAndPutBackRemovesTheTrashInfo) {
  write(at("a.jpg"), "a");
  folder("f/g");
  // The missing third item does not stop the batch: three go in, two are moved and one becomes a
  // problem line.
  const Outcome o = bin({u(at("a.jpg")), u(at("f")), u(at("none.jpg"))});
  ASSERT_EQ(o.moved.size(), 2u);
  EXPECT_EQ(o.problems.size(), 1);
  EXPECT_TRUE(o.problems[0].startsWith("none.jpg: ")) << o.problems[0].toStdString();
  const QString inBin = p(o.moved[0].to);
  EXPECT_TRUE(inBin.startsWith(binFiles() + "/")) << inBin.toStdString();
  EXPECT_EQ(read(inBin), "a");
  // An item and its info file are paired by name alone, so the name is taken from where the item
  // landed. The Bin may have given it another name than a.jpg.
  const QString info = binInfo() + "/" + QFileInfo(inBin).fileName() + ".trashinfo";
  ASSERT_TRUE(exists(info));
  // Slashes are left out of the percent encoding, so the recorded path keeps its separators.
  EXPECT_TRUE(read(info).contains("Path=" + QUrl::toPercentEncoding(at("a.jpg"), "/")));

  const Outcome back = putBack(o.moved);
  EXPECT_TRUE(back.problems.isEmpty());
  // Last first.
  ASSERT_EQ(back.moved.size(), 2u);
  // Binned as a.jpg, then f, so f is the first to come back and a.jpg the second.
  EXPECT_EQ(p(back.moved[0].to), at("f"));
  EXPECT_EQ(p(back.moved[1].to), at("a.jpg"));
  EXPECT_EQ(read(at("a.jpg")), "a");
  EXPECT_TRUE(QFileInfo(at("f/g")).isDir());
  EXPECT_FALSE(exists(info));
  EXPECT_FALSE(exists(inBin));
}

TEST_F(Binning, TrashInfoRecordsTheNameAsItsBytes) {
  // A name that is not UTF-8 is recorded byte for byte, so the desktop's Trash restores it to
  // the same name.
  const QByteArray rawName("caf\xe9.jpg");
  // The path is joined as bytes: a lone 0xE9 before a dot is not valid UTF-8, and a detour through
  // QString text could change it.
  const QByteArray rawPath = QFile::encodeName(dir_.path()) + "/" + rawName;
  const int fd = ::open(rawPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const Moved m = bin(u(Fs::decodeName(rawPath)));
  const QByteArray inBin = Fs::encodeName(p(m.to));
  // The part cut from the binned path still starts with its slash, so it joins onto the info
  // folder without another separator.
  const QByteArray info = QFile::encodeName(binInfo()) + inBin.mid(inBin.lastIndexOf('/')) + ".trashinfo";
  const int in = ::open(info.constData(), O_RDONLY);
  ASSERT_GE(in, 0) << info.toStdString();
  char text[4096];
  const ssize_t n = ::read(in, text, sizeof text);
  ::close(in);
  // A failed read gives -1, and QByteArray takes a negative length to mean text ending in a null
  // byte, which this buffer need not hold. Zero makes the check fail plainly instead. In the
  // expected line the odd byte appears as %E9.
  EXPECT_TRUE(QByteArray(text, n > 0 ? n : 0).contains("Path=" + rawPath.toPercentEncoding("/") + "\n"));
  EXPECT_TRUE(putBack({m}).problems.isEmpty());
  struct stat st;
  // Looking the file up by its original bytes shows that the name came back unchanged, not merely
  // something similar.
  EXPECT_EQ(::lstat(rawPath.constData(), &st), 0);
}

TEST_F(Binning, LinksGoToTheBinThemselves) {
  write(at("target.jpg"), "t");
  // This link points nowhere, so code that followed links would take the item for missing.
  ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(at("dangling")).constData()), 0);
  ASSERT_EQ(::symlink("target.jpg", QFile::encodeName(at("link")).constData()), 0);
  const Outcome o = bin({u(at("dangling")), u(at("link"))});
  EXPECT_TRUE(o.problems.isEmpty()) << o.problems.join("\n").toStdString();
  ASSERT_EQ(o.moved.size(), 2u);
  for (const Moved& m : o.moved) {
    // isSymLink looks at the link itself, so it holds for the dangling one too.
    EXPECT_TRUE(QFileInfo(p(m.to)).isSymLink()) << p(m.to).toStdString();
    EXPECT_TRUE(exists(binInfo() + "/" + QFileInfo(p(m.to)).fileName() + ".trashinfo"));
  }
  EXPECT_EQ(read(at("target.jpg")), "t");
  EXPECT_EQ(names(dir_.path()), QStringList{"target.jpg"});
  EXPECT_TRUE(putBack(o.moved).problems.isEmpty());
  EXPECT_EQ(names(dir_.path()), (QStringList{"dangling", "link", "target.jpg"}));
}

TEST_F(Binning, PutBackIntoATakenPlaceTakesTheNextName) {
  write(at("a.jpg"), "old");
  const Moved m = bin(u(at("a.jpg")));
  write(at("a.jpg"), "new");
  const Outcome back = putBack({m});
  ASSERT_EQ(back.moved.size(), 1u);
  // The number goes before the extension: a.jpg is taken, so the item becomes "a 2.jpg" and the
  // newer file is not overwritten.
  EXPECT_EQ(p(back.moved[0].to), at("a 2.jpg"));
  EXPECT_EQ(read(at("a 2.jpg")), "old");
  EXPECT_EQ(read(at("a.jpg")), "new");
  // Putting back what has gone: one line under the former name.
  const Outcome again = putBack({m});
  EXPECT_EQ(again.problems, QStringList{"a.jpg: It is no longer there."});
}

TEST_F(Binning, ByHandTakesNumberedNamesWithoutReadingTheBin) {
  const QString binFolder = folder("Bin");
  write(binFolder + "/a.jpg", "1");
  write(binFolder + "/a 2.jpg", "2");
  write(at("a.jpg"), "mine");
  // The fallback is given the error that made it necessary and reports that one when it cannot
  // help either. Here it is made up, so no real refusal is needed.
  const auto refusal = std::make_exception_ptr(SystemError("refused", EACCES));
  const Moved m = binByHand(u(at("a.jpg")), refusal, u(binFolder));
  // a.jpg and "a 2.jpg" are both taken, so the third try is the first to succeed.
  EXPECT_EQ(p(m.to), binFolder + "/a 3.jpg");
  EXPECT_EQ(read(binFolder + "/a 3.jpg"), "mine");
  EXPECT_EQ(read(binFolder + "/a.jpg"), "1");
  // The first call moved a.jpg away, so this one words the missing item and not the refusal it was
  // given.
  EXPECT_EQ(sentence([&] { binByHand(u(at("a.jpg")), refusal, u(binFolder)); }), "It is no longer there.");

  write(at("b.jpg"));
  // This attribute is what marks the file as online only for the fallback. The value is one byte
  // long, and flags of 0 allow creating or replacing it.
  ASSERT_EQ(::setxattr(QFile::encodeName(at("b.jpg")).constData(), "user.dataless", "1", 1, 0), 0);
  EXPECT_EQ(sentence([&] { binByHand(u(at("b.jpg")), refusal, u(binFolder)); }),
            "It is online only, and the system does not let this app put it in the Bin. Right click it, choose "
            "Show in Files and bin it there.");
  // The 500th try is the last.
  write(at("d.jpg"));
  const QString full = folder("FullBin");
  write(full + "/d.jpg");
  // The plain d.jpg is the first try and the numbers 2 to 500 are the other 499, so all 500
  // candidates are taken.
  for (int i = 2; i <= 500; ++i) write(full + QString("/d %1.jpg").arg(i));
  EXPECT_EQ(sentence([&] { binByHand(u(at("d.jpg")), refusal, u(full)); }), "No free name could be found in the Bin.");
  EXPECT_TRUE(exists(at("d.jpg")));
  // A Bin that is not there (or on another disk) gives the refusal itself.
  write(at("c.jpg"));
  EXPECT_EQ(sentence([&] { binByHand(u(at("c.jpg")), refusal, u(at("nobin"))); }), "refused");
}

TEST_F(Binning, ByHandOnAnotherDiskReportsTheRefusal) {
  NEED_OTHER_DISK(disk, "1m");
  write(disk->path() + "/a.jpg");
  const auto refusal = std::make_exception_ptr(SystemError("a.jpg could not be moved to the Bin.", EACCES));
  // A rename cannot cross file systems. The sentence expected is the one from the refusal passed
  // in, not one about the two disks.
  EXPECT_EQ(sentence([&] { binByHand(u(disk->path() + "/a.jpg"), refusal, u(folder("Bin"))); }),
            "a.jpg could not be moved to the Bin.");
  EXPECT_TRUE(exists(disk->path() + "/a.jpg"));
}

TEST_F(Binning, EmptyFolderTest) {
  struct Case {
    const char* name;
    std::vector<const char*> entries;
    bool empty;
  };
  // A .DS_Store alone still counts as empty, but another hidden file does not, since it may be
  // something the user put there.
  const Case cases[] = {{"none", {}, true},
                        {"store", {".DS_Store"}, true},
                        {"hidden", {".DS_Store", ".hidden"}, false},
                        {"file", {"a.jpg"}, false}};
  for (const Case& c : cases) {
    folder(c.name);
    for (const char* e : c.entries) write(at(QString(c.name) + "/" + e));
    EXPECT_EQ(isEmptyFolder(u(at(c.name))), c.empty) << c.name;
  }
  // A missing folder is not an empty one, so a caller cannot mistake the one for the other.
  EXPECT_FALSE(isEmptyFolder(u(at("missing"))));
}

TEST_F(Binning, ItemsOnAnotherDiskGoToThatDisksTrash) {
  NEED_OWN_TMPFS(disk, "1m");
  write(disk->path() + "/album/a.jpg", "a");
  const Moved m = bin(u(disk->path() + "/album/a.jpg"));
  // A disk other than the home one has its own Trash at its top, named after the user's number:
  // user 1000 gets .Trash-1000.
  const QString trash = disk->path() + "/.Trash-" + QString::number(::getuid());
  EXPECT_EQ(p(m.to), trash + "/files/a.jpg");
  // On such a disk the path is recorded relative to the disk's top folder, so it holds wherever
  // the disk is mounted. The line breaks on both sides rule out an absolute path that merely ends
  // the same way.
  EXPECT_TRUE(read(trash + "/info/a.jpg.trashinfo").contains("\nPath=album/a.jpg\n"));
  EXPECT_TRUE(putBack({m}).problems.isEmpty());
  EXPECT_EQ(read(disk->path() + "/album/a.jpg"), "a");
  EXPECT_FALSE(exists(trash + "/info/a.jpg.trashinfo"));
}

namespace {
// Runs body in a child process as the user nobody and returns the sentence it hands back;
// "<hung>" when the child had to be stopped.
QString asNobody(const std::function<QString()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  // Only the child gives up root, which it could not take back. The parent keeps it for the rest
  // of the test.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(10);
    // The order matters: once setuid has run, the process may no longer change its groups. A
    // failure here exits normally with nothing written, so the caller gets an empty sentence and
    // its comparison fails.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    const QByteArray text = body().toUtf8();
    // The sentence travels as UTF-8 bytes. Leaving through _exit afterwards keeps the child from
    // running the exit handlers and flushing the buffers it shares with the test program.
    [[maybe_unused]] ssize_t w = ::write(fds[1], text.constData(), size_t(text.size()));
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent's own write end is closed by now. Were it still open, the read loop would never see
  // the end of the data.
  QByteArray got;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The alarm ends the child by a signal, which is not a normal exit. A crash is reported the same
  // way.
  if (!WIFEXITED(status)) return "<hung>";
  return QString::fromUtf8(got);
}
}  // namespace

TEST_F(Binning, RefusalsAreSentencesNeverHangs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as the user nobody";
  // A folder nobody may not change, and a home whose Trash nobody may not write.
  write(at("locked/a.jpg"), "a");
  ::chmod(QFile::encodeName(at("locked")).constData(), 0755);
  // The case folder and the test run's own folders above it (made by main) must be reachable.
  const QString runRoot = QFileInfo(QDir::tempPath()).path();
  // QTemporaryDir makes folders only their owner can enter, so nobody could not reach the files
  // below. The name check keeps the chmod to folders made for this run.
  for (const QString& d : {dir_.path(), QDir::tempPath(), runRoot})
    if (d.contains("zr-actions-")) ::chmod(QFile::encodeName(d).constData(), 0755);
  folder("home/.local/share/Trash/files");
  folder("home/.local/share/Trash/info");
  write(at("open/b.jpg"), "b");
  ::chmod(QFile::encodeName(at("open")).constData(), 0777);
  ::chmod(QFile::encodeName(at("open/b.jpg")).constData(), 0666);
  // A Trash nobody may write: the refusal to leave the locked folder is tried by hand, and
  // worded as the rename's permission error.
  folder("home2/.local/share/Trash/files");
  folder("home2/.local/share/Trash/info");
  for (const char* f : {"home2/.local/share/Trash/files", "home2/.local/share/Trash/info"})
    ::chmod(QFile::encodeName(at(f)).constData(), 0777);
  // The child inherits the environment at the fork, so the data folder has to be chosen before
  // asNobody is called.
  const ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(at("home2/.local/share")));
  const QString locked = asNobody([&] { return sentence([&] { bin(u(at("locked/a.jpg"))); }); });
  data.set(QFile::encodeName(at("home/.local/share")));
  // The reverse of the case before: the item may leave its folder, but the Trash cannot take it.
  const QString fullBin = asNobody([&] { return sentence([&] { bin(u(at("open/b.jpg"))); }); });
  const QString rename =
      asNobody([&] { return sentence([&] { FileActions::rename(u(at("locked/a.jpg")), "c.jpg"); }); });
  // A folder whose second file cannot be read: the copy fails and leaves nothing behind.
  write(at("secret/a.txt"), "a");
  // b.txt belongs to root and becomes readable by root alone, while a.txt stays readable, so just
  // one of the two files stands in the way of the copy.
  write(at("secret/b.txt"), "b");
  ::chmod(QFile::encodeName(at("secret/b.txt")).constData(), 0600);
  ::chmod(QFile::encodeName(at("secret/a.txt")).constData(), 0644);
  const QString unreadable = asNobody([&] { return sentence([&] { copy(u(at("secret")), u(at("open"))); }); });
  EXPECT_EQ(unreadable, "secret could not be copied because you do not have permission.");
  EXPECT_EQ(names(at("open")), QStringList{"b.jpg"});
  EXPECT_EQ(locked, "The system does not allow this app to change it.");
  EXPECT_EQ(fullBin, "b.jpg could not be moved to the Bin because you do not have permission.");
  EXPECT_EQ(rename, "The system does not allow this app to change it.");
  EXPECT_EQ(read(at("locked/a.jpg")), "a");
  EXPECT_EQ(read(at("open/b.jpg")), "b");
}

// Names of 250 to 255 bytes go to the Bin under a shortened name (the info file's own name
// must fit too) and come back under their own; a second one of the same name takes the next.
TEST_F(Binning, NamesAtTheLengthLimitAreBinnedAndPutBack) {
  const QString e = QString::fromUtf8("é");  // two bytes
  // The info file adds the 10 bytes of .trashinfo, so a name of 250 bytes would need 260 where 255
  // is the limit. The sums are 246 + 4, 251 + 4, 125 * 2 + 5, 255, and 200 + 1 + 54.
  struct Case {
    const char* what;
    QString name;
    bool folder;
  } cases[] = {
      {"250 bytes", QString(246, 'a') + ".jpg", false},
      {"255 bytes", QString(251, 'b') + ".jpg", false},
      {"255 bytes of two-byte letters", QString(125, e[0]) + "c.jpg", false},
      {"a folder of 255 bytes", QString(255, 'd'), true},
      {"no short extension", QString(200, 'e') + "." + QString(54, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The limit counts bytes, not letters: the name with 125 two-byte letters has 130 characters
    // but 255 bytes.
    ASSERT_LE(Fs::encodeName(c.name).size(), 255);
    std::vector<Moved> moves;
    // The second round bins another item of the same name while the first is still in the Bin, so
    // the shortened name is taken already. The contents 0 and 1 tell the two apart.
    for (int round = 0; round < 2; ++round) {
      if (c.folder)
        folder(c.name + "/inside");
      else
        write(at(c.name), QByteArray::number(round));
      const Moved m = bin(u(at(c.name)));
      EXPECT_FALSE(exists(at(c.name)));
      const QString inBin = p(m.to);
      EXPECT_TRUE(inBin.startsWith(binFiles() + "/"));
      EXPECT_TRUE(exists(binInfo() + "/" + QFileInfo(inBin).fileName() + ".trashinfo"));
      moves.push_back(m);
    }
    EXPECT_NE(moves[0].to, moves[1].to);
    // Only the second item is put back, so the file must hold 1. A mix-up of the two shortened
    // names would bring back 0.
    const Outcome back = putBack({moves[1]});
    EXPECT_TRUE(back.problems.isEmpty()) << back.problems.join("; ").toStdString();
    EXPECT_TRUE(exists(at(c.name)));
    if (!c.folder) {
      EXPECT_EQ(read(at(c.name)), "1");
    }
  }
}
