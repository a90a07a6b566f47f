/*
 * Checks that compress packs files, folders and links into a zip with the expected names, order
 * and bytes, and that a failed call leaves nothing behind. Tests build a scratch tree, compress
 * parts of it into a separate out folder and read the result back with libarchive, mostly through
 * entries. The test for names that are not UTF-8 does its own reading, because entries turns names
 * into QString as UTF-8 and would lose their bytes.
 */
#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "Fixture.h"
#include "common/ScopedEnv.h"
#include "platform/Fs.h"

using namespace fixture;
using namespace FileActions;

namespace {
// Equality covers link too, so a link to a.jpg differs from a plain file holding the text a.jpg.
struct Entry {
  QString name;
  QByteArray data;  // a link's target for a link
  bool link = false;
  bool operator==(const Entry&) const = default;
};

// Lists entries in archive order, which the tests compare as it is. A zip that cannot be opened
// gives an empty list, so it shows up as a mismatch; reading stops at the first header result
// other than ARCHIVE_OK.
std::vector<Entry> entries(const QString& zip) {
  std::vector<Entry> out;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_filename(a, QFile::encodeName(zip).constData(), 65536) != ARCHIVE_OK) {
    archive_read_free(a);
    return out;
  }
  archive_entry* e;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    Entry x{QString::fromUtf8(archive_entry_pathname_utf8(e)), {}, archive_entry_filetype(e) == AE_IFLNK};
    if (x.link) {
      x.data = archive_entry_symlink(e);
    } else {
      char buf[4096];
      la_ssize_t n;
      while ((n = archive_read_data(a, buf, sizeof buf)) > 0) x.data.append(buf, n);
    }
    out.push_back(x);
  }
  archive_read_free(a);
  return out;
}
}  // namespace

class Compressing : public fixture::Test {};

TEST_F(Compressing, OneFolderIsTheTopEntry) {
  write(at("Photos/a.jpg"), "a");
  write(at("Photos/sub/b.jpg"), "b");
  ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(at("Photos/link")).constData()), 0);
  const QUrl zip = compress({u(at("Photos"))}, u(folder("out")));
  EXPECT_EQ(p(zip), at("out/Photos.zip"));
  // Had the link been followed, its data would be "a", the contents of a.jpg, and link would be
  // false.
  const std::vector<Entry> want = {{"Photos/", {}},
                                   {"Photos/a.jpg", "a"},
                                   {"Photos/link", "a.jpg", true},
                                   {"Photos/sub/", {}},
                                   {"Photos/sub/b.jpg", "b"}};
  EXPECT_EQ(entries(p(zip)), want);
}

TEST_F(Compressing, NamesOfTheArchive) {
  write(at("a.tar.gz"), "t");
  write(at("Été.v2.jpg"), "e");
  // Both parts of .tar.gz go, while Été.v2.jpg below loses only .jpg and keeps .v2.
  EXPECT_EQ(p(compress({u(at("a.tar.gz"))}, u(folder("out")))), at("out/a.zip"));
  const QUrl z = compress({u(at("Été.v2.jpg"))}, u(at("out")));
  EXPECT_EQ(p(z), at("out/Été.v2.zip"));
  EXPECT_EQ(entries(p(z)), (std::vector<Entry>{{"Été.v2.jpg", "e"}}));
}

TEST_F(Compressing, SeveralItemsSitAtTheTopWithNumberedNames) {
  write(at("one/a.jpg"), "1");
  write(at("two/a.jpg"), "2");
  write(at("b.jpg"), "b");
  const QList<QUrl> items = {u(at("one/a.jpg")), u(at("two/a.jpg")), u(at("b.jpg"))};
  const QUrl first = compress(items, u(folder("out")));
  EXPECT_EQ(p(first), at("out/Archive.zip"));
  // Entries follow the order of items, not of names: sorted, "a 2.jpg" would come first, as a
  // space sorts before a dot.
  EXPECT_EQ(entries(p(first)), (std::vector<Entry>{{"a.jpg", "1"}, {"a 2.jpg", "2"}, {"b.jpg", "b"}}));
  EXPECT_EQ(p(compress(items, u(at("out")))), at("out/Archive 2.zip"));
  EXPECT_EQ(names(QDir::tempPath()).filter("redave-rodaza-"), QStringList{});
}

