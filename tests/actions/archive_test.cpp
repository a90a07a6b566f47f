#include <archive.h>
#include <archive_entry.h>

#include "Fixture.h"

using namespace fixture;
using namespace FileActions;

namespace {
struct Entry {
  QString name;
  QByteArray data;  // a link's target for a link
  bool link = false;
  bool operator==(const Entry&) const = default;
};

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
      while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
        x.data.append(buf, n);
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
  EXPECT_EQ(entries(p(first)), (std::vector<Entry>{{"a.jpg", "1"}, {"a 2.jpg", "2"}, {"b.jpg", "b"}}));
  EXPECT_EQ(p(compress(items, u(at("out")))), at("out/Archive 2.zip"));
  EXPECT_EQ(names(QDir::tempPath()).filter("redave-rodaza-"), QStringList{});
}

TEST_F(Compressing, FailuresMakeNoArchive) {
  write(at("a.jpg"));
  folder("out");
  EXPECT_EQ(sentence([&] { compress({}, u(at("out"))); }), "Nothing to compress.");
  EXPECT_EQ(sentence([&] { compress({u(at("a.jpg")), u(at("gone.jpg"))}, u(at("out"))); }), "It is no longer there.");
  EXPECT_EQ(names(at("out")), QStringList{});
  EXPECT_EQ(names(QDir::tempPath()).filter("redave-rodaza-"), QStringList{});
}
