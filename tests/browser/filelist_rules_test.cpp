// The file list: which files it shows, its rows, and what clicks choose.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "browser/FileList.h"

namespace {

// Makes real empty files in a temporary directory that is deleted along with this struct. Items
// keep the order of the names given, so path(i) belongs to the i-th name.
struct Files {
  QTemporaryDir dir;
  std::vector<Item> items;
  explicit Files(const QStringList& names) {
    for (const QString& n : names) {
      QFile f(dir.path() + "/" + n);
      f.open(QIODevice::WriteOnly);
      f.close();
      items.push_back(*Item::init(dir.path() + "/" + n));
    }
  }
  QString path(int i) const { return items[size_t(i)].path(); }
};

// Compares by name because the temporary directory's path differs on each run.
QStringList names(const std::vector<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << i.name;
  return out;
}

}  // namespace

TEST(FileList, ShowsWhatTheGalleryDoesNot) {
  Files f({"a.txt", "b.zip", "c.md", "d.pdf"});
  EXPECT_TRUE(FileList::shown(f.items, 0, std::nullopt).empty());
  // An empty list makes no rows at all, not even the rule and the header.
  EXPECT_TRUE(FileList::rows(FileList::shown(f.items, 0, std::nullopt), {}, true, "t", false).empty());
  EXPECT_EQ(names(FileList::shown(f.items, 1, std::nullopt)), (QStringList{"a.txt", "b.zip", "c.md", "d.pdf"}));
  // A named type takes its own files out of the list: a.txt and c.md go, b.zip and d.pdf stay.
  EXPECT_EQ(names(FileList::shown(f.items, 0, QString("Text"))), (QStringList{"b.zip", "d.pdf"}));
}

TEST(FileList, Rows) {
  Files f({"a.txt", "b.zip"});
  // Only b.zip is passed as chosen, so its row alone is accented. The four rows are the rule, the
  // header and the two files.
  const auto rows = FileList::rows(f.items, {f.path(1)}, true, "Other files in X", false);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].style, ListRow::Style::rule);
  EXPECT_EQ(rows[0].height, 29);
  EXPECT_EQ(rows[1].id, "files");
  EXPECT_EQ(rows[1].height, 26);
  EXPECT_EQ(rows[1].title, "Other files in X");
  EXPECT_EQ(rows[2].id, f.path(0));
  EXPECT_EQ(rows[2].style, ListRow::Style::plain);
  EXPECT_EQ(rows[3].style, ListRow::Style::accent);
  EXPECT_EQ(rows[3].height, 27);
  EXPECT_EQ(rows[3].url, f.items[1].url());
  // With false as the third argument the rule is left out and the header comes first.
  EXPECT_EQ(FileList::rows(f.items, {}, false, "t", false)[0].id, "files");

  EXPECT_EQ(FileList::title(QString("/p/Job 1"), false, "Disk"), "Other files in Job 1");
  // "/" has no last part to show, so the disk's name stands in.
  EXPECT_EQ(FileList::title(QString("/"), false, "Disk"), "Other files in Disk");
  EXPECT_EQ(FileList::title(QString("/p/Job"), true, "Disk"), "Other files found");
  EXPECT_EQ(FileList::title(std::nullopt, false, "Disk"), "Other files found");
  // Only the exact path given last is called Bin; a folder below it keeps its own name.
  EXPECT_EQ(FileList::title(QString("/d/Trash/files"), false, "Disk", "/d/Trash/files"), "Other files in Bin");
  EXPECT_EQ(FileList::title(QString("/d/Trash/files/old"), false, "Disk", "/d/Trash/files"), "Other files in old");
}

TEST(FileList, Symbols) {
  const std::vector<std::pair<QString, QString>> cases{
      {"zip", "archivebox"},
      {"flac", "waveform"},
      {"woff2", "textformat"},
      {"csv", "tablecells"},
      {"pptx", "rectangle.on.rectangle"},
      {"app", "square.grid.2x2"},
      {"py", "chevron.left.forwardslash.chevron.right"},
      {"pdf", "doc.text"},
      {"", "doc.text"},
  };
  for (const auto& [ext, symbol] : cases) EXPECT_EQ(FileList::symbol(ext), symbol) << ext.toStdString();
}

TEST(FileList, ClicksChoose) {
  Files f({"0", "1", "2", "3", "4", "5", "6", "7"});
  // Builds the expected sets from row numbers, since the full paths are known only at run time.
  auto set = [&](std::initializer_list<int> is) {
    QSet<QString> s;
    for (int i : is) s.insert(f.path(i));
    return s;
  };
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, command = Qt::ControlModifier;
  struct Case {
    const char* what;
    QSet<QString> before;
    int row;
    std::optional<Qt::KeyboardModifiers> mods;
    QSet<QString> after;
  };
  // Shift replaces the choice with the range between the first chosen row, in list order, and the
  // clicked one. With 2 and 6 chosen, a click on 4 gives 2 to 4 and drops 6; starting from the
  // last would give 4 to 6.
  const std::vector<Case> cases{
      {"plain click", set({1, 3}), 5, Qt::NoModifier, set({5})},
      {"no event", set({1, 3}), 5, std::nullopt, set({5})},
      {"Command adds", set({1}), 5, command, set({1, 5})},
      {"Command removes", set({1, 5}), 5, command, set({1})},
      {"Shift with nothing chosen", {}, 4, shift, set({4})},
      {"Shift from the first chosen, not the last", set({2, 6}), 4, shift, set({2, 3, 4})},
      {"Shift upward", set({5}), 2, shift, set({2, 3, 4, 5})},
      {"Shift on the anchor itself", set({3}), 3, shift, set({3})},
  };
  for (const Case& c : cases) EXPECT_EQ(FileList::clicked(f.items, c.before, f.path(c.row), c.mods), c.after) << c.what;
  // A Shift-click on a row that is not shown falls back to choosing it alone.
  EXPECT_EQ(FileList::clicked(f.items, set({1}), "/elsewhere", shift), QSet<QString>{"/elsewhere"});
  // A QSet has no order, so the answer follows the list: of 6 and 2, row 2 comes first. With
  // nothing chosen there is no index.
  EXPECT_EQ(FileList::at(f.items, set({6, 2})), 2);
  EXPECT_EQ(FileList::at(f.items, {}), std::nullopt);
}
