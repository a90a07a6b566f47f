// Tags on the pane's items with undo, and the folder-colour menu.
#include "road_fixture.h"

#include "PaneAreas.h"

#include "actions/History.h"
#include "browser/Commands.h"
#include "files/FolderColour.h"
#include "files/Tags.h"
#include "kit/Theme.h"
#include "kit/ToolsView.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

#include <memory>

using road::Rig;

namespace {
// Separators come out as "-", so one list comparison checks a menu's texts, their order and its
// dividing lines together.
QStringList titles(const QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}
// Keeps the menu's order, and a comparison with a one-entry list also fails when a second action
// is ticked.
QStringList ticked(const QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (a->isChecked()) out << a->text();
  return out;
}
// The menu of a folder's row in the folder column, and its "Folder colour" item.
std::unique_ptr<QMenu> rowMenu(Rig& rig, Browser& pane, const QString& folder) {
  return pane.column().folders()->list()->menuFor(rig.folderRow(rig.at(folder)));
}
// Gives null for a missing menu as well as for a missing item, so the callers' one ASSERT_NE
// covers both. An item counts only if it has a submenu, which lets them follow menu() from the
// result.
QAction* colourItem(const QMenu* menu) {
  if (menu)
    for (QAction* a : menu->actions())
      if (a->menu() && a->text() == "Folder colour") return a;
  return nullptr;
}
}  // namespace

TEST(TagsOnItems, AddRemoveAndUndo) {
  Rig rig;
  road::write(rig.at("a.txt"));
  road::write(rig.at("b.txt"));
  // Blue stands twice, around Red, so undo has to bring back the exact list with its order and its
  // duplicate; putting Blue back once would not pass.
  Tags::write({"Blue", "Red", "Blue"}, rig.at("b.txt"));
  Browser& pane = rig.open();
  const std::vector<Item> both{*Item::init(rig.at("a.txt")), *Item::init(rig.at("b.txt"))};

  pane.setTag("Red", true, both);  // b has it already: only a changes
  EXPECT_EQ(Tags::read(rig.at("a.txt")), QStringList{"Red"});
  EXPECT_EQ(Tags::read(rig.at("b.txt")), (QStringList{"Blue", "Red", "Blue"}));
  EXPECT_EQ(Browser::history().undoTitle(), "Tag Red");
  // The step is kept for its id: a second step for the same tag could carry the same title, so the
  // title alone would not show that nothing was added.
  const auto added = Browser::history().nextUndo();

  // The items were made before a.txt had Red, so this holds only if setTag goes by the tags the
  // files have now.
  pane.setTag("Red", true, both);  // everyone has it: nothing recorded
  EXPECT_EQ(Browser::history().nextUndo()->id, added->id);

  pane.setTag("Blue", false, both);  // both entries go
  EXPECT_EQ(Tags::read(rig.at("b.txt")), QStringList{"Red"});
  EXPECT_EQ(Browser::history().undoTitle(), "Removing tag Blue");

  // Undo runs backwards: this step takes back the removal of Blue, the next one the adding of Red,
  // and redo then puts Red on a.txt again. Each is settled before the tags are read, while
  // setTag's effect above is read straight after the call.
  Commands::run(pane, Commands::Id::undoStep);
  rig.settle();
  EXPECT_EQ(Tags::read(rig.at("b.txt")), (QStringList{"Blue", "Red", "Blue"}));
  Commands::run(pane, Commands::Id::undoStep);
  rig.settle();
  EXPECT_TRUE(Tags::read(rig.at("a.txt")).isEmpty());
  Commands::run(pane, Commands::Id::redoStep);
  rig.settle();
  EXPECT_EQ(Tags::read(rig.at("a.txt")), QStringList{"Red"});
}

