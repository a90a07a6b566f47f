// The file list of a live pane: which files it shows, choosing rows with clicks and keys, the
// one selection, and opening.
#include <QKeyEvent>

#include <memory>

#include <gtest/gtest.h>

#include "rail_pane.h"
#include "views/Gallery.h"
#include "browser/Commands.h"

using namespace PaneFixture;

namespace {

QStringList chosen(const Browser& b) {
  QStringList out;
  for (const Item& i : b.selection()) out << i.name;
  return out;
}

}  // namespace

TEST(Files, ChoosingRows) {
  Tree t({"p/f/0.txt", "p/f/1.txt", "p/f/2.txt", "p/f/3.txt", "p/f/4.txt", "p/f/5.txt", "p/f/6.txt"});
  auto b = pane(t.at("p/f"));
  ASSERT_TRUE(waitFor([&] { return b->state().listedFiles == 7; }));
  // With every kind shown and no type tab the gallery shows the files: no rows at all.
  EXPECT_TRUE(b->files()->list()->rows().empty());
  Commands::run(*b, Commands::Id::showPictures);
  ListView* list = b->files()->list();
  ASSERT_EQ(list->rows().size(), 2u + 7u);  // rule, header, files
  auto row = [&](int i) { return list->rows()[size_t(*list->indexOf(t.at(QString("p/f/%1.txt").arg(i))))]; };

  list->click(row(2), Qt::NoModifier);
  EXPECT_FALSE(b->state().selection.inGallery());
  list->click(row(6), Qt::ControlModifier);
  EXPECT_EQ(chosen(*b), (QStringList{"2.txt", "6.txt"}));
  // The range runs from the first chosen row, not the last.
  list->click(row(4), Qt::ShiftModifier);
  EXPECT_EQ(chosen(*b), (QStringList{"2.txt", "3.txt", "4.txt"}));
  EXPECT_EQ(row(3).style, ListRow::Style::accent);

  // Keys pressed on the list.
  auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, m);
    QApplication::sendEvent(list, &e);
  };
  key(Qt::Key_Down);
  EXPECT_EQ(chosen(*b), QStringList{"3.txt"});
  for (int i = 0; i < 3; ++i) key(Qt::Key_Up);
  EXPECT_EQ(chosen(*b), QStringList{"0.txt"});
  key(Qt::Key_Up);  // nothing above: nothing changes
  EXPECT_EQ(chosen(*b), QStringList{"0.txt"});
  key(Qt::Key_Down, Qt::ControlModifier);  // not the list's key
  EXPECT_EQ(chosen(*b), QStringList{"0.txt"});
}

TEST(Files, ARightClickChoosesAnUnchosenRowFirst) {
  Tree t({"p/f/a.txt", "p/f/b.txt", "p/f/c.txt"});
  auto b = pane(t.at("p/f"));
  ASSERT_TRUE(waitFor([&] { return b->state().listedFiles == 3; }));
  Commands::run(*b, Commands::Id::showPictures);
  ListView* list = b->files()->list();
  auto row = [&](const char* n) { return list->rows()[size_t(*list->indexOf(t.at(QString("p/f/") + n)))]; };
  list->click(row("a.txt"), Qt::NoModifier);
  list->click(row("b.txt"), Qt::ControlModifier);
  list->menuFor(row("b.txt"));
  EXPECT_EQ(chosen(*b), (QStringList{"a.txt", "b.txt"}));
  list->menuFor(row("c.txt"));
  EXPECT_EQ(chosen(*b), QStringList{"c.txt"});
  EXPECT_FALSE(list->menuFor(std::nullopt));
}

TEST(Files, OpeningOneFolderGoesThere) {
  Tree t({"p/f/", "p/g/"});
  auto b = pane(t.at("p/f"));
  // What the gallery asks of the pane when its tiles are opened.
  const auto open = b->gallery()->pane.open;
  ASSERT_TRUE(open);
  open({*Item::init(t.at("p/g"))});
  EXPECT_EQ(b->state().place.url(), t.url("p/g"));
  open({});
  EXPECT_EQ(b->state().place.url(), t.url("p/g"));
}
