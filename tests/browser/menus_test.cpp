// The pane's context menus: the rows each kind of menu holds, and menus built from rows.
#include "browser/BrowserMenus.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include <gtest/gtest.h>

using BrowserMenus::Facts;
using BrowserMenus::Row;

namespace {

// The same dash that BrowserMenus::titles gives for a separator, so expected lists can be compared
// with its result directly.
const QString sep = QStringLiteral("—");

// The selectors of the command rows, in order.
QStringList selectors(const std::vector<Row>& rows) {
  QStringList out;
  for (const Row& r : rows)
    if (r.type == Row::Type::command) out << r.action;
  return out;
}

}  // namespace

// Facts are plain values, so the rows can be checked without a pane or files. Most cases start as
// a copy of the single picture and change just the facts that matter to them.
TEST(MenusSelection, RowsForEachSelection) {
  Facts picture;
  picture.count = 1;
  picture.allConvert = picture.allPDF = picture.hasFolder = true;
  Facts pictures = picture;
  pictures.count = 3;
  pictures.canGroup = true;
  Facts folder;
  folder.count = 1;
  folder.hasFolder = true;
  Facts searchHits;  // two items in different folders, from a search
  searchHits.count = 2;
  searchHits.showsFolderOf = true;
  searchHits.allConvert = searchHits.allPDF = true;
  Facts pdf = picture;
  // Withholding this one fact removes Create PDF and leaves Convert image…, which shows that the
  // two rows depend on separate facts.
  pdf.allPDF = false;
  Facts online = picture;
  online.anyOnline = true;

  struct Case {
    const char* what;
    Facts facts;
    QStringList titles;
  };
  // Shared by the four picture cases. The folder and the PDF are written out in full, because they
  // lack one or both of the conversion rows.
  const QStringList tail{"Compress", "Convert image…", "Create PDF", sep, "Tags", sep, "Move to Bin"};
  for (const Case& c : std::vector<Case>{
           {"one picture", picture,
            QStringList{"Copy path", sep, "Open", "Open with", "Quick Look", sep, "Show in Files", sep, "Rename",
                        "Duplicate", "Copy", "Move to…", sep} +
                tail},
           {"three pictures in one folder", pictures,
            QStringList{"New folder with selection (3 items)", sep, "Copy path", sep, "Open", "Open with", "Quick Look",
                        sep, "Show in Files", sep, "Duplicate", "Copy", "Move to…", sep} +
                tail},
           {"a folder",
            folder,
            {"Copy path", sep, "Open", "Open with", "Quick Look", sep, "Show in Files", sep, "Rename", "Duplicate",
             "Copy", "Move to…", sep, "Compress", sep, "Tags", sep, "Move to Bin"}},
           {"search hits in two folders", searchHits,
            QStringList{"Copy path", sep, "Open", "Open with", "Quick Look", sep, "Go to its folder", "Show in Files",
                        sep, "Duplicate", "Copy", "Move to…", sep} +
                tail},
           {"a pdf",
            pdf,
            {"Copy path", sep, "Open", "Open with", "Quick Look", sep, "Show in Files", sep, "Rename", "Duplicate",
             "Copy", "Move to…", sep, "Compress", "Convert image…", sep, "Tags", sep, "Move to Bin"}},
           {"an online-only picture", online,
            QStringList{"Copy path", sep, "Open", "Open with", "Quick Look", "Download now", sep, "Show in Files", sep,
                        "Rename", "Duplicate", "Copy", "Move to…", sep} +
                tail},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BrowserMenus::titles(BrowserMenus::selection(c.facts)), c.titles);
  }
  // Twelve selectors for fourteen titled rows: Open with and Tags are not command rows, as they
  // hold submenus, so they are skipped.
  EXPECT_EQ(selectors(BrowserMenus::selection(pictures)),
            QStringList({"groupSelection:", "copyPath:", "openSelection:", "toggleQuickLook:", "showInFinder:",
                         "duplicateSelection:", "copy:", "moveSelection:", "compressSelection:", "convertSelection:",
                         "pdfSelection:", "binSelection:"}));
}