TEST(TagsOnItems, FailuresGatherInOneSheet) {
  Rig rig;
  road::write(rig.at("a.txt"));
  QFile::link(rig.at("nowhere"), rig.at("link.txt"));  // Linux keeps no tags on links
  Browser& pane = rig.open();
  // The link comes first, so Green on a.txt shows that one failure does not stop the rest. The
  // step is still recorded, since one item did change.
  pane.setTag("Green", true, std::vector<Item>{*Item::init(rig.at("link.txt")), *Item::init(rig.at("a.txt"))});
  EXPECT_EQ(Tags::read(rig.at("a.txt")), QStringList{"Green"});
  const auto alerts = rig.alerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->text(), "The tag could not be set.");
  EXPECT_TRUE(alerts[0]->informativeText().startsWith("link.txt: "));
  EXPECT_EQ(Browser::history().undoTitle(), "Tag Green");
}

TEST(TagsMenu, TicksWhatEverySubjectItemCarries) {
  Rig rig;
  road::write(rig.at("a.txt"));
  road::write(rig.at("b.txt"));
  Tags::write({"Red", "Green"}, rig.at("a.txt"));
  Tags::write({"Red"}, rig.at("b.txt"));
  Browser& pane = rig.open();
  rig.chooseFiles({"a.txt", "b.txt"});
  std::unique_ptr<QMenu> menu(pane.tagMenu());
  QStringList expected = Tags::favourites();
  expected << "-"
           << "New tag…";
  EXPECT_EQ(titles(menu.get()), expected);
  EXPECT_EQ(ticked(menu.get()), QStringList{"Red"});

  // Choosing the ticked tag removes it from both.
  for (QAction* a : menu->actions())
    if (a->text() == "Red") a->trigger();
  EXPECT_EQ(Tags::read(rig.at("a.txt")), QStringList{"Green"});
  EXPECT_TRUE(Tags::read(rig.at("b.txt")).isEmpty());
}

// Each stage asks for a new menu, since the ticks and the "No colour" item depend on the colour
// the folder has when the menu is built.
TEST(TagsColours, MenuWritesAndRemovesAFolderColour) {
  Rig rig;
  QDir().mkpath(rig.at("f"));
  Browser& pane = rig.open();
  {
    std::unique_ptr<QMenu> menu(rowMenu(rig, pane, "f"));
    QAction* item = colourItem(menu.get());
    ASSERT_NE(item, nullptr);
    QMenu* sub = item->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(titles(sub).contains("No colour"));
    EXPECT_TRUE(ticked(sub).isEmpty());
    EXPECT_EQ(titles(sub).size(), 12);  // ten colours, a line, "Other colour…"
    for (QAction* a : sub->actions())
      if (a->text() == "Blue") a->trigger();
  }
  // FolderColour::of() can also answer with a colour that was merely previewed, so forget() comes
  // first to make the check rest on what was written.
  FolderColour::forget();
  const auto blue = FolderColour::of(rig.at("f"));
  ASSERT_TRUE(blue.has_value());
  {
    std::unique_ptr<QMenu> menu(rowMenu(rig, pane, "f"));
    QAction* item = colourItem(menu.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ticked(item->menu()), QStringList{"Blue"});
    EXPECT_EQ(titles(item->menu()).back(), "No colour");
    // The last action is "No colour" here, as just checked; for a folder without a colour it would
    // be "Other colour…".
    item->menu()->actions().back()->trigger();
  }
  FolderColour::forget();
  EXPECT_EQ(FolderColour::of(rig.at("f")), std::nullopt);

  // A folder that has gone: the sheet names it.
  std::unique_ptr<QMenu> menu(rowMenu(rig, pane, "f"));
  QAction* item = colourItem(menu.get());
  ASSERT_NE(item, nullptr);
  // The folder goes after its menu was built, so the failure arises when the colour is written and
  // not when the menu is made.
  QDir(rig.at("f")).removeRecursively();
  for (QAction* a : item->menu()->actions())
    if (a->text() == "Blue") a->trigger();
  const auto alerts = rig.alerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->text(), "The colour could not be set on f.");
  EXPECT_EQ(alerts[0]->informativeText(), "It is no longer there.");
}

