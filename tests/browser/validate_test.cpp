// The table of pane commands: each named once and found again by its selector, and which of
// them the menus offer, for each kind of selection and state.
#include "browser/Commands.h"

#include <QSet>

#include <gtest/gtest.h>

#include "views/InfoPanel.h"

using Commands::Facts;
using Commands::Id;
using Commands::verdict;

namespace {
// The base that the mixed, typing, search and Bin cases copy and then alter, so a change here
// shifts the expected values of several columns at once.
Facts threePicturesInOneFolder() {
  Facts f;
  f.selected = 3;
  f.allConvert = f.allPDF = f.canGroup = true;
  f.folder = true;
  f.pasteFiles = true;
  return f;
}
}  // namespace

// Each set of facts differs from another in a few fields, so a row that changes between two
// columns shows which fact its rule depends on.
TEST(ValidateSelection, EnablingForEachKindOfSelection) {
  Facts none;
  none.folder = true;
  none.pasteFiles = true;
  // canGroup is left unset for a single item, and groupSelection: is expected to be off;
  // renameSelection: is on in this column alone.
  Facts one = none;
  one.selected = 1;
  one.allConvert = one.allPDF = true;
  Facts mixed = threePicturesInOneFolder();  // a folder and two pictures: no conversion
  // Compared with three pictures, just convertSelection: and pdfSelection: turn off.
  mixed.allConvert = mixed.allPDF = false;
  Facts typing = threePicturesInOneFolder();
  // Typing turns off binSelection:, copy:, paste:, pasteMove: and groupSelection:, while commands
  // such as openSelection: and duplicateSelection: stay on.
  typing.typing = true;
  Facts search = threePicturesInOneFolder();  // items of two folders found by a search
  // Without one folder to work in, paste:, pasteMove: and newFolder: go off although files are on
  // the clipboard; groupSelection: goes with canGroup.
  search.folder = false;
  search.canGroup = false;
  search.searching = true;
  Facts bin = threePicturesInOneFolder();  // three binned pictures, seen in the Bin
  // The Bin turns off binSelection:, duplicateSelection:, groupSelection: and newFolder:, but
  // leaves copying, pasting and moving on.
  bin.inBin = true;

  // One row per selector, one column per set of facts above. The last row has an empty selector,
  // which find() does not know, and verdict() still enables it in each state: an unknown selector
  // is not refused.
  struct Case {
    const char* action;
    bool none, one, three, mixed, typing, search, bin;
  };
  const Case cases[] = {
      {"binSelection:", false, true, true, true, false, true, false},
      {"copy:", false, true, true, true, false, true, true},
      {"openSelection:", false, true, true, true, true, true, true},
      {"toggleQuickLook:", false, true, true, true, true, true, true},
      {"showFolderOf:", false, true, true, true, true, true, true},
      {"renameSelection:", false, true, false, false, false, false, false},
      {"convertSelection:", false, true, true, false, true, true, true},
      {"pdfSelection:", false, true, true, false, true, true, true},
      {"duplicateSelection:", false, true, true, true, true, true, false},
      {"moveSelection:", false, true, true, true, true, true, true},
      {"compressSelection:", false, true, true, true, true, true, true},
      {"paste:", true, true, true, true, false, false, true},
      {"pasteMove:", true, true, true, true, false, false, true},
      {"groupSelection:", false, false, true, true, false, false, false},
      {"newFolder:", true, true, true, true, true, false, false},
      {"copyPath:", true, true, true, true, true, true, true},
      {"showInFinder:", true, true, true, true, true, true, true},
      {"", true, true, true, true, true, true, true},
  };
  // The checks are EXPECTs labelled with selector and column, so one run lists each wrong cell
  // instead of stopping at the first.
  for (const Case& c : cases) {
    const QString a = QString::fromLatin1(c.action);
    EXPECT_EQ(verdict(a, none).enabled, c.none) << c.action << " none";
    EXPECT_EQ(verdict(a, one).enabled, c.one) << c.action << " one";
    EXPECT_EQ(verdict(a, threePicturesInOneFolder()).enabled, c.three) << c.action << " three";
    EXPECT_EQ(verdict(a, mixed).enabled, c.mixed) << c.action << " mixed";
    EXPECT_EQ(verdict(a, typing).enabled, c.typing) << c.action << " typing";
    EXPECT_EQ(verdict(a, search).enabled, c.search) << c.action << " search";
    EXPECT_EQ(verdict(a, bin).enabled, c.bin) << c.action << " in the Bin";
  }
  // The count appears only where grouping is possible: both sets of facts have three items
  // selected, but the search cannot group and gets the bare title.
  EXPECT_EQ(verdict("groupSelection:", threePicturesInOneFolder()).title, "New folder with selection (3 items)");
  EXPECT_EQ(verdict("groupSelection:", search).title, "New folder with selection");
  // The counterpart of the search column: pasting needs a folder and files to paste, and here the
  // folder is there but the files are not.
  Facts empty;
  empty.folder = true;
  EXPECT_FALSE(verdict("paste:", empty).enabled);  // nothing on the clipboard
}

