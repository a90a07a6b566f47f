#include <sys/xattr.h>

#include "Fixture.h"
#include "files/Disk.h"

using namespace fixture;
using namespace FileActions;

class Binning : public fixture::Test {};

TEST_F(Binning, BinAndPutBackRemovesTheTrashInfo) {
  write(at("a.jpg"), "a");
  folder("f/g");
  const Outcome o = bin({u(at("a.jpg")), u(at("f")), u(at("none.jpg"))});
  ASSERT_EQ(o.moved.size(), 2u);
  EXPECT_EQ(o.problems.size(), 1);
  EXPECT_TRUE(o.problems[0].startsWith("none.jpg: ")) << o.problems[0].toStdString();
  const QString inBin = p(o.moved[0].to);
  EXPECT_TRUE(inBin.startsWith(binFiles() + "/")) << inBin.toStdString();
  EXPECT_EQ(read(inBin), "a");
  const QString info = binInfo() + "/" + QFileInfo(inBin).fileName() + ".trashinfo";
  ASSERT_TRUE(exists(info));
  EXPECT_TRUE(read(info).contains("Path=" + QUrl::toPercentEncoding(at("a.jpg"), "/")));

  const Outcome back = putBack(o.moved);
  EXPECT_TRUE(back.problems.isEmpty());
  // Last first.
  ASSERT_EQ(back.moved.size(), 2u);
  EXPECT_EQ(p(back.moved[0].to), at("f"));
  EXPECT_EQ(p(back.moved[1].to), at("a.jpg"));
  EXPECT_EQ(read(at("a.jpg")), "a");
  EXPECT_TRUE(QFileInfo(at("f/g")).isDir());
  EXPECT_FALSE(exists(info));
  EXPECT_FALSE(exists(inBin));
}

TEST_F(Binning, LinksGoToTheBinThemselves) {
  write(at("target.jpg"), "t");
  ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(at("dangling")).constData()), 0);
  ASSERT_EQ(::symlink("target.jpg", QFile::encodeName(at("link")).constData()), 0);
  const Outcome o = bin({u(at("dangling")), u(at("link"))});
  EXPECT_TRUE(o.problems.isEmpty()) << o.problems.join("\n").toStdString();
  ASSERT_EQ(o.moved.size(), 2u);
  for (const Moved& m : o.moved) {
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
  const auto refusal = std::make_exception_ptr(SystemError("refused", EACCES));
  const Moved m = binByHand(u(at("a.jpg")), refusal, u(binFolder));
  EXPECT_EQ(p(m.to), binFolder + "/a 3.jpg");
  EXPECT_EQ(read(binFolder + "/a 3.jpg"), "mine");
  EXPECT_EQ(read(binFolder + "/a.jpg"), "1");
  EXPECT_EQ(sentence([&] { binByHand(u(at("a.jpg")), refusal, u(binFolder)); }), "It is no longer there.");

  write(at("b.jpg"));
  ASSERT_EQ(::setxattr(QFile::encodeName(at("b.jpg")).constData(), "user.dataless", "1", 1, 0), 0);
  EXPECT_EQ(sentence([&] { binByHand(u(at("b.jpg")), refusal, u(binFolder)); }),
            "It is online only, and macOS does not let this app put it in the Bin. Right click it, choose "
            "Show in Finder and bin it there.");
  // A Bin that is not there (or on another disk) gives the refusal itself.
  write(at("c.jpg"));
  EXPECT_EQ(sentence([&] { binByHand(u(at("c.jpg")), refusal, u(at("nobin"))); }), "refused");
}

TEST_F(Binning, ByHandOnAnotherDiskReportsTheRefusal) {
  NEED_OTHER_DISK(disk, "1m");
  write(disk->path() + "/a.jpg");
  const auto refusal = std::make_exception_ptr(SystemError("a.jpg could not be moved to the Bin.", EACCES));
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
  const Case cases[] = {{"none", {}, true},
                        {"store", {".DS_Store"}, true},
                        {"hidden", {".DS_Store", ".hidden"}, false},
                        {"file", {"a.jpg"}, false}};
  for (const Case& c : cases) {
    folder(c.name);
    for (const char* e : c.entries)
      write(at(QString(c.name) + "/" + e));
    EXPECT_EQ(isEmptyFolder(u(at(c.name))), c.empty) << c.name;
  }
  EXPECT_FALSE(isEmptyFolder(u(at("missing"))));
}