TEST_F(Compressing, FailuresMakeNoArchive) {
  write(at("a.jpg"));
  folder("out");
  EXPECT_EQ(sentence([&] { compress({}, u(at("out"))); }), "Nothing to compress.");
  // The first item is good, so this also shows that one missing item fails the whole call, with no
  // partial archive left.
  EXPECT_EQ(sentence([&] { compress({u(at("a.jpg")), u(at("gone.jpg"))}, u(at("out"))); }), "It is no longer there.");
  EXPECT_EQ(names(at("out")), QStringList{});
  EXPECT_EQ(names(QDir::tempPath()).filter("redave-rodaza-"), QStringList{});
}

// Names that are not UTF-8 (two Latin-1 names that differ in one byte) keep their own bytes,
// so both entries survive and extract to the names they had.
TEST_F(Compressing, NamesThatAreNotUtf8KeepTheirBytes) {
  const QString e9 = Fs::decodeName("caf\xe9.txt"), e8 = Fs::decodeName("caf\xe8.txt");
  write(at("Raw/" + e9), "acute");
  write(at("Raw/" + e8), "grave");
  write(at("Raw/Été.txt"), "utf8");
  const QUrl zip = compress({u(at("Raw"))}, u(folder("out")));
  std::vector<std::pair<QByteArray, QByteArray>> got;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  ASSERT_EQ(archive_read_open_filename(a, Fs::encodeName(p(zip)).constData(), 65536), ARCHIVE_OK);
  archive_entry* e;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    // archive_entry_pathname converts to the locale's charset and can give null for a UTF-8 name;
    // QByteArray makes that empty, so the name counts as UTF-8 and is read through the call that
    // suits it.
    const bool utf8 = !QByteArray(archive_entry_pathname(e)).startsWith("Raw/caf");
    QByteArray name = utf8 ? QByteArray(archive_entry_pathname_utf8(e)) : QByteArray(archive_entry_pathname(e));
    QByteArray data;
    char buf[256];
    la_ssize_t n;
    while ((n = archive_read_data(a, buf, sizeof buf)) > 0) data.append(buf, n);
    got.emplace_back(name, data);
  }
  archive_read_free(a);
  std::sort(got.begin(), got.end());
  const std::vector<std::pair<QByteArray, QByteArray>> want = {
      {"Raw/", ""}, {"Raw/caf\xe8.txt", "grave"}, {"Raw/caf\xe9.txt", "acute"}, {"Raw/\xc3\x89t\xc3\xa9.txt", "utf8"}};
  EXPECT_EQ(got, want);
  // The central directory flags a name as UTF-8 (bit 11) only when it is.
  const QByteArray bytes = read(p(zip));
  std::map<QByteArray, bool> flagged;
  // Finds each central directory record by its signature. Its fixed part is 46 bytes, with the
  // flags at 8, the name length at 28 and the name right after; the size check keeps le16 within
  // bytes.
  for (qsizetype i = bytes.indexOf("PK\1\2"); i >= 0 && i + 46 <= bytes.size(); i = bytes.indexOf("PK\1\2", i + 4)) {
    auto le16 = [&](qsizetype at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    flagged[bytes.mid(i + 46, le16(i + 28))] = le16(i + 8) & 0x800;
  }
  EXPECT_EQ(flagged, (std::map<QByteArray, bool>{{"Raw/", false},
                                                 {"Raw/caf\xe8.txt", false},
                                                 {"Raw/caf\xe9.txt", false},
                                                 {"Raw/\xc3\x89t\xc3\xa9.txt", true}}));
  EXPECT_EQ(p(compress({u(at("Raw/" + e9))}, u(at("out")))), at("out/" + e9).chopped(4) + ".zip");
}

// Without the archive module (it is loaded once per process: a child of its own) compressing
// says so, and leaves neither an archive nor a scratch folder behind.
TEST_F(Compressing, WithoutItsModuleSaysSoAndMakesNothing) {
  write(at("a.jpg"), "a");
  folder("out");
  // The threadsafe style starts the test binary afresh for the child, so it does not inherit a
  // module that an earlier test loaded, as a plain fork would.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScopedEnv media("ZARURUZ_MEDIA", QFile::encodeName(at("no-modules")));
  // Expectations failing in the child would not reach the parent, so it prints its findings to
  // stderr for the matcher; nothing after "left" means both listings were empty.
  EXPECT_EXIT(
      {
        const QString said = sentence([&] { compress({u(at("a.jpg"))}, u(at("out"))); });
        std::fprintf(stderr, "said %s\nleft %s\n", qPrintable(said),
                     qPrintable((names(at("out")) + names(QDir::tempPath()).filter("redave-rodaza-")).join(' ')));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::AllOf(::testing::HasSubstr("no archive module"),
                       ::testing::HasSubstr("said Compressing needs the archive module, which is missing.\nleft \n")));
}