// Blank ends are trimmed before a name is judged. "  Client A \n" loses its line break that way
// and becomes "Client A", "   " becomes empty and is dropped without an alert, and "two\nlines"
// keeps its inner break and is refused.
TEST(TagsMenu, ANewTagNameWithALineBreakIsRefused) {
  Rig rig;
  road::write(rig.at("a.txt"));
  Browser& pane = rig.open();
  rig.chooseFiles({"a.txt"});
  struct Case {
    const char* typed;
    QStringList tags;
    bool refused;
  };
  // The cases share a.txt and nothing clears its tags between them, so the two that leave no tag
  // come before the one that does.
  const Case cases[] = {
      {"   ", {}, false},
      {"two\nlines", {}, true},
      {"  Client A \n", {"Client A"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::unique_ptr<QMenu> menu(pane.tagMenu());
    menu->actions().back()->trigger();  // "New tag…"
    QDialog* ask = nullptr;
    // trigger() returns with the dialog still open, so it can be found and filled from here.
    // Dialogs of earlier rounds may still hang on the window, hence the test for a visible one.
    for (QDialog* d : rig.window()->findChildren<QDialog*>())
      if (d->objectName() == "newTag" && d->isVisible()) ask = d;
    ASSERT_NE(ask, nullptr);
    QLineEdit* field = ask->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromUtf8(c.typed));
    ask->accept();
    rig.settle();
    EXPECT_EQ(Tags::read(rig.at("a.txt")), c.tags);
    const auto alerts = rig.alerts();
    EXPECT_EQ(alerts.size(), c.refused ? 1 : 0);
    // EXPECT_EQ carries on after a failure, so the list is checked again before its first entry is
    // read.
    if (c.refused && !alerts.isEmpty()) {
      EXPECT_EQ(alerts[0]->text(), "The tag could not be set.");
    }
    // Cleared so that the next round counts its own alerts alone.
    rig.dismissAlerts();
  }
}

TEST(TagsColours, TintFollowsTheNearestColouredFolderWhileSwitchedOn) {
  Rig rig;
  QDir().mkpath(rig.at("red/inner"));
  FolderColour::set(0xFF0000, rig.at("red"));
  // The switch is shared by all panes: its value is kept here, turned off so the first checks see
  // plain colours, and put back at the end.
  const bool was = Theme::tints();
  Theme::setTints(false);
  Browser& pane = rig.open(rig.at("red/inner"));
  rig.settle();
  EXPECT_EQ(areas(&pane).side->colour(), Theme::side());
  EXPECT_EQ(pane.bar()->colour(), Theme::rail());
  EXPECT_EQ(pane.gallery()->tools->colour(), Theme::bg());
  EXPECT_EQ(pane.gallery()->ground->colour(), Theme::bg());

  Commands::run(pane, Commands::Id::toggleTint);
  rig.settle();
  // red/inner has no colour of its own yet, so the red of its parent applies: at 0.2 in the
  // sidebar, folder column and bar, at 0.13 in the gallery's tools and ground.
  const Theme::Colour red = Theme::same(Theme::hex(0xFF0000));
  EXPECT_TRUE(Theme::tints());
  EXPECT_EQ(areas(&pane).side->colour(), Theme::mix(Theme::side(), red, 0.2));
  EXPECT_EQ(pane.column().view()->colour(), Theme::mix(Theme::rail(), red, 0.2));
  EXPECT_EQ(pane.bar()->colour(), Theme::mix(Theme::rail(), red, 0.2));
  EXPECT_EQ(pane.gallery()->tools->colour(), Theme::mix(Theme::bg(), red, 0.13));
  EXPECT_EQ(pane.gallery()->ground->colour(), Theme::mix(Theme::bg(), red, 0.13));

  // A folder colour set from the menu re-tints at once.
  std::unique_ptr<QMenu> menu(rowMenu(rig, pane, "red/inner"));
  QAction* item = colourItem(menu.get());
  ASSERT_NE(item, nullptr);
  for (QAction* a : item->menu()->actions())
    if (a->text() == "Blue") a->trigger();
  rig.settle();
  FolderColour::forget();
  const auto blue = FolderColour::of(rig.at("red/inner"));
  ASSERT_TRUE(blue);
  // The blue of inner now wins over the red of its parent, being the nearer of the two.
  EXPECT_EQ(areas(&pane).info->colour(), Theme::mix(Theme::rail(), Theme::same(Theme::hex(*blue)), 0.2));
  Theme::setTints(was);
}