// No count is set in these facts, and selection() then gives the rows of the empty area. Without a
// folder, the rows that need one go, together with their separators, leaving Sort and the hidden
// files item.
TEST(MenusEmpty, RowsForTheEmptyArea) {
  Facts inFolder;
  inFolder.hasFolder = true;
  Facts tagPlace;  // a tag, Recents or a search: no folder
  tagPlace.showHidden = true;
  EXPECT_EQ(BrowserMenus::titles(BrowserMenus::selection(inFolder)),
            QStringList({"Copy path", sep, "New folder", "Paste", sep, "Show in Files", "Sort", "Show hidden files"}));
  EXPECT_EQ(BrowserMenus::titles(BrowserMenus::selection(tagPlace)), QStringList({"Sort", "Hide hidden files"}));
  // Calls empty() directly. Five selectors stand for six titled rows because Sort is not a command
  // row.
  EXPECT_EQ(selectors(BrowserMenus::empty(inFolder)),
            QStringList({"copyPath:", "newFolder:", "paste:", "showInFinder:", "toggleHidden:"}));
}

TEST(MenusTile, RowsWithTheirSymbols) {
  Facts one;
  one.count = 1;
  Facts two;
  two.count = 2;
  two.showsFolderOf = true;
  const auto rows = BrowserMenus::tile(one);
  EXPECT_EQ(BrowserMenus::titles(rows), QStringList({"Open", sep, "Copy", "Copy Path", "Rename", "Duplicate",
                                                     "Compress", "Show in New Window", sep, "Move to Bin"}));
  // The first row is a submenu with a title of its own, and its rows are kept in sub. Opening
  // commands are therefore one level down in a tile's menu.
  EXPECT_EQ(BrowserMenus::titles(rows[0].sub), QStringList({"Open", "Open with", "Quick Look", "Show in Files"}));
  EXPECT_EQ(BrowserMenus::titles(BrowserMenus::tile(two)[0].sub),
            QStringList({"Open", "Open with", "Quick Look", "Go to its folder", "Show in Files"}));
  // Rename needs exactly one item; with two selected the row is left out, not disabled.
  EXPECT_FALSE(BrowserMenus::titles(BrowserMenus::tile(two)).contains("Rename"));
  // Separators have no title or symbol to check, so they are passed over. The submenu's list above
  // has none, so the loop after this one needs no such test.
  for (const Row& r : rows)
    if (r.type != Row::Type::separator) {
      EXPECT_FALSE(r.symbol.isEmpty()) << r.title.toStdString();
    }
  for (const Row& r : rows[0].sub) EXPECT_FALSE(r.symbol.isEmpty()) << r.title.toStdString();
}

// The three flags choose, in order, the shorter menu of the head row, the wording for a folder
// that is already a favourite, and the wording for an alias.
TEST(MenusFolder, RowsOfTheFolderColumn) {
  EXPECT_EQ(BrowserMenus::titles(BrowserMenus::folder(false, false, false)),
            QStringList({"Copy path", sep, "Open", "Open in a new window", "Show in Files", sep, "Add to favourites",
                         "New folder inside", "Colour", sep, "Rename", "Duplicate", "Compress", sep, "Move to Bin"}));
  // The head row: nine rows, nothing after the colour item.
  const auto head = BrowserMenus::folder(true, true, false);
  // The nine include two separators: Copy path, separator, three opening rows, separator, then
  // favourites, New folder inside and Colour. That puts the favourites row at index 6.
  EXPECT_EQ(head.size(), 9u);
  EXPECT_EQ(head.back().type, Row::Type::colour);
  EXPECT_EQ(head[6].title, "Remove from favourites");
  EXPECT_EQ(BrowserMenus::folder(false, false, true).back().title, "Move alias to Bin");
  // No command row may appear here: picks go to the pick hook with an id, while commands go to the
  // send hook with a selector.
  for (const Row& r : BrowserMenus::folder(false, true, true))
    EXPECT_TRUE(r.type == Row::Type::pick || r.type == Row::Type::separator || r.type == Row::Type::colour);
}