// While text is being typed, textUndo alone decides, and the history's title and busy are ignored:
// the last row is busy and has no title, yet is enabled. Otherwise a title is needed and busy must
// be off, though a busy history still shows its title.
TEST(ValidateUndo, TitlesFollowTheHistoryOrTheTyping) {
  struct Case {
    bool typing, textUndo, busy;
    std::optional<QString> title;
    bool enabled;
    const char* shown;
  };
  const Case cases[] = {
      {false, false, false, QStringLiteral("Duplicate"), true, "Undo Duplicate"},
      {false, false, true, QStringLiteral("Duplicate"), false, "Undo Duplicate"},
      {false, false, false, std::nullopt, false, "Undo"},
      {true, true, false, QStringLiteral("Duplicate"), true, "Undo typing"},
      {true, false, false, QStringLiteral("Duplicate"), false, "Undo typing"},
      {true, true, true, std::nullopt, true, "Undo typing"},
  };
  for (const Case& c : cases) {
    Facts f;
    f.typing = c.typing;
    // Undo and redo get the same facts, so one table serves both and the redo text follows by
    // swapping the word: "Undo Duplicate" becomes "Redo Duplicate".
    f.textUndo = f.textRedo = c.textUndo;
    f.busy = c.busy;
    f.undoTitle = f.redoTitle = c.title;
    const auto u = verdict("undoStep:", f);
    EXPECT_EQ(u.enabled, c.enabled) << c.shown;
    EXPECT_EQ(u.title, QString::fromUtf8(c.shown));
    const auto r = verdict("redoStep:", f);
    EXPECT_EQ(r.enabled, c.enabled) << c.shown;
    EXPECT_EQ(r.title, QString::fromUtf8(c.shown).replace("Undo", "Redo"));
  }
}

TEST(ValidateView, PlacesTogglesAndTicks) {
  Facts tag;  // a tag place or Recents
  EXPECT_FALSE(verdict("newFolder:", tag).enabled);
  EXPECT_FALSE(verdict("goUp:", tag).enabled);
  EXPECT_FALSE(verdict("goBack:", tag).enabled);
  // A search alone makes goBack: available, with no earlier place set in these facts.
  tag.searching = true;
  EXPECT_TRUE(verdict("goBack:", tag).enabled);
  Facts root;
  root.folder = root.atRoot = true;
  EXPECT_FALSE(verdict("goUp:", root).enabled);
  // goUp: needs a folder that is not the root: the tag place fails the first condition, the root
  // the second.
  root.atRoot = false;
  EXPECT_TRUE(verdict("goUp:", root).enabled);
  root.forward = true;
  EXPECT_TRUE(verdict("goForward:", root).enabled);

  Facts f;
  EXPECT_EQ(verdict("toggleInfo:", f).title, "Hide info panel");
  EXPECT_EQ(verdict("toggleRail:", f).title, "Hide folder column");
  EXPECT_EQ(verdict("toggleSide:", f).title, "Hide sidebar");
  EXPECT_EQ(verdict("toggleHidden:", f).title, "Show hidden files");
  // The titles name what the command would do next. infoHidden, railHidden and sideHidden say a
  // part is hidden, showHidden says files are shown, so setting all four turns three titles to
  // "Show" and the fourth to "Hide".
  f.infoHidden = f.railHidden = f.sideHidden = f.showHidden = true;
  EXPECT_EQ(verdict("toggleInfo:", f).title, "Show info panel");
  EXPECT_EQ(verdict("toggleRail:", f).title, "Show folder column");
  EXPECT_EQ(verdict("toggleSide:", f).title, "Show sidebar");
  EXPECT_EQ(verdict("toggleHidden:", f).title, "Hide hidden files");
  // ticked is optional, and an empty one does not equal false: this asks for a command that can be
  // ticked but is not, unlike copyPath: below, which has no tick at all.
  EXPECT_EQ(verdict("toggleTint:", f).ticked, false);
  f.tints = true;
  EXPECT_EQ(verdict("toggleTint:", f).ticked, true);

  // A chosen type takes the tick away from showAll: even though the filter is still 0, as in the
  // last row; otherwise 0, 1 and 2 tick all, pictures and videos.
  struct Case {
    int filter;
    bool typeChosen;
    bool all, pictures, videos;
  };
  const Case ticks[] = {
      {0, false, true, false, false},
      {1, false, false, true, false},
      {2, false, false, false, true},
      {0, true, false, false, false},
  };
  for (const Case& c : ticks) {
    Facts t;
    t.filter = c.filter;
    t.typeChosen = c.typeChosen;
    EXPECT_EQ(verdict("showAll:", t).ticked, c.all);
    EXPECT_EQ(verdict("showPictures:", t).ticked, c.pictures);
    EXPECT_EQ(verdict("showVideos:", t).ticked, c.videos);
  }
  EXPECT_EQ(verdict("copyPath:", f).ticked, std::nullopt);
}

