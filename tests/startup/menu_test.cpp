// The main menu's items: titles, key equivalents, selectors and where the places lead.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/MainMenu.h"
#include "print.h"

namespace {

// "title|shortcut|selector" for every row of a submenu, "-" for a separator, "title>" for an
// item carrying a submenu.
QStringList rows(QMenu* menu) {
  // Flattens a submenu in action order, so comparing the result checks both the contents and the
  // order. A missing shortcut leaves its field empty, as in "Rename||renameSelection:". For an
  // item with a submenu only the title is kept: "Sort>" says nothing of the items beneath it.
  QStringList out;
  for (QAction* a : menu->actions()) {
    // Separators are actions too, so they are sorted out first; one without text, shortcut or name
    // would otherwise come out as "||". PortableText keeps the shortcut spelling the same on every
    // platform and in every language.
    if (a->isSeparator())
      out << QStringLiteral("-");
    else if (a->menu())
      out << a->text() + '>';
    else
      out << a->text() + '|' + a->shortcut().toString(QKeySequence::PortableText) + '|' + a->objectName();
  }
  return out;
}

}  // namespace

TEST(MainMenu, EverySubmenuHoldsItsItemsInOrder) {
  MainMenu m;
  // Stops the test here on a wrong count, because the checks below index into the list.
  ASSERT_EQ(m.menus().size(), 6u);
  QStringList titles;
  for (QMenu* menu : m.menus()) titles << menu->title();
  // The order matters beyond looks: the later checks find File at index 1, Edit at 2, View at 3
  // and Go at 4.
  EXPECT_EQ(titles, QStringList({"Zaruruz!", "File", "Edit", "View", "Go", "Window"}));

  EXPECT_EQ(rows(m.menus()[0]),
            QStringList({"About Zaruruz!||orderFrontStandardAboutPanel:", "Look for a new version…||lookForUpdate:",
                         "-", "Hide Zaruruz!|Ctrl+H|hide:", "-", "Quit Zaruruz!|Ctrl+Q|terminate:"}));
  // Modifiers appear in the order QKeySequence writes them, Meta, Ctrl, Alt, Shift, whatever order
  // they were combined in. Hence "Meta+Ctrl+N" and "Ctrl+Shift+N".
  EXPECT_EQ(rows(m.menus()[1]), QStringList({"New window|Ctrl+N|newWindow:",
                                             "New folder|Ctrl+Shift+N|newFolder:",
                                             "New folder with selection|Meta+Ctrl+N|groupSelection:",
                                             "-",
                                             "Open|Ctrl+O|openSelection:",
                                             "Quick Look|Ctrl+Y|toggleQuickLook:",
                                             "Show in Files|Ctrl+R|showInFinder:",
                                             "-",
                                             "Rename||renameSelection:",
                                             "Duplicate|Ctrl+D|duplicateSelection:",
                                             "Move to…||moveSelection:",
                                             "Compress||compressSelection:",
                                             "Convert image…||convertSelection:",
                                             "Create PDF||pdfSelection:",
                                             "-",
                                             "Move to Bin|Ctrl+Backspace|binSelection:",
                                             "-",
                                             "Add New to Right|Ctrl+Alt+Right|addRight:",
                                             "Add New Below|Ctrl+Alt+Down|addBelow:",
                                             "Close pane|Ctrl+W|closePane:",
                                             "Close window|Ctrl+Shift+W|performClose:"}));
  // Copy path shares Ctrl+Alt+C with Hide folder column in the View menu. The router tests expect
  // Copy path to win by menu order, so moving either item can change what the key does.
  EXPECT_EQ(rows(m.menus()[2]), QStringList({"Undo|Ctrl+Z|undoStep:", "Redo|Ctrl+Shift+Z|redoStep:", "-",
                                             "Cut|Ctrl+X|cut:", "Copy|Ctrl+C|copy:", "Copy path|Ctrl+Alt+C|copyPath:",
                                             "Paste|Ctrl+V|paste:", "Move copied items here|Ctrl+Alt+V|pasteMove:",
                                             "Select all|Ctrl+A|selectAll:", "-", "Find|Ctrl+F|find:"}));
  // "Ctrl++" is Ctrl with the plus key. Sort and Appearance show up here by title alone; the
  // appearance test below looks inside them.
  EXPECT_EQ(rows(m.menus()[3]),
            QStringList({"All|Ctrl+1|showAll:", "Pictures|Ctrl+2|showPictures:", "Videos|Ctrl+3|showVideos:", "-",
                         "Sort>", "Larger pictures|Ctrl++|larger:", "Smaller pictures|Ctrl+-|smaller:", "-",
                         "Show info panel|Ctrl+I|toggleInfo:", "Show hidden files|Ctrl+Shift+.|toggleHidden:",
                         "Hide sidebar|Meta+Ctrl+S|toggleSide:", "Hide folder column|Ctrl+Alt+C|toggleRail:",
                         "Tint window with folder colour||toggleTint:", "Appearance>", "-",
                         "Full screen|Meta+Ctrl+F|toggleFullScreen:"}));
  EXPECT_EQ(rows(m.menus()[4]).mid(0, 6),
            QStringList({"Back|Ctrl+[|goBack:", "Forward|Ctrl+]|goForward:", "Up one folder|Ctrl+Up|goUp:",
                         "Open the chosen file|Ctrl+Down|openSelection:", "-", "Recents|Ctrl+Shift+R|goTo:"}));
  // Every remaining row is compared, so an extra place at the end fails too. The places share the
  // selector goTo: and differ in the value they represent, which the goItems test checks.
  EXPECT_EQ(rows(m.menus()[4]).mid(6),
            QStringList({"Home|Ctrl+Shift+H|goTo:", "Desktop|Ctrl+Shift+D|goTo:", "Downloads|Ctrl+Shift+L|goTo:",
                         "Documents|Ctrl+Shift+O|goTo:", "Dropbox||goTo:", "Applications|Ctrl+Shift+A|goTo:"}));
  // The list of open windows follows a hidden separator.
  EXPECT_EQ(rows(m.windowMenu()), QStringList({"Minimise|Ctrl+M|performMiniaturize:", "Zoom||performZoom:", "-"}));
  // rows() prints "-" for a hidden separator as well, so its visibility needs a check of its own.
  EXPECT_FALSE(m.windowsSeparator()->isVisible());
}