// The hooks hold references to the lists and counters declared above them, so those must outlive
// the menu. The menu is declared after them and is destroyed first.
TEST(MenusBuild, CommandsSendAndAreValidated) {
  Facts f;
  f.count = 2;
  f.canGroup = true;
  QStringList sent;
  int openWiths = 0, tagMenus = 0;
  BrowserMenus::Hooks hooks;
  hooks.send = [&](const QString& selector, QAction*) { sent << selector; };
  // The action's object name carries its selector. Refusing one selector must leave its row in
  // place but disabled, as checked further down.
  hooks.validate = [](QAction* a) { return a->objectName() != "binSelection:"; };
  // Returns a new submenu and passes its ownership to the builder. The counter shows that it is
  // asked for once, while the menu is being built and not when it is opened.
  hooks.openWith = [&] {
    ++openWiths;
    auto m = std::make_unique<QMenu>();
    m->addAction("Viewer (usual)");
    return m;
  };
  hooks.tags = [&] {
    ++tagMenus;
    return std::make_unique<QMenu>();
  };
  std::unique_ptr<QMenu> menu(BrowserMenus::build(BrowserMenus::selection(f), hooks));
  QStringList titles;
  for (QAction* a : menu->actions()) {
    titles << (a->isSeparator() ? sep : a->text());
    EXPECT_TRUE(a->shortcut().isEmpty());
  }
  // The built menu must keep each row in order, including the disabled one and the separators.
  EXPECT_EQ(titles, BrowserMenus::titles(BrowserMenus::selection(f)));
  EXPECT_EQ(openWiths, 1);
  EXPECT_EQ(tagMenus, 1);
  for (QAction* a : menu->actions()) {
    if (a->text() == "Open with") {
      ASSERT_TRUE(a->menu());
      EXPECT_EQ(a->menu()->actions().at(0)->text(), "Viewer (usual)");
    }
    if (a->objectName() == "binSelection:") {
      EXPECT_FALSE(a->isEnabled());
    }
    if (a->objectName() == "compressSelection:") {
      EXPECT_TRUE(a->isEnabled());
      a->trigger();
    }
    if (a->objectName() == "groupSelection:") a->trigger();
  }
  // The order is that of the menu, not of the checks in the loop: the group row comes first, so
  // its selector is sent first.
  EXPECT_EQ(sent, QStringList({"groupSelection:", "compressSelection:"}));
}

TEST(MenusBuild, PicksRunTheirRowAndTheColourItemComesFromThePane) {
  QStringList picked;
  BrowserMenus::Hooks hooks;
  hooks.pick = [&](const QString& id) { picked << id; };
  // This hook adds its own action to the menu being built and returns it, so the colour row's text
  // comes from the hook and not from the row.
  hooks.colour = [](QMenu* into) { return into->addAction("Colour ●"); };
  std::unique_ptr<QMenu> menu(BrowserMenus::build(BrowserMenus::folder(true, false, false), hooks));
  ASSERT_EQ(menu->actions().size(), 9);
  EXPECT_EQ(menu->actions().back()->text(), "Colour ●");
  // Exact titles matter here: Open in a new window also begins with Open and must not be
  // triggered.
  for (QAction* a : menu->actions())
    if (a->text() == "Open" || a->text() == "Add to favourites") a->trigger();
  // The hook receives the rows' ids, which differ from the titles shown: Add to favourites arrives
  // as favourite.
  EXPECT_EQ(picked, QStringList({"open", "favourite"}));
}