TEST(CommandTable, EachCommandOnceFoundAgainByItsSelector) {
  QSet<QString> selectors;
  QSet<int> ids;
  QStringList toPane;
  for (const Commands::Command& c : Commands::table()) {
    const QString selector = QString::fromLatin1(c.selector);
    EXPECT_TRUE(selector.endsWith(':') && selector.count(':') == 1) << c.selector;
    EXPECT_FALSE(selectors.contains(selector)) << c.selector;
    EXPECT_FALSE(ids.contains(int(c.id))) << c.selector;
    selectors.insert(selector);
    ids.insert(int(c.id));
    EXPECT_EQ(Commands::find(selector), c.id) << c.selector;
    EXPECT_EQ(Commands::selector(c.id), selector);
    // Addresses are compared, so of() has to return the table's own row and not an equal copy.
    EXPECT_EQ(&Commands::of(c.id), &c) << c.selector;
    EXPECT_TRUE(c.run && c.rule) << c.selector;
    // Two rows with the same run function would make one command do another's work, which unique
    // names and ids would not reveal.
    for (const Commands::Command& other : Commands::table()) {
      if (&other != &c) {
        EXPECT_NE(other.run, c.run) << c.selector << " and " << other.selector;
      }
    }
    if (Commands::paneAnswers(selector)) toPane << selector;
  }
  // Ids count from 0, so a last of 4 would call for five different ids. Id::last has to stay the
  // highest when a command is added.
  EXPECT_EQ(int(ids.size()), int(Id::last) + 1);  // every Id has its row
  // The main menu's items that go to the active pane: all but the context menus' own.
  EXPECT_EQ(toPane.size(), 32);
  // A row in the table is not enough: downloadSelection: is a command, as the next test shows, and
  // is still refused. The last three entries show that the match is exact, with no missing colon
  // and no trailing blank.
  for (const char* s : {"showFolderOf:", "downloadSelection:", "showInNewPane:", "cut:", "selectAll:", "addRight:",
                        "closePane:", "goBack", "goBack: ", ""}) {
    EXPECT_FALSE(Commands::paneAnswers(QString::fromLatin1(s))) << s;
  }
  // Case matters too: goBack: is known, GoBack: is not.
  EXPECT_FALSE(Commands::find(QStringLiteral("GoBack:")));
  EXPECT_FALSE(Commands::find(QString()));
}

// Joins two lists kept apart, the panel's action ids and the command table, so an action added to
// the panel for such an item without a command fails here.
TEST(CommandTable, EveryQuickActionOfTheInfoPanelRunsOneCommand) {
  Item online;
  online.url = online.target = QUrl::fromLocalFile(QStringLiteral("/nowhere/a.jpg"));
  online.name = QStringLiteral("a.jpg");
  online.kind = Kind::picture;
  online.online = true;
  QStringList ran;
  for (const InfoPanel::Action& a : InfoPanel::actionsFor({online})) {
    // Skipped because quickAction() has no command for "open", as checked at the end, and the
    // ASSERT below would stop the test.
    if (a.id == QLatin1String("open") || a.id == QLatin1String("with")) continue;  // the panel's own
    const std::optional<Id> id = Commands::quickAction(a.id);
    ASSERT_TRUE(id) << a.id.toStdString();
    ran << Commands::selector(*id);
  }
  // The order counts as well: it is the order in which actionsFor() lists the actions.
  EXPECT_EQ(ran, QStringList({"downloadSelection:", "compressSelection:", "convertSelection:", "pdfSelection:",
                              "copyPath:", "moveSelection:", "duplicateSelection:"}));
  EXPECT_FALSE(Commands::quickAction(QStringLiteral("open")));
  EXPECT_FALSE(Commands::quickAction(QString()));
}
