// The Linux file-system layer: names as bytes, the flags word, the download switch,
// attributes, property lists and the name order.
#include "Fixture.h"
#include "common/BinaryPlist.h"

#include "platform/Collation.h"
#include "platform/Fs.h"
#include "platform/Plist.h"
#include "platform/Xattr.h"

#include <QDateTime>
#include <QVariantMap>

#include <cerrno>
#include <algorithm>
#include <numeric>
#include <set>
#include <thread>

using fixture::Folder;

// Linux names are arbitrary bytes, so decoding must lose nothing: a file whose name came back
// changed could no longer be opened.
TEST(FsNames, BytesSurviveTheRoundTrip) {
  const QByteArray cases[] = {
      "plain.jpg",         "caf\xc3\xa9.jpg",
      "caf\xe9.jpg",  // Latin-1 byte, not UTF-8
      "\xff\xfe",          "a\xc3",
      "\xed\xa0\x80",  // truncated, encoded surrogate
      "\xc0\xaf",          "\xf4\x90\x80\x80",
      "\xf0\x9f\x93\xb7x",  // overlong, above U+10FFFF, emoji
  };
  for (const QByteArray& raw : cases) {
    const QString name = Fs::decodeName(raw);
    EXPECT_EQ(Fs::encodeName(name), raw) << raw.toHex().toStdString();
    // Qt's own decoder replaces invalid bytes, so its round trip changes exactly the names that
    // need raw-byte handling. "caf\xe9.jpg" changes and must be reported; the emoji name does not.
    EXPECT_EQ(Fs::hasRawBytes(name), QString::fromUtf8(raw).toUtf8() != raw) << raw.toHex().toStdString();
  }
  EXPECT_EQ(Fs::decodeName("caf\xc3\xa9"), QString::fromUtf8("café"));
}

// The flags come from two separate sources, the folder's .hidden list and a mark on the file, and
// a plain file has neither.
TEST(Stat, FlagsWordComesFromHiddenListAndDatalessMark) {
  Folder f;
  f.file("shown.jpg");
  f.file("secret.jpg", 10);
  f.file("cloud.jpg");
  f.hide("secret.jpg");
  f.online("cloud.jpg");
  EXPECT_EQ(Fs::lstat(f.at("shown.jpg"))->flags, 0u);
  EXPECT_EQ(Fs::lstat(f.at("secret.jpg"))->flags, Fs::hiddenFlag);
  EXPECT_EQ(Fs::lstat(f.at("secret.jpg"))->size, 10);
  EXPECT_EQ(Fs::lstat(f.at("cloud.jpg"))->flags, Fs::datalessFlag);
  // A missing file gives an empty result, not a zeroed record.
  EXPECT_FALSE(Fs::lstat(f.at("missing")));

  // The cached .hidden list follows changes to the file.
  f.hide("shown.jpg");
  // The lstat calls above have already used the list for this folder, so a stale cache would still
  // report 0 here.
  EXPECT_EQ(Fs::lstat(f.at("shown.jpg"))->flags, Fs::hiddenFlag);
  QFile::remove(f.at(".hidden"));
  // Deleting the list must unhide its files too; an absent .hidden counts as empty.
  EXPECT_EQ(Fs::lstat(f.at("secret.jpg"))->flags, 0u);
}

TEST(Stat, LinksAreNotFollowed) {
  Folder f;
  f.folder("real");
  f.link(f.at("real"), "link");
  f.link(f.at("nowhere"), "dangling");
  EXPECT_TRUE(Fs::lstat(f.at("link"))->isLink());
  // Following this link would fail, as its target does not exist; the link itself still has to be
  // reported.
  EXPECT_TRUE(Fs::lstat(f.at("dangling"))->isLink());
  EXPECT_TRUE(Fs::lstat(f.at("real"))->isDir());
}

// The switch is on for as long as a DownloadsOff object lives, and only for the thread that made
// it.
TEST(Downloads, SwitchIsPerThreadNestsAndRestores) {
  EXPECT_FALSE(Fs::downloadsOff());
  {
    Fs::DownloadsOff outer;
    EXPECT_TRUE(Fs::downloadsOff());
    // Starts as true so that the check below fails unless the other thread really reported false.
    bool otherThread = true;
    std::thread([&] { otherThread = Fs::downloadsOff(); }).join();
    EXPECT_FALSE(otherThread);
    {
      Fs::DownloadsOff inner;
      EXPECT_TRUE(Fs::downloadsOff());
    }
    // The end of the inner scope must not turn downloads back on while the outer one lives.
    EXPECT_TRUE(Fs::downloadsOff());
  }
  EXPECT_FALSE(Fs::downloadsOff());
}

