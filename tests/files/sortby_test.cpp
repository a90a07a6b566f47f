/*
 * Builds small lists of items in memory, sorts them with SortBy and compares the resulting paths
 * with an order written out by hand. The titles are checked in both directions, from order to text
 * and back. Where a list is too long to write out, neighbours in the result are checked with
 * before, so sort and before must follow the same rule.
 */
#include "Fixture.h"

#include "files/SortBy.h"

namespace {
// The name is whatever follows the last slash; without a slash lastIndexOf gives -1 and the whole
// path becomes the name. Left at 0, dates and sizes are equal, so the name has to decide.
Item made(const QString& path, qint64 modifiedSec = 0, qint64 size = 0) {
  Item i(path);
  i.name = path.mid(path.lastIndexOf('/') + 1);
  i.modified = QDateTime::fromSecsSinceEpoch(modifiedSec, Qt::UTC);
  i.size = size;
  return i;
}
QStringList paths(const std::vector<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << i.path();
  return out;
}
}  // namespace

TEST(SortBy, RawValues) {
  const QStringList titles{"Newest first",  "Oldest first",   "Name, A to Z", "Name, Z to A",
                           "Largest first", "Smallest first", "Type"};
  for (std::size_t k = 0; k < SortBy::allCases.size(); ++k) {
    // titles runs parallel to allCases, so a new order needs its title at the same index.
    SortBy s = SortBy::allCases[k];
    EXPECT_EQ(s.rawValue(), titles[k]);
    EXPECT_EQ(SortBy::init(titles[k]), s);
  }
  EXPECT_EQ(SortBy::init("Name, A to Z"), SortBy(SortBy::nameUp));
  for (auto bad : {"name, a to z", "Newest", "", "Type "}) EXPECT_FALSE(SortBy::init(bad)) << bad;
  EXPECT_EQ(SortBy(), SortBy::newest);
}

TEST(SortBy, Orders) {
  // b.jpg and a.jpg 20 s apart in one minute; c.jpg a minute later; sizes vary.
  const std::vector<Item> items{made("/p/b.jpg", 600, 5), made("/p/a.jpg", 620, 9), made("/p/c.jpg", 660, 5),
                                made("/p/Shot 10.png", 0, 1), made("/p/Shot 2.png", 0, 1)};
  // Dates count by whole minutes: 600 and 620 s both fall in minute 10, so oldest puts a.jpg
  // before the older b.jpg by name, while 660 s is minute 11. Digits in names count as numbers, 2
  // before 10.
  struct Case {
    SortBy::Case order;
    QStringList expected;
  } cases[] = {
      {SortBy::newest, {"/p/c.jpg", "/p/a.jpg", "/p/b.jpg", "/p/Shot 2.png", "/p/Shot 10.png"}},
      {SortBy::oldest, {"/p/Shot 2.png", "/p/Shot 10.png", "/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}},
      {SortBy::nameUp, {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/Shot 2.png", "/p/Shot 10.png"}},
      {SortBy::nameDown, {"/p/Shot 10.png", "/p/Shot 2.png", "/p/c.jpg", "/p/b.jpg", "/p/a.jpg"}},
      {SortBy::largest, {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/Shot 2.png", "/p/Shot 10.png"}},
      {SortBy::smallest, {"/p/Shot 2.png", "/p/Shot 10.png", "/p/b.jpg", "/p/c.jpg", "/p/a.jpg"}},
      {SortBy::type, {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/Shot 2.png", "/p/Shot 10.png"}},
  };
  for (const Case& c : cases) {
    SortBy s = c.order;
    EXPECT_EQ(paths(s.sort(items)), c.expected) << s.rawValue().toStdString();
    // The order never depends on the order the items arrived in.
    std::vector<Item> reversed(items.rbegin(), items.rend());
    EXPECT_EQ(paths(s.sort(reversed)), c.expected) << s.rawValue().toStdString();
    auto sorted = s.sort(items);
    for (std::size_t k = 1; k < sorted.size(); ++k) EXPECT_TRUE(s.before(sorted[k - 1], sorted[k]));
  }
}

TEST(SortBy, NamesCaseAndTies) {
  // By character codes Banana would come before apple, since capitals have the lower codes.
  const std::vector<Item> items{made("/b/photo.jpg"), made("/a/Photo.jpg"), made("/c/apple.jpg"),
                                made("/c/Banana.jpg")};
  const QStringList up{"/c/apple.jpg", "/c/Banana.jpg", "/a/Photo.jpg", "/b/photo.jpg"};
  EXPECT_EQ(paths(SortBy(SortBy::nameUp).sort(items)), up);
  QStringList down = up;
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(paths(SortBy(SortBy::nameDown).sort(items)), down);  // the exact reverse, ties too
}

TEST(SortBy, TypeGoesByExtensionThenName) {
  // b.JPG must count as a jpg: by character codes JPG would come before ai.
  const std::vector<Item> items{made("/p/d.psd"), made("/p/c.jpg"), made("/p/b.JPG"), made("/p/a.ai"),
                                made("/p/README")};
  EXPECT_EQ(paths(SortBy(SortBy::type).sort(items)),
            (QStringList{"/p/README", "/p/a.ai", "/p/b.JPG", "/p/c.jpg", "/p/d.psd"}));
}

TEST(SortBy, LongListsMatchPairwiseOrder) {
  // Long lists take the sort-key path; it must agree with the pairwise rule.
  std::vector<Item> items;
  // The 600 items share 50 names, 12 items to a name, and 4 sizes, so before has to settle ties
  // beyond the field that is sorted by.
  for (int i = 0; i < 600; ++i)
    items.push_back(made(QString("/p%1/%2 %3.jpg").arg(i).arg(i % 2 ? "Img" : "img").arg(i % 50), i * 7, i % 4));
  for (SortBy::Case c : SortBy::allCases) {
    SortBy s = c;
    auto sorted = s.sort(items);
    for (std::size_t k = 1; k < sorted.size(); ++k) ASSERT_TRUE(s.before(sorted[k - 1], sorted[k])) << k;
  }
}
