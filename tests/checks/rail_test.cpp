// The folder-column and sidebar steps through the pane's own lists: menus, pop-ups, drags onto
// folder rows and the Bin, and favourites dragged off the sidebar.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "Studio.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

QStringList after(Studio& s, const QString& script) {
  const Launch run = s.run(script + "; quit", LaunchOptions{8000, {}, false, {}});
  return run.lines.mid(1);
}

}  // namespace

TEST(RailSteps, FolderRowsAreListedAndPopped) {
  Studio s;
  const QStringList menu = after(s, "railmenu sub; railmenu nothing");
  ASSERT_EQ(menu.size(), 1) << joined(menu);
  EXPECT_TRUE(menu[0].startsWith("RAIL MENU ")) << menu[0].toStdString();
  EXPECT_TRUE(menu[0].endsWith(" | drags [\"" + s.fx + "/sub\"]")) << menu[0].toStdString();

  EXPECT_EQ(joined(after(s, "railpop sub; closemenu; railpop nothing")),
            joined({"POPPING", "MENU CLOSED false", "NO ROW nothing"}));
}

// The folder the script names goes to the Bin whatever its name, where it can be put back.
TEST(RailSteps, FolderRowsGoToTheBinByTheirTitle) {
  Studio s;
  QDir().mkpath(s.fx + "/keep");
  EXPECT_EQ(joined(after(s, "railbin sub; there " + s.fx + "/sub; there " + s.fx + "/a")),
            joined({"THERE " + s.fx + "/sub: false", "THERE " + s.fx + "/a: true"}));
  EXPECT_EQ(joined(after(s, "railtobin keep; there " + s.fx + "/keep; there " + s.fx + "/a")),
            joined({"THERE " + s.fx + "/keep: false", "THERE " + s.fx + "/a: true"}));
  EXPECT_EQ(QDir(s.bin()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"keep", "sub"}));
}

TEST(RailSteps, TheSelectionDraggedOntoAFolderRowMovesIntoIt) {
  Studio s;
  EXPECT_EQ(joined(after(s, "name vq-a; dragto sub; there " + s.fx + "/sub/vq-a.jpg; dragto nothing")),
            joined({"DRAG would move", "THERE " + s.fx + "/sub/vq-a.jpg: true"}));
}

TEST(RailSteps, AFavouriteDraggedToTheBinLeavesTheSidebarOnly) {
  Studio s;
  const QStringList lines = after(s, "favs " + s.fx + "/a|" + s.fx + "/pics; favtobin a; favtobin nobody");
  ASSERT_EQ(lines.size(), 2) << joined(lines);
  EXPECT_TRUE(lines[0].startsWith("FAV on a folder: ")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "FAV still in the sidebar: false, folder still there: true");
  EXPECT_TRUE(QFileInfo(s.fx + "/a").isDir());
}