// Opening a placeholder may start a download, so with the switch on it is refused with EAGAIN,
// while files with local content open as usual.
TEST(Downloads, PlaceholdersAreNotReadWhileOff) {
  Folder f;
  f.file("cloud.jpg", 5);
  f.online("cloud.jpg");
  f.file("local.jpg", 5);
  ::mkfifo(f.bytes("pipe.jpg").constData(), 0644);
  {
    Fs::DownloadsOff off;
    // Cleared first, so the EAGAIN seen below can only come from this call.
    errno = 0;
    EXPECT_EQ(Fs::openForReading(f.at("cloud.jpg")), -1);
    EXPECT_EQ(errno, EAGAIN);
    int fd = Fs::openForReading(f.at("local.jpg"));
    EXPECT_GE(fd, 0);
    ::close(fd);
  }
  // The pipe has no writer, so an ordinary blocking open for reading would wait here for ever. The
  // refusal does not depend on the switch, which is off again by now.
  EXPECT_EQ(Fs::openForReading(f.at("pipe.jpg")), -1);  // never blocks on a FIFO
  EXPECT_EQ(errno, EINVAL);
  // The same placeholder opens once the DownloadsOff object is gone.
  int fd = Fs::openForReading(f.at("cloud.jpg"));
  EXPECT_GE(fd, 0);
  ::close(fd);

  EXPECT_TRUE(Fs::download(f.at("cloud.jpg")));
  // A finished download takes the mark off, so the file then counts as local.
  EXPECT_EQ(Fs::lstat(f.at("cloud.jpg"))->flags & Fs::datalessFlag, 0u);
}

// set and remove return 0 or an error number, whereas get returns an empty optional and leaves the
// reason in errno.
TEST(Xattr, MacNamesMapToUserNamespace) {
  Folder f;
  f.file("a");
  f.folder("d");
  f.link(f.at("d"), "l");
  EXPECT_EQ(Xattr::set(f.at("a"), "com.apple.FinderInfo", QByteArray(32, 'x')), 0);
  char buf[64];
  // Read with the system call, not Xattr::get, to prove the name really stored; a set and get that
  // shared a wrong prefix would still agree with each other.
  EXPECT_EQ(::getxattr(f.bytes("a").constData(), "user.com.apple.FinderInfo", buf, sizeof buf), 32);
  EXPECT_EQ(Xattr::get(f.at("a"), "com.apple.FinderInfo"), QByteArray(32, 'x'));
  EXPECT_FALSE(Xattr::get(f.at("a"), "nothing"));
  EXPECT_EQ(errno, ENODATA);
  // Linux keeps no user attributes on links: the link's own attribute is refused, and the
  // target's is not read through it.
  EXPECT_EQ(Xattr::set(f.at("d"), "k", "v"), 0);
  EXPECT_FALSE(Xattr::get(f.at("l"), "k"));
  // The third argument asks for the link to be followed, which reaches the attribute on the
  // folder.
  EXPECT_EQ(Xattr::get(f.at("l"), "k", true), QByteArray("v"));
  EXPECT_NE(Xattr::set(f.at("l"), "k", "v"), 0);
  EXPECT_EQ(Xattr::remove(f.at("a"), "com.apple.FinderInfo"), 0);
  EXPECT_EQ(Xattr::remove(f.at("a"), "com.apple.FinderInfo"), ENODATA);
}