TEST(MainMenu, OnlyTheApplicationsOwnItemsGoToTheDelegate) {
  MainMenu m;
  // Each selector is listed once, at its first appearance, so the many goTo: items add a single
  // entry. An action without the "delegate" property yields an invalid QVariant, which reads as
  // false and is skipped.
  QStringList own;
  for (QAction* a : m.actions())
    if (a->property("delegate").toBool() && !own.contains(a->objectName())) own << a->objectName();
  EXPECT_EQ(own, QStringList({"lookForUpdate:", "newWindow:", "setLook:", "goTo:"}));
}

TEST(MainMenu, AppearanceListsTheLooksWithASeparatorAfterTheFirst) {
  MainMenu m;
  ASSERT_TRUE(m.appearanceMenu());
  QStringList seen;
  // The data after "=" tells the looks apart, since all three carry the selector setLook:.
  // "Light=light|setLook:" is title, value, selector.
  for (QAction* a : m.appearanceMenu()->actions())
    seen << (a->isSeparator() ? QStringLiteral("-") : a->text() + '=' + a->data().toString() + '|' + a->objectName());
  EXPECT_EQ(seen, QStringList({"Match the desktop=mac|setLook:", "-", "Light=light|setLook:", "Dark=dark|setLook:"}));
  for (QAction* a : m.appearanceMenu()->actions()) {
    EXPECT_TRUE(a->isSeparator() || a->isCheckable());
  }
  // Nothing has filled the Sort menu at this point: a newly built MainMenu has the submenu and its
  // title but no items.
  EXPECT_EQ(m.sortMenu()->title(), "Sort");
  EXPECT_TRUE(m.sortMenu()->actions().isEmpty());
}

TEST(MainMenu, GoPlacesComeFromHomeAndTheDropboxFolder) {
  struct Case {
    std::optional<QString> dropbox;
    QString expected;
  };
  // Without a Dropbox folder the place falls back to home itself, so the list keeps seven entries
  // and "/home/ann" occurs twice. A given folder is used verbatim, spaces and brackets included.
  for (const Case& c :
       {Case{std::nullopt, "/home/ann"}, Case{QString("/home/ann/Dropbox (Studio)"), "/home/ann/Dropbox (Studio)"}}) {
    QStringList places;
    for (const MainMenu::Item& item : MainMenu::goItems("/home/ann", c.dropbox)) places << item.represented;
    EXPECT_EQ(places, QStringList({"recents", "/home/ann", "/home/ann/Desktop", "/home/ann/Downloads",
                                   "/home/ann/Documents", c.expected, "/Applications"}));
  }
}

TEST(MainMenu, KeyCharactersAndModifiersMapToQtKeys) {
  using M = MainMenu;
  struct Case {
    QString key;
    unsigned mods;
    QKeySequence expected;
  };
  // Command becomes Qt's CTRL, control becomes META and option becomes ALT; mixing up the first
  // two would swap Ctrl+N and Meta+N. Shift comes from the modifier bits, with the letter still in
  // lower case. An empty key gives an empty sequence even with command set, not a bare Ctrl.
  const Case cases[] = {
      {"", M::command, QKeySequence()},
      {"n", M::command, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"n", M::shift | M::command, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
      {"n", M::control | M::command, QKeySequence(Qt::CTRL | Qt::META | Qt::Key_N)},
      {"h", M::option | M::command, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)},
      {QString(QChar(0x0008)), M::command, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
      {QString(QChar(0xF700)), M::command, QKeySequence(Qt::CTRL | Qt::Key_Up)},
      {QString(QChar(0xF701)), M::option | M::command, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down)},
      {QString(QChar(0xF703)), M::option | M::command, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right)},
      {"+", M::command, QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      {"[", M::command, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
      {".", M::shift | M::command, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period)},
  };
  for (const Case& c : cases) EXPECT_EQ(M::sequence(c.key, c.mods), c.expected) << c.key.toStdString();
}

TEST(MainMenu, EveryWindowBarSharesTheSameActions) {
  MainMenu m;
  // Declared after the menu, both windows are destroyed before it, so it outlives them.
  QWidget a, b;
  QMenuBar* one = m.bar(&a);
  QMenuBar* two = m.bar(&b);
  ASSERT_EQ(one->actions().size(), 6);
  // Compares pointers, not titles: both bars must show the very same QMenu objects, so that a
  // change to an item, such as disabling it, appears in both windows.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(one->actions()[i]->menu(), two->actions()[i]->menu());
}
