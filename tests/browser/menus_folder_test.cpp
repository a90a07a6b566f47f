// What the folder menu's picks and the selection menu's group item do in a real pane, with the
// files on disk and the Bin in a scratch folder.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "road_fixture.h"

namespace {

// Triggers the first top-level action whose text equals the title exactly; submenus are not
// searched. A missing title is a non-fatal failure, so the caller carries on and its later
// expectations still report what happened.
void choose(QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions())
    if (a->text() == title) {
      a->trigger();
      return;
    }
  ADD_FAILURE() << "no item " << title.toStdString();
}

}  // namespace

TEST(MenusFolderPicks, BinningTheShownFolderFirstLeavesIt) {
  road::Rig rig;
  road::picture(rig.at("Shoot/Day 1/a.jpg"));
  // The pane shows Day 1 while the menu below is made for its parent, Shoot, so the pick takes the
  // shown folder away along with the one it names.
  Browser& pane = rig.open(rig.at("Shoot/Day 1"));
  const std::optional<Item> shoot = Item::init(rig.at("Shoot"));
  ASSERT_TRUE(shoot);
  const size_t backBefore = pane.visits().past().size();
  std::unique_ptr<QMenu> menu(pane.folderMenu(*shoot, false));
  choose(menu.get(), "Move to Bin");
  rig.settle();
  ASSERT_TRUE(pane.folder());
  // Shoot is gone as well as Day 1, so the pane has to climb two levels, to the work folder.
  EXPECT_EQ(pane.folder()->toLocalFile(), rig.work());
  EXPECT_EQ(pane.visits().past().size(), backBefore);  // no history entry for the step out
  EXPECT_EQ(rig.tree(), QStringList());
  EXPECT_TRUE(QFileInfo::exists(rig.bin() + "/Shoot/Day 1/a.jpg"));
}

TEST(MenusFolderPicks, DuplicateAndCompressAreRecorded) {
  road::Rig rig;
  road::picture(rig.at("Shoot/a.jpg"));
  Browser& pane = rig.open();
  const std::optional<Item> shoot = Item::init(rig.at("Shoot"));
  ASSERT_TRUE(shoot);
  std::unique_ptr<QMenu> menu(pane.folderMenu(*shoot, false));
  choose(menu.get(), "Duplicate");
  rig.settle();
  EXPECT_TRUE(QFileInfo(rig.at("Shoot copy/a.jpg")).isFile());
  EXPECT_EQ(Browser::history().undoTitle(), "Duplicate");
  // A second menu is built for the second pick. The undo title must then change from Duplicate to
  // Compress, which shows that each pick left its own record.
  std::unique_ptr<QMenu> again(pane.folderMenu(*shoot, false));
  choose(again.get(), "Compress");
  rig.settle();
  EXPECT_TRUE(QFileInfo(rig.at("Shoot.zip")).isFile());
  EXPECT_EQ(Browser::history().undoTitle(), "Compress");
}

TEST(MenusFolderPicks, GroupItemCountsTheSelection) {
  road::Rig rig;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) road::picture(rig.at(n));
  Browser& pane = rig.open();
  ASSERT_TRUE(pane.gallery()->select(QSet<QString>{rig.at("a.jpg"), rig.at("b.jpg"), rig.at("c.jpg")}));
  std::unique_ptr<QMenu> menu(pane.contextMenu());
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().first()->text(), "New folder with selection (3 items)");
  choose(menu.get(), "New folder with selection (3 items)");
  rig.settle();
  // Folders are listed with a trailing slash. The whole tree is compared, so a picture left behind
  // at the top level would fail here too.
  EXPECT_EQ(rig.tree(), QStringList({"New folder with items/", "New folder with items/a.jpg",
                                     "New folder with items/b.jpg", "New folder with items/c.jpg"}));
}
