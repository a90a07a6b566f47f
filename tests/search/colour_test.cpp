/*
 * Tests FolderColour, which keeps a folder's colour as text in an extended attribute and remembers
 * what it has read. The helpers store and stored reach the attribute directly, so a test can tell
 * what is on disk from what the cache answers. The cache outlives a test, so the fixture empties
 * it before each one. In the tests set changes both disk and cache, show changes the cache alone,
 * and of and nearest read through it.
 */
#include "Fixture.h"

#include "files/FolderColour.h"

#include <gtest/gtest.h>

#include <system_error>

#include <sys/xattr.h>

using namespace fixture;

namespace {

// Writes the attribute behind the cache's back.
void store(const QString& path, const QByteArray& value) {
  ASSERT_EQ(setxattr(QFile::encodeName(path).constData(), "user.com.rediza.zaruruz.colour", value.constData(),
                     std::size_t(value.size()), 0),
            0);
}

// A missing attribute and a failed read both come back as an empty array, which the removal test
// relies on.
QByteArray stored(const QString& path) {
  char buf[64];
  const ssize_t n = getxattr(QFile::encodeName(path).constData(), "user.com.rediza.zaruruz.colour", buf, sizeof buf);
  return n < 0 ? QByteArray() : QByteArray(buf, n);
}

class Colours : public ::testing::Test {
protected:
  void SetUp() override { FolderColour::forget(); }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(Colours, WritesSevenBytesAndReadsThemBack) {
  const QString f = folder(dir.path(), "f");
  FolderColour::set(0xFF8800, f);
  EXPECT_EQ(stored(f), QByteArray("#FF8800"));
  EXPECT_EQ(FolderColour::of(f), 0xFF8800);
  // Small values are padded with zeros to six digits, so the text is seven bytes here too.
  FolderColour::set(0x0000AB, f);
  EXPECT_EQ(stored(f), QByteArray("#0000AB"));
  EXPECT_EQ(FolderColour::of(f), 0xAB);
}

TEST_F(Colours, DecodesLenientlyButOnlyColours) {
  struct Case {
    const char* value;
    std::optional<int> colour;
  } cases[] = {
      {"#FF8800", 0xFF8800},     {"  #ff8800 ", 0xFF8800},     {"ff8800", 0xFF8800},    {"#000000", 0},
      {"#FFFFFF", 0xFFFFFF},     {"#1000000", std::nullopt},   {"#-1", std::nullopt},   {"#+10", 0x10},
      {"#", std::nullopt},       {"  ", std::nullopt},         {"#0xFF", std::nullopt}, {"#FF 88", std::nullopt},
      {"#GG0000", std::nullopt}, {"#00000000000000000001", 1},  // long, but a colour
  };
  // Anything above 0xFFFFFF is no colour: "#1000000" is one past the largest and gives no value.
  for (const auto& c : cases) EXPECT_EQ(FolderColour::decode(QByteArray(c.value)), c.colour) << c.value;
  // The same rules apply to what is on disk, and a value past 16 bytes is no colour.
  const QString f = folder(dir.path(), "f");
  store(f, " #ff8800 ");
  EXPECT_EQ(FolderColour::of(f), 0xFF8800);
  const QString g = folder(dir.path(), "g");
  // Seven bytes of colour and 20 spaces make 27, over the limit of 16, so the value is refused
  // although trimming it would leave a valid colour.
  store(g, "#FF8800" + QByteArray(20, ' '));
  EXPECT_EQ(FolderColour::of(g), std::nullopt);
}

TEST_F(Colours, MissesAreCachedUntilForgotten) {
  const QString f = folder(dir.path(), "f");
  EXPECT_EQ(FolderColour::of(f), std::nullopt);
  store(f, "#123456");  // another program colours it
  EXPECT_EQ(FolderColour::of(f), std::nullopt);
  FolderColour::forget();
  EXPECT_EQ(FolderColour::of(f), 0x123456);
}

TEST_F(Colours, RemovingClearsAndMissingColourIsNoError) {
  const QString f = folder(dir.path(), "f");
  EXPECT_NO_THROW(FolderColour::set(std::nullopt, f));
  FolderColour::set(0x112233, f);
  EXPECT_EQ(FolderColour::of(f), 0x112233);
  FolderColour::set(std::nullopt, f);
  EXPECT_EQ(FolderColour::of(f), std::nullopt);
  EXPECT_TRUE(stored(f).isEmpty());
}

TEST_F(Colours, FailuresThrowTheSystemErrorAndKeepTheCache) {
  const QString f = folder(dir.path(), "f");
  // The colour is put in the cache only. If the failed set below emptied the cache, of would find
  // nothing on disk and the later check would fail.
  FolderColour::show(0xABCDEF, f);
  try {
    FolderColour::set(0x112233, dir.path() + "/missing");
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
  EXPECT_EQ(FolderColour::of(f), 0xABCDEF);
  EXPECT_THROW(FolderColour::set(std::nullopt, dir.path() + "/missing"), std::system_error);
  EXPECT_THROW(FolderColour::set(0x1000000, f), std::system_error);
}

TEST_F(Colours, NearestClimbsToHomeButNeverToRoot) {
  const QString home = QDir::homePath();
  const QString inside = folder(home, "colours/a/b/c");
  FolderColour::set(0x00FF00, home + "/colours/a");
  EXPECT_EQ(FolderColour::nearest(inside), 0x00FF00);
  FolderColour::set(std::nullopt, home + "/colours/a");
  EXPECT_EQ(FolderColour::nearest(inside), std::nullopt);
  FolderColour::set(0x0000FF, home);
  // Home itself still counts as a parent; the climb ends after it.
  EXPECT_EQ(FolderColour::nearest(inside), 0x0000FF);
  FolderColour::set(std::nullopt, home);

  // Outside home, parents up to but not including "/" count.
  const QString out = folder(dir.path(), "x/y");
  // The colour of "/" goes into the cache only, since writing it would touch the machine's real
  // root folder.
  FolderColour::show(0xFF0000, "/");
  EXPECT_EQ(FolderColour::nearest(out), std::nullopt);
  FolderColour::show(0xFF0000, dir.path());
  EXPECT_EQ(FolderColour::nearest(out), 0xFF0000);
}

TEST_F(Colours, ShowPreviewsWithoutWritingUntilForgotten) {
  const QString f = folder(dir.path(), "f");
  FolderColour::set(0x111111, f);
  FolderColour::show(0x222222, f);
  EXPECT_EQ(FolderColour::of(f), 0x222222);
  EXPECT_EQ(stored(f), QByteArray("#111111"));
  FolderColour::forget();
  EXPECT_EQ(FolderColour::of(f), 0x111111);
  // Showing no colour hides the one on disk: the attribute still holds #111111, yet of answers
  // none.
  FolderColour::show(std::nullopt, f);
  EXPECT_EQ(FolderColour::of(f), std::nullopt);
  FolderColour::set(0x333333, f);
  EXPECT_EQ(FolderColour::of(f), 0x333333);
}

TEST_F(Colours, OnlineOnlyFoldersAreNotRead) {
  const QString f = folder(dir.path(), "cloud");
  store(f, "#ABCDEF");
  ASSERT_EQ(setxattr(QFile::encodeName(f).constData(), "user.dataless", "1", 1, 0), 0);
  // The attribute holds a valid colour, so the missing value can only come from the user.dataless
  // mark.
  EXPECT_EQ(FolderColour::of(f), std::nullopt);
}