// One value of each kind goes through both formats and must come back equal, with types intact:
// bytes stay bytes and the date stays a date.
TEST(Plist, ReadsBinaryAndXmlAndWritesBinary) {
  const QVariantMap value{{"name", "Zaruruz!"},
                          {"count", qint64(42)},
                          {"ratio", 0.5},
                          {"on", true},
                          {"bytes", QByteArray("\x00\x01", 2)},
                          {"when", QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
                          {"list", QVariantList{"a", "b"}}};
  const QByteArray bin = Plist::binary(value);
  ASSERT_TRUE(bin.startsWith("bplist00"));
  const QByteArray xml = Plist::xml(value);
  ASSERT_TRUE(xml.contains("<plist"));
  for (const QByteArray& bytes : {bin, xml}) {
    auto back = Plist::parse(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap(), value);
  }
  const char* handWritten = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                            "<string>Red\n6</string><string>Project X</string></array></plist>";
  // The line break inside a string is part of its content and must survive parsing.
  EXPECT_EQ(Plist::parse(handWritten)->toList(), (QVariantList{"Red\n6", "Project X"}));
  // Empty input, plain text and a binary header followed by garbage each give an empty result.
  for (const QByteArray& junk : {QByteArray(), QByteArray("not a plist"), QByteArray("bplist00\xff\xff")})
    EXPECT_FALSE(Plist::parse(junk)) << junk.toStdString();
}

namespace {

// Builds the given number of arrays inside one another. The "<array>" in the comment ahead of them
// is not an element, so a depth check that merely counts tags would be off by one.
QByteArray nestedXml(int levels) {
  return "<?xml version=\"1.0\"?><!-- <array> --><plist version=\"1.0\">" + QByteArray("<array>").repeated(levels) +
         QByteArray("</array>").repeated(levels) + "</plist>";
}

// Counts lists by following the first item of each one. An empty list is still a level: for [[]]
// the loop counts 2 and stops at the inner one.
int depthOf(QVariant v) {
  int depth = 0;
  while (v.typeId() == QMetaType::QVariantList) {
    ++depth;
    const QVariantList list = v.toList();
    if (list.isEmpty()) break;
    v = list.first();
  }
  return depth;
}

}  // namespace

// Lists nested far deeper than anything we read are refused before libplist, which would run
// out of stack on them; ordinary nesting and shared objects still read.
TEST(Plist, DeepNestingIsRefusedBeforeTheLibraryReadsIt) {
  // The last two inputs are small but malformed: object 0 holds itself, which would never end, and
  // index 7 points beyond a table of one object.
  const struct {
    const char* name;
    QByteArray bytes;
    int depth;  // 0: refused
  } cases[] = {
      {"binary, 300,000 deep", BinaryPlist::nested(300000), 0},
      {"XML, 300,000 deep", nestedXml(300000), 0},
      {"binary, 40 deep", BinaryPlist::nested(39), 40},
      {"XML, 40 deep", nestedXml(40), 40},
      {"binary, an array in itself", BinaryPlist::of({BinaryPlist::array({0})}), 0},
      {"binary, a reference past the table", BinaryPlist::of({BinaryPlist::array({7})}), 0},
  };
  for (const auto& c : cases) {
    const auto parsed = Plist::parse(c.bytes);
    if (!c.depth) {
      EXPECT_FALSE(parsed) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(depthOf(*parsed), c.depth) << c.name;
  }
  // One string that two places share is read in both.
  const auto shared = Plist::parse(BinaryPlist::of({BinaryPlist::array({1, 1}), QByteArray("\x51"
                                                                                           "a",
                                                                                           2)}));
  ASSERT_TRUE(shared);
  // Both items refer to object 1. Meeting an object twice is therefore no sign of a loop; only an
  // object inside itself is.
  EXPECT_EQ(shared->toList(), (QVariantList{"a", "a"}));
}

// Digits compare by value, so 9 comes before 10, letter case is ignored, and É sorts directly
// after e.
TEST(Collation, FinderOrder) {
  const std::vector<QString> names{"Shot 10", "shot 9", "Banana", "apple", "Shot 2", "É", "e", "10", "9"};
  const std::vector<QString> expected{"9", "10", "apple", "Banana", "e", "É", "Shot 2", "shot 9", "Shot 10"};
  std::vector<QString> got;
  // order returns positions in the input, not the names.
  for (std::size_t i : Collation::order(names, {})) got.push_back(names[i]);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(Collation::compare("a", "A"), 0);
}

TEST(Collation, TiesGoByBytesAndLongListsAgreeWithShortOnes) {
  // Equal names fall back to the tie texts; the sort-key path for long lists, sorted in runs on
  // several threads and merged, gives the same order as direct comparison.
  std::vector<QString> names;
  std::vector<QByteArray> ties;
  for (int i = 0; i < 9001; ++i) {
    // 37 numbers and two spellings that compare equal give 37 groups of about 243 names, so most
    // neighbours are decided by their tie texts.
    names.push_back(QString("%1 file %2").arg(i % 2 ? "Photo" : "photo").arg(i % 37));
    // These texts are all different and compare as bytes, not as numbers: "10" comes before "9".
    ties.push_back(QByteArray::number(999 - i));
  }
  std::vector<std::size_t> ranks;
  auto order = Collation::order(names, ties, &ranks);
  ASSERT_EQ(order.size(), names.size());
  ASSERT_EQ(ranks.size(), names.size());
  // A set of the same size shows that no position is repeated or lost.
  EXPECT_EQ(std::set<std::size_t>(order.begin(), order.end()).size(), names.size());
  std::vector<std::size_t> reference(names.size());
  std::iota(reference.begin(), reference.end(), std::size_t(0));
  std::sort(reference.begin(), reference.end(), [&](std::size_t a, std::size_t b) {
    int c = Collation::compare(names[a], names[b]);
    return c != 0 ? c < 0 : ties[a] != ties[b] ? ties[a] < ties[b] : a < b;
  });
  EXPECT_EQ(order, reference);
  for (std::size_t k = 1; k < order.size(); ++k) {
    // Names that compare equal share a rank, and a new group takes the position of its first
    // member. The 244 names numbered 0 come first, so the first "file 1" has rank 244.
    int c = Collation::compare(names[order[k - 1]], names[order[k]]);
    ASSERT_LE(c, 0);
    if (c == 0) {
      ASSERT_LT(ties[order[k - 1]], ties[order[k]]);
      ASSERT_EQ(ranks[order[k - 1]], ranks[order[k]]);
    } else {
      ASSERT_EQ(ranks[order[k]], k);
    }
  }
  // A list handed over (its names let go of as their keys are made) orders the same.
  std::vector<std::size_t> handedRanks;
  EXPECT_EQ(Collation::order(std::vector<QString>(names), ties, &handedRanks), order);
  EXPECT_EQ(handedRanks, ranks);
}

// A short list (compared directly, without sort keys) puts names that compare the same in
// the byte order of their paths, whichever order they came in.
TEST(Collation, EqualNamesInAShortListGoByTheirPaths) {
  const std::vector<std::pair<QString, QByteArray>> entries{{"photo.jpg", "/f/photo.jpg"},
                                                            {"Photo.jpg", "/f/Photo.jpg"},
                                                            {"PHOTO.jpg", "/f/PHOTO.jpg"},
                                                            {"a.jpg", "/f/a.jpg"}};
  const std::vector<QByteArray> expected{"/f/a.jpg", "/f/PHOTO.jpg", "/f/Photo.jpg", "/f/photo.jpg"};
  // Must start in ascending order, because next_permutation stops once it wraps round to that; all
  // 24 input orders are then tried.
  std::vector<std::size_t> perm{0, 1, 2, 3};
  do {
    std::vector<QString> names;
    std::vector<QByteArray> ties;
    for (std::size_t i : perm) {
      names.push_back(entries[i].first);
      ties.push_back(entries[i].second);
    }
    std::vector<QByteArray> got;
    for (std::size_t i : Collation::order(names, ties)) got.push_back(ties[i]);
    EXPECT_EQ(got, expected);
  } while (std::next_permutation(perm.begin(), perm.end()));
}

// The locale variables must be in place when the process starts, so the parent runs this same test
// again in a child for each setting, and the child makes the checks. Plain byte order would fail
// both: "1" comes before "9", and "B" before "a".
TEST(Collation, NumericUnderTheCLocale) {
  if (fixture::child()) {
    EXPECT_LT(Collation::compare("Shot 9", "Shot 10"), 0);
    EXPECT_LT(Collation::compare("apple", "Banana"), 0);
    return;
  }
  EXPECT_EQ(fixture::rerun("Collation.NumericUnderTheCLocale", {"LC_ALL=C", "LANG=C", "LANGUAGE="}), 0);
  EXPECT_EQ(fixture::rerun("Collation.NumericUnderTheCLocale", {"LC_ALL=POSIX", "LANG=POSIX"}), 0);
  EXPECT_EQ(fixture::rerun("Collation.NumericUnderTheCLocale", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"}), 0);
}
