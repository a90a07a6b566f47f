// The pane's commands on real folders: what each makes or moves, its undo step, what it selects,
// and that Undo restores the tree and Redo does it again.
#include "road_fixture.h"

#include "actions/History.h"
#include "browser/Commands.h"
#include "browser/Host.h"
#include "common/ScopedEnv.h"
#include "files/Prefs.h"
#include "files/Spotlight.h"
#include "files/Tags.h"
#include "kit/BarView.h"
#include "kit/CrumbView.h"
#include "kit/Toast.h"
#include "platform/ClipboardWatch.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QThread>

#include <sys/xattr.h>

#include <atomic>
#include <memory>

using road::Rig;

namespace {

// Kept at file scope so the connected lambda can append without capturing anything. Every test
// here that reads it makes a Listen first, which empties the texts an earlier test left behind.
QStringList announcedTexts;

// What the pane's status pill announces from now on.
struct Listen {
  // The toast is both sender and context, so the connection lives as long as the toast and not as
  // long as this object. Letting a Listen go out of scope does not stop the recording, and a
  // second one on the same pane would record each text twice.
  explicit Listen(Browser& pane) {
    announcedTexts.clear();
    // What was announced before this connection is lost, so the moment a test makes its Listen
    // decides which commands it can check.
    QObject::connect(pane.gallery()->toast, &Toast::announced, pane.gallery()->toast,
                     [](const QString& t) { announcedTexts << t; });
  }
};

// Drops take URLs, while the rig hands out plain paths.
QUrl u(const QString& p) { return QUrl::fromLocalFile(p); }

// Keeps the order of the items, so a comparison with a list of names also checks the order of the
// selection.
QStringList names(const std::vector<Item>& items) {
  QStringList out;
  for (const Item& i : items) out << i.name;
  return out;
}

// Puts c.txt one level down, so that pasting it into work is a real change of folder and its name
// is still free there.
void fill(Rig& rig) {
  road::write(rig.at("a.txt"), "alpha");
  road::write(rig.at("b.txt"), "beta");
  road::write(rig.at("sub/c.txt"), "gamma");
}

}  // namespace

// Checks each command by comparing whole trees: the tree after the command must be the old one
// with the listed changes, after Undo exactly the old one, and after Redo the changed one again. A
// leftover or a lost file anywhere under work fails the case, not just a wrong result file.
TEST(CommandsOnSelection, EachMakesItsChangeAndUndoRedoFollow) {
  struct Case {
    const char* what;
    // An empty list means the command runs with no file row chosen, as for a new folder or a
    // paste.
    QStringList chosen;  // file-list rows chosen before the command
    std::function<void(Rig&)> command;
    // Folders end in a slash and their contents are listed too, so grouping two files adds three
    // entries.
    QStringList added;     // entries the command adds under work
    QStringList removed;   // and removes
    QString title;         // the undo step's title
    QStringList selected;  // what the next listing selects (names under work)
  };
  const std::vector<Case> cases = {
      {"duplicate",
       {"a.txt"},
       [](Rig& r) { Commands::run(r.pane(), Commands::Id::duplicateSelection); },
       {"a copy.txt"},
       {},
       "Duplicate",
       {"a copy.txt"}},
      {"bin",
       {"a.txt", "b.txt"},
       [](Rig& r) { Commands::run(r.pane(), Commands::Id::binSelection); },
       {},
       {"a.txt", "b.txt"},
       "Move of 2 items to the Bin",
       {}},
      {"compress",
       {"a.txt"},
       [](Rig& r) { Commands::run(r.pane(), Commands::Id::compressSelection); },
       {"a.zip"},
       {},
       "Compress",
       {"a.zip"}},
      {"group",
       {"a.txt", "b.txt"},
       [](Rig& r) { Commands::run(r.pane(), Commands::Id::groupSelection); },
       {"New folder with items/", "New folder with items/a.txt", "New folder with items/b.txt"},
       {"a.txt", "b.txt"},
       "New folder with 2 items",
       {}},
      {"new folder",
       {},
       [](Rig& r) { Commands::run(r.pane(), Commands::Id::newFolder); },
       {"New folder/"},
       {},
       "New folder",
       {}},
      {"paste copy",
       {},
       [](Rig& r) {
         // The clipboard is filled inside the command because the path depends on the rig, which
         // is made anew for each case.
         ClipboardWatch::shared().putFiles({r.at("sub/c.txt")});
         Commands::run(r.pane(), Commands::Id::paste);
       },
       {"c.txt"},
       {},
       "Copy of c.txt",
       {"c.txt"}},
      {"paste move",
       {},
       [](Rig& r) {
         ClipboardWatch::shared().putFiles({r.at("sub/c.txt")});
         Commands::run(r.pane(), Commands::Id::pasteMove);
       },
       {"c.txt"},
       {"sub/c.txt"},
       "Move of c.txt",
       {"c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree for each case keeps the expected names free: a second duplicate in the same
    // folder could not be called "a copy.txt" again.
    Rig rig;
    fill(rig);
    Browser& pane = rig.open();
    rig.chooseFiles(c.chosen);
    const QStringList before = rig.tree();
    // Derives the expected tree from the real one. For "paste move", sub/c.txt is taken out and
    // c.txt is appended at the end, so the list must be sorted again before it can equal what the
    // rig returns.
    QStringList expected = before;
    for (const QString& r : c.removed) expected.removeAll(r);
    expected += c.added;
    std::sort(expected.begin(), expected.end());

    c.command(rig);
    EXPECT_EQ(pane.state().busy, 1);  // the command returned with its work queued
    rig.settle();
    // A new folder opens its name for typing, where Undo would undo typing: end that first.
    pane.column().folders()->list()->finish(std::nullopt);
    EXPECT_EQ(rig.tree(), expected);
    EXPECT_EQ(Browser::history().undoTitle(), c.title);
    EXPECT_TRUE(rig.alerts().isEmpty());

    Commands::run(pane, Commands::Id::undoStep);
    rig.settle();
    // The step has to move from the undo side to the redo side under the same title, and the Redo
    // below has to bring it back.
    EXPECT_EQ(rig.tree(), before);
    EXPECT_EQ(Browser::history().redoTitle(), c.title);

    Commands::run(pane, Commands::Id::redoStep);
    rig.settle();
    EXPECT_EQ(rig.tree(), expected);
    EXPECT_EQ(Browser::history().undoTitle(), c.title);
  }
}

// Looks at the pane after a command rather than at the disk: the duplicate takes over the
// selection from its original, and a new folder is made ready for its name.
TEST(CommandsOnSelection, FollowUpsChooseWhatTheyMade) {
  Rig rig;
  fill(rig);
  Browser& pane = rig.open();
  rig.chooseFiles({"a.txt"});
  Commands::run(pane, Commands::Id::duplicateSelection);
  rig.settle();
  EXPECT_EQ(names(pane.selection()), QStringList{"a copy.txt"});

  // A new folder asks for its row in the folder column to open for its name (the row opens
  // once the listing has been applied and the column shows the row).
  Commands::run(pane, Commands::Id::newFolder);
  rig.settle();
  // The row of the new folder lies under the work folder, so that folder must be expanded for the
  // row to be there to edit.
  EXPECT_TRUE(pane.column().expanded().contains(rig.work()));
  const QString made = rig.at("New folder");
  // Either state is accepted, because settling may end before or after the column has shown the
  // row: the name is already open for typing, or the request still waits in the selection for the
  // row to appear.
  EXPECT_TRUE(pane.column().folders()->list()->editRow() == made || pane.state().selection.renameAfterLoad() == made);
}

// No settling is needed here. A command that finds work counts itself in busy before it returns,
// so a zero straight afterwards proves that nothing was queued.
TEST(CommandsOnSelection, NothingToActOnQueuesNothing) {
  Rig rig;
  fill(rig);
  Browser& pane = rig.open();
  rig.chooseFiles({});
  // Calls the pane directly with an empty list, past any check the command itself makes on the
  // selection.
  pane.bin({});
  Commands::run(pane, Commands::Id::pdfSelection);  // no picture chosen
  Commands::run(pane, Commands::Id::convertSelection);
  Commands::run(pane, Commands::Id::groupSelection);     // fewer than two
  Commands::run(pane, Commands::Id::downloadSelection);  // nothing online-only
  EXPECT_EQ(pane.state().busy, 0);
  rig.chooseFiles({"a.txt", "b.txt"});
  Commands::run(pane, Commands::Id::renameSelection);  // two items: nothing
  EXPECT_EQ(pane.state().busy, 0);
}

// Makes a bin fail for a known number of files and reads the one sheet that reports them. Up to
// eight failures get a line each; with nine, eight lines name files and a ninth says "and 1 more".
TEST(CommandsRoad, ProblemsGatherInOneSheetWithEightLinesAtMost) {
  struct Case {
    int vanished;
    const char* title;
    const char* last;  // how the last line starts
  };
  const Case cases[] = {
      {1, "One thing could not be done.", "v1.txt: "},
      {8, "8 things could not be done.", "v8.txt: "},
      {9, "9 things could not be done.", "and 1 more"},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::vector<Item> items;
    for (int i = 1; i <= c.vanished; ++i) {
      // The file must exist while its Item is made, since the result is dereferenced without a
      // check. It is deleted only once the pane is open, so that binning it fails.
      road::write(rig.at(QStringLiteral("v%1.txt").arg(i)));
      items.push_back(*Item::init(rig.at(QStringLiteral("v%1.txt").arg(i))));
    }
    Browser& pane = rig.open();
    for (int i = 1; i <= c.vanished; ++i) QFile::remove(rig.at(QStringLiteral("v%1.txt").arg(i)));
    // The history is shared by all panes and outlives the rig, so earlier tests may have left
    // steps in it. The test therefore compares with the step found here instead of expecting an
    // empty history.
    const auto undoBefore = Browser::history().nextUndo();
    pane.bin(items);
    rig.settle();
    const auto alerts = rig.alerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->text(), QString::fromUtf8(c.title));
    const QStringList lines = alerts[0]->informativeText().split('\n');
    // 1 failure gives 1 line, 8 give 8, and 9 give 8 names plus the summary line, again 9.
    EXPECT_EQ(lines.size(), std::min(c.vanished, 9));
    // Only the start is compared, because the reason after the colon is not fixed by this test.
    EXPECT_TRUE(lines.back().startsWith(QString::fromUtf8(c.last))) << lines.back().toStdString();
    // Nothing was binned, so nothing is recorded.
    EXPECT_EQ(Browser::history().nextUndo().has_value(), undoBefore.has_value());
    if (undoBefore) {
      // Comparing ids tells a new step from the old one even if both had the same title.
      EXPECT_EQ(Browser::history().nextUndo()->id, undoBefore->id);
    }
  }
}

// The move outlives its pane: the record in the history and the update of the favourites must both
// happen although the pane that started the work has been deleted.
TEST(CommandsRoad, AClosedPaneStillRecordsAndReportsMoves) {
  Rig rig;
  road::write(rig.at("fav/inside.txt"));
  QDir().mkpath(rig.at("dest"));
  // Favourites are stored settings that outlast the rig, so they are saved here and put back at
  // the end for the tests that follow.
  const QStringList favouritesBefore = Prefs::favourites();
  // The second favourite is never created on disk. It checks that paths below the moved folder are
  // rewritten as well: fav/deeper has to become dest/fav/deeper.
  Prefs::setFavourites({rig.at("fav"), rig.at("fav/deeper")});
  rig.open();
  ASSERT_TRUE(rig.drop({u(rig.at("fav"))}, DragInfo::move, rig.at("dest")));
  rig.close();  // the window group deletes a closed pane at once
  // Draining comes before the events are processed: the work must have ended before its follow-up
  // can be waiting in the event loop.
  Browser::work().drain();
  QCoreApplication::processEvents();  // the follow-up of the closed pane
  EXPECT_TRUE(QFile::exists(rig.at("dest/fav/inside.txt")));
  EXPECT_EQ(Browser::history().undoTitle(), "Move of fav");
  EXPECT_EQ(Prefs::favourites(), (QStringList{rig.at("dest/fav"), rig.at("dest/fav/deeper")}));
  Prefs::setFavourites(favouritesBefore);
}

// Undo belongs to the shared history and not to the pane that did the work, so a pane opened later
// can take back what a closed one made.
TEST(CommandsRoad, WhatAClosedPaneMadeIsRecordedAndUndoneFromAnotherPane) {
  struct Case {
    const char* title;
    Commands::Id command;
  } cases[] = {{"Compress", Commands::Id::compressSelection}, {"Create PDF", Commands::Id::pdfSelection}};
  for (const Case& c : cases) {
    Rig rig;
    road::picture(rig.at("a.png"));
    Browser& pane = rig.open();
    // One picture serves both cases, since the PDF command ignores anything that is not a picture.
    ASSERT_TRUE(pane.gallery()->select(QSet<QString>{rig.at("a.png")}));
    Commands::run(pane, c.command);
    rig.close();  // before the work comes back
    Browser::work().drain();
    QCoreApplication::processEvents();  // the follow-up of the closed pane
    EXPECT_EQ(Browser::history().undoTitle(), c.title);
    // The picture and the one new file. The new file's name is left open, because it differs
    // between the two commands.
    ASSERT_EQ(rig.tree().size(), 2) << c.title << ": " << rig.tree().join(", ").toStdString();
    Browser& other = rig.open();
    Commands::run(other, Commands::Id::undoStep);
    rig.settle();
    EXPECT_EQ(rig.tree(), QStringList{"a.png"}) << c.title;
  }
}

// Undo has an order of precedence: it does nothing while the pane has an action in flight, then it
// goes to a text field being typed in, and only after that to the history of file steps.
TEST(CommandsUndo, RefusedWhileBusyAndTypingComesFirst) {
  Rig rig;
  fill(rig);
  Browser& pane = rig.open();
  rig.chooseFiles({"a.txt"});
  Commands::run(pane, Commands::Id::duplicateSelection);
  rig.settle();
  ASSERT_EQ(Browser::history().undoTitle(), "Duplicate");

  // An action of this pane in flight: the action queue is held until the test lets it go.
  auto held = std::make_shared<std::atomic<bool>>(true);
  // Relies on the queue running its jobs one after another, so the duplicate queued next cannot
  // start while this one loops. The flag is shared with the lambda, which keeps it alive for as
  // long as the job runs.
  Browser::work().async([held] {
    while (held->load()) QThread::msleep(5);
  });
  rig.chooseFiles({"b.txt"});
  Commands::run(pane, Commands::Id::duplicateSelection);
  ASSERT_EQ(pane.state().busy, 1);
  // Made after the duplicate has started, so that its own busy text is not recorded and an empty
  // list means the refused Undo said nothing.
  Listen listen(pane);
  Commands::run(pane, Commands::Id::undoStep);
  // Still 1 and not 2: the Undo was dropped, not queued behind the running action.
  EXPECT_EQ(pane.state().busy, 1);
  EXPECT_TRUE(announcedTexts.isEmpty());
  *held = false;
  rig.settle();
  // The file decides this, not the title: both duplicates are recorded as "Duplicate", so the
  // title alone could not show which step is on top.
  EXPECT_TRUE(QFile::exists(rig.at("a copy.txt"))) << "the step before was not undone";
  EXPECT_EQ(Browser::history().undoTitle(), "Duplicate");

  // Typing in a field of the window is undone first; the history stays.
  auto* field = new QLineEdit(rig.window());
  field->show();
  field->setFocus();
  field->insert("typed");
  // Without the focus on the field, the next Undo would go to the file history and delete a copy
  // instead of the typed text.
  ASSERT_EQ(rig.window()->focusWidget(), field);
  Commands::run(pane, Commands::Id::undoStep);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(pane.state().busy, 0);
  Commands::run(pane, Commands::Id::redoStep);
  EXPECT_EQ(field->text(), "typed");
  EXPECT_TRUE(QFile::exists(rig.at("a copy.txt")));
  // With the field gone, the next Undo reaches the file history again.
  delete field;

  Commands::run(pane, Commands::Id::undoStep);
  rig.settle();
  // The newest step is the copy of b.txt, so that one goes and the older copy of a.txt stays.
  EXPECT_FALSE(QFile::exists(rig.at("b copy.txt")));
  EXPECT_TRUE(QFile::exists(rig.at("a copy.txt")));
  EXPECT_TRUE(announcedTexts.contains("Undoing Duplicate…"));
  EXPECT_TRUE(announcedTexts.contains("Undone: Duplicate"));
}

// Restoring the file is not enough: the pane also chooses it again, although the selection had
// lost it when the file was binned.
TEST(CommandsUndo, UndoOfABinSelectsTheRestoredItems) {
  Rig rig;
  fill(rig);
  Browser& pane = rig.open();
  rig.chooseFiles({"a.txt"});
  Commands::run(pane, Commands::Id::binSelection);
  rig.settle();
  EXPECT_FALSE(QFile::exists(rig.at("a.txt")));
  EXPECT_FALSE(names(pane.selection()).contains("a.txt"));
  Commands::run(pane, Commands::Id::undoStep);
  rig.settle();
  EXPECT_TRUE(QFile::exists(rig.at("a.txt")));
  EXPECT_EQ(names(pane.selection()), QStringList{"a.txt"});
}

// After a bin, the selection moves on to the tile that followed the last binned one, so that a
// user can go on from there. The steps below share one pane, and each starts from the tiles the
// one before has left.
TEST(CommandsBin, TheTileAfterTheLastBinnedOneIsSelected) {
  Rig rig;
  // Gives each picture its own colour by changing the lowest byte: 40 for the first and 240 for
  // the sixth, which still fits in that byte.
  for (int i = 1; i <= 6; ++i) road::picture(rig.at(QStringLiteral("p%1.png").arg(i)), 0xff000000u + unsigned(i) * 40);
  road::write(rig.at("gone.txt"));
  // An Item whose file no longer exists, for a bin that is bound to fail later on.
  const Item ghost = *Item::init(rig.at("gone.txt"));
  QFile::remove(rig.at("gone.txt"));
  QDir().mkpath(rig.at("sub"));
  Browser& pane = rig.open();
  // The tiles may come in after the pane has opened, and the indices used below need all six.
  ASSERT_TRUE(road::waitFor([&] { return pane.gallery()->items().size() == 6; }));
  auto shown = [&] {
    QStringList out;
    for (const Item& i : pane.gallery()->items()) out << i.name;
    return out;
  };

  // Tiles 2 and 4 of 6: the fifth is selected after the reload.
  const QStringList order = shown();
  // Indices count from zero, so 1 and 3 are the second and fourth tiles. Expected next is
  // order[4], read from the list taken before the bin, since the positions shift once two tiles
  // have gone.
  pane.gallery()->select(std::vector<int>{1, 3}, false);
  ASSERT_TRUE(pane.state().selection.inGallery());
  Commands::run(pane, Commands::Id::binSelection);
  rig.settle();
  EXPECT_EQ(shown().size(), 4);
  EXPECT_EQ(names(pane.selection()), QStringList{order[4]});

  // A bin that moved nothing leaves the selection where it was.
  pane.gallery()->select(std::vector<int>{0}, false);
  const QStringList first = names(pane.selection());
  pane.bin({ghost});
  rig.settle();
  // Closes the sheet the failed bin has put up, before the next step.
  rig.dismissAlerts();
  EXPECT_EQ(names(pane.selection()), first);

  // Binning a folder row while a tile is selected still moves on to the next tile.
  const QStringList now = shown();
  pane.bin({*Item::init(rig.at("sub"))});
  rig.settle();
  // Tile 0 was still selected after the failed bin, so the next one is now[1].
  EXPECT_EQ(names(pane.selection()), QStringList{now[1]});

  // The last tile: nothing follows, nothing is chosen for it.
  pane.gallery()->select(std::vector<int>{int(now.size()) - 1}, false);
  Commands::run(pane, Commands::Id::binSelection);
  rig.settle();
  EXPECT_TRUE(pane.selection().empty());
}

// Menu items are recognised by their object name, and validating one may change its title and
// check mark as well as return whether it is enabled. Bare actions are therefore enough, without a
// real menu.
TEST(CommandsValidate, ThePaneTitlesAndEnablesItsItems) {
  Rig rig;
  road::write(rig.at("a.txt"));
  Browser& pane = rig.open();
  QAction undo;
  undo.setObjectName("undoStep:");
  QAction paste;
  paste.setObjectName("paste:");
  QAction group;
  group.setObjectName("groupSelection:");
  QAction all;
  all.setObjectName("showAll:");

  rig.chooseFiles({"a.txt"});
  Commands::run(pane, Commands::Id::duplicateSelection);
  // While the action runs the item keeps the title of what Undo would undo, and is grey.
  EXPECT_FALSE(pane.validateMenuItem(&undo));
  rig.settle();
  EXPECT_TRUE(pane.validateMenuItem(&undo));
  EXPECT_EQ(undo.text(), "Undo Duplicate");

  ClipboardWatch::shared().putText("no files");
  // Text on the clipboard offers nothing to paste as a file, so Paste needs files there to be
  // enabled.
  EXPECT_FALSE(pane.validateMenuItem(&paste));
  ClipboardWatch::shared().putFiles({rig.at("a.txt")});
  EXPECT_TRUE(pane.validateMenuItem(&paste));

  rig.chooseFiles({"a.txt", "a copy.txt"});
  EXPECT_TRUE(pane.validateMenuItem(&group));
  EXPECT_EQ(group.text(), "New folder with selection (2 items)");
  EXPECT_TRUE(pane.validateMenuItem(&all));
  EXPECT_TRUE(all.isChecked());

  // Typing in a field of the window greys the file commands and names the typing.
  auto* field = new QLineEdit(rig.window());
  field->show();
  field->setFocus();
  field->insert("x");
  // Paste was enabled with the same clipboard a moment ago, so it is the focused field that turns
  // it off.
  EXPECT_FALSE(pane.validateMenuItem(&paste));
  EXPECT_FALSE(pane.validateMenuItem(&group));
  EXPECT_TRUE(pane.validateMenuItem(&undo));
  EXPECT_EQ(undo.text(), "Undo typing");
  delete field;
}

TEST(CommandsBin, TheBinIsARootWhereNothingIsBinnedCopiedOrMade) {
  Rig rig;
  road::write(rig.bin() + "/a.txt");
  road::write(rig.bin() + "/b.txt");
  QDir().mkpath(rig.bin() + "/old");
  // Builds the sibling folder of a Trash directory, to show that neither it nor the folder around
  // both appears in the path or the folder column.
  QDir().mkpath(rig.bin() + "/../info");
  // Everything below must leave this tree as it is, so it is compared again after all the refused
  // commands have run.
  const QStringList before = Rig::treeOf(rig.bin());
  Browser& pane = rig.open(rig.bin());
  ASSERT_FALSE(pane.bar()->crumbs->parts().empty());
  EXPECT_EQ(pane.bar()->crumbs->parts().front().title, "Bin");
  EXPECT_EQ(pane.bar()->crumbs->parts().size(), 1u) << "the Trash folder around it never shows";
  // Read anew on each call, because the column fills some time after the pane has opened.
  auto railIds = [&] {
    QStringList out;
    for (const ListRow& row : pane.column().folders()->list()->rows()) out << row.id;
    return out;
  };
  ASSERT_TRUE(road::waitFor([&] { return railIds().contains(rig.bin() + "/old"); }))
      << railIds().join(' ').toStdString();
  EXPECT_EQ(railIds(), QStringList({rig.bin() + "/old"})) << "no head row, nor the Trash's files and info";
  rig.choose({rig.bin() + "/a.txt", rig.bin() + "/b.txt"});
  struct Case {
    const char* action;
    bool enabled;
  };
  // Taking things out of the Bin and copying their path stay possible; changing or adding
  // something inside it, and leaving it upwards, do not.
  for (const Case& c :
       {Case{"binSelection:", false}, Case{"duplicateSelection:", false}, Case{"newFolder:", false},
        Case{"groupSelection:", false}, Case{"goUp:", false}, Case{"moveSelection:", true}, Case{"copyPath:", true}}) {
    QAction item;
    item.setObjectName(c.action);
    EXPECT_EQ(pane.validateMenuItem(&item), c.enabled) << c.action;
  }
  // A binned folder's row menu offers none of them either.
  std::unique_ptr<QMenu> rowMenu(pane.column().folders()->list()->menuFor(rig.folderRow(rig.bin() + "/old")));
  ASSERT_TRUE(rowMenu);
  QStringList off;
  for (QAction* a : rowMenu->actions())
    if (!a->isSeparator() && !a->isEnabled()) off << a->text();
  EXPECT_EQ(off, QStringList({"New folder inside", "Duplicate", "Move to Bin"}));
  // Reached another way (a quick action, a drop on the Bin row), the commands do nothing too.
  Commands::run(pane, Commands::Id::binSelection);
  Commands::run(pane, Commands::Id::duplicateSelection);
  Commands::run(pane, Commands::Id::groupSelection);
  Commands::run(pane, Commands::Id::newFolder);
  // Goes past the command to the pane's own function, which has to refuse the Bin as well.
  pane.bin({*Item::init(rig.bin() + "/old")});
  Commands::run(pane, Commands::Id::goUp);
  rig.settle();
  EXPECT_EQ(Rig::treeOf(rig.bin()), before);
  // Going up from the Bin would have changed the place, so an unchanged one shows that the command
  // did nothing.
  EXPECT_EQ(pane.state().place, Place::folder(QUrl::fromLocalFile(rig.bin())));

  // Inside a binned folder the path begins at the Bin as well.
  pane.go(Place::folder(QUrl::fromLocalFile(rig.bin() + "/old")));
  rig.settle();
  QStringList titles;
  for (const auto& part : pane.bar()->crumbs->parts()) titles << part.title;
  EXPECT_EQ(titles, QStringList({"Bin", "old"}));
}

TEST(CommandsPictures, ConvertAndPdfTakeOnlyPicturesAndNameWhatFailed) {
  Rig rig;
  road::picture(rig.at("one.png"));
  road::picture(rig.at("two.png"), 0xff00aa00);
  road::write(rig.at("broken.jpg"), "not a picture at all");
  QDir().mkpath(rig.at("folder"));
  Browser& pane = rig.open();
  Listen listen(pane);
  // The broken file stands between the good ones, so a count of two files made also proves that a
  // failure does not stop the rest of the batch.
  std::vector<Item> three{*Item::init(rig.at("one.png")), *Item::init(rig.at("broken.jpg")),
                          *Item::init(rig.at("two.png"))};
  pane.convert(three, Convert::Format::tiff, 0.8, std::nullopt, std::nullopt);
  rig.settle();
  // Both spellings of the extension count as right.
  EXPECT_TRUE(QFile::exists(rig.at("one.tiff")) || QFile::exists(rig.at("one.tif")));
  EXPECT_EQ(Browser::history().undoTitle(), "Convert to TIFF");
  EXPECT_TRUE(announcedTexts.contains("Converting to TIFF…"));
  EXPECT_TRUE(announcedTexts.contains("Made 2 files"));
  auto alerts = rig.alerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->text(), "One thing could not be done.");
  EXPECT_TRUE(alerts[0]->informativeText().startsWith("broken.jpg: "));
  rig.dismissAlerts();

  // A PDF of a folder and two pictures holds the two pictures.
  pane.gallery()->select(QSet<QString>{rig.at("one.png"), rig.at("two.png")});
  ASSERT_TRUE(pane.state().selection.inGallery());
  const auto pictures = pane.selection();
  ASSERT_EQ(pictures.size(), 2u);
  Commands::run(pane, Commands::Id::pdfSelection);
  rig.settle();
  EXPECT_EQ(Browser::history().undoTitle(), "Create PDF");
  // The name of the PDF is read from disk, not assumed, and then looked for in the announcement.
  // If no PDF was made, value(0) gives an empty string instead of reading past the end.
  QStringList pdfs = QDir(rig.work()).entryList({"*.pdf"});
  EXPECT_EQ(pdfs.size(), 1);
  EXPECT_TRUE(announcedTexts.contains("Made " + pdfs.value(0))) << announcedTexts.join(" | ").toStdString();
}

// The command returns with its folder chooser open, so the test can find it by object name under
// the window and answer it.
TEST(CommandsOnSelection, MoveToAsksWhereAndMovesThere) {
  Rig rig;
  fill(rig);
  QDir().mkpath(rig.at("dest"));
  Browser& pane = rig.open();
  rig.chooseFiles({"a.txt"});
  Commands::run(pane, Commands::Id::moveSelection);
  QFileDialog* chooser = rig.window()->findChild<QFileDialog*>("moveTo");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->windowTitle(), "Where should a.txt go?");
  EXPECT_EQ(chooser->labelText(QFileDialog::Accept), "Move here");
  // Canonical paths are compared because the scratch folder may be reached through a symbolic
  // link, and then two spellings name the same directory.
  EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(rig.work()).canonicalPath());
  // Stands in for the user's choice: the move hangs on this signal, so no click in the dialog is
  // needed.
  emit chooser->fileSelected(rig.at("dest"));
  chooser->close();
  rig.settle();
  EXPECT_TRUE(QFile::exists(rig.at("dest/a.txt")));
  EXPECT_EQ(Browser::history().undoTitle(), "Move of a.txt");
}

TEST(CommandsOnSelection, DownloadReadsOnlineOnlyFilesThrough) {
  Rig rig;
  road::write(rig.at("cloud.txt"), "in the cloud");
  road::write(rig.at("local.txt"));
  // Marks the file as online-only through an extended attribute, so the scratch folder must be on
  // a file system that accepts user attributes. It is set before the pane opens, so that the first
  // listing already sees the mark.
  ASSERT_EQ(::setxattr(QFile::encodeName(rig.at("cloud.txt")).constData(), "user.dataless", "1", 1, 0), 0);
  Browser& pane = rig.open();
  Listen listen(pane);
  rig.chooseFiles({"local.txt"});
  Commands::run(pane, Commands::Id::downloadSelection);  // nothing online-only
  EXPECT_EQ(pane.state().busy, 0);
  rig.chooseFiles({"cloud.txt", "local.txt"});
  ASSERT_EQ(pane.selection().size(), 2u);
  Commands::run(pane, Commands::Id::downloadSelection);
  rig.settle();
  // Two files are chosen but one is counted: the local one is left out.
  EXPECT_TRUE(announcedTexts.contains("Downloading 1 file…"));
  // A new Item is read from disk, since the one in the pane could still hold the old state.
  EXPECT_FALSE(Item::init(rig.at("cloud.txt"))->online);
}

namespace {
// A window that holds panes as the group does, with room for one more pane or none.
class TwoPanes : public Host {
public:
  explicit TwoPanes(bool room) : room_(room) {}
  void fitMin() override {}
  void place() override {}
  void save() override {}
  QSizeF minSize() const override { return {}; }
  Browser* active() const override { return active_; }
  void openWindow(const Place&) override {}
  // Without room it returns without a word, leaving no new pane and the active one unchanged. With
  // room the new pane is attached to this host and becomes the active one.
  void addBeside(const Browser*, const Place& place, bool) override {
    if (!room_) return;
    added = std::make_unique<Browser>(place);
    added->attach(this);
    active_ = added.get();
  }
  Browser* active_ = nullptr;
  // Owned here, as a window group would own its panes, while active_ merely points to one.
  std::unique_ptr<Browser> added;

private:
  bool room_;
};
}  // namespace

TEST(CommandsOnSelection, ShowInNewPaneOpensTheItemsFolderBesideWithThemChosen) {
  for (bool room : {true, false}) {
    SCOPED_TRACE(room ? "room" : "no room");
    Rig rig;
    road::write(rig.at("inner/a.txt"));
    road::write(rig.at("inner/b.txt"));
    Browser& pane = rig.open(rig.at("inner"));
    TwoPanes host(room);
    pane.attach(&host);
    // The pane under test is made active first, so that a change of active() can only come from a
    // pane added beside it.
    host.active_ = &pane;
    rig.chooseFiles({"inner/a.txt", "inner/b.txt"});
    Commands::run(pane, Commands::Id::showInNewPane);
    if (!room) {
      // With no room the command must not fall back on the pane it came from: that pane stays
      // active and in its folder.
      EXPECT_EQ(host.active(), &pane);
      EXPECT_EQ(pane.state().place.url(), QUrl::fromLocalFile(rig.at("inner")));
      continue;
    }
    ASSERT_NE(host.added, nullptr);
    Browser& beside = *host.added;
    EXPECT_EQ(beside.state().place.url(), QUrl::fromLocalFile(rig.at("inner")));
    // Arrival alone is not enough. The names to choose wait in the selection until the listing has
    // been applied, so the test also waits until none are left.
    ASSERT_TRUE(
        road::waitFor([&] { return beside.state().arrived && beside.state().selection.afterLoad().isEmpty(); }));
    EXPECT_EQ(names(beside.selection()), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(beside.state().visits.past().empty());  // no history recorded for it
    host.added.reset();
  }
}

// A tag place gathers files from many folders, so a binned file has to leave the result of a
// search, not just the listing of one folder.
TEST(CommandsOnSelection, BinnedItemsLeaveATagPlace) {
  Rig rig;
  const QString fakeHome = rig.at("home");
  // Points HOME at the scratch tree, so that the search for the tag stays among the two pictures
  // made here.
  const ScopedEnv home("HOME", QFile::encodeName(fakeHome));
  road::picture(fakeHome + "/Pictures/red.png");
  road::picture(fakeHome + "/Pictures/plain.png", 0xff00ff00);
  Tags::write({"Red"}, fakeHome + "/Pictures/red.png");
  // Done once the tag is written and before the first search, so that no earlier scan can answer
  // for this home.
  Spotlight::forgetScans();
  rig.open();
  Browser& pane = rig.pane();
  pane.go(Place::tag("Red"), false);
  ASSERT_TRUE(road::waitFor([&] { return pane.state().arrived && pane.gallery()->items().size() == 1; }));
  pane.gallery()->select(std::vector<int>{0}, false);
  Commands::run(pane, Commands::Id::binSelection);
  ASSERT_TRUE(road::waitFor([&] { return pane.state().busy == 0; }));
  EXPECT_FALSE(QFile::exists(fakeHome + "/Pictures/red.png"));
  ASSERT_TRUE(road::waitFor([&] { return pane.state().arrived && pane.gallery()->items().empty(); }));
  // Closed by hand while HOME still points at the scratch tree: locals go in reverse order, so
  // home would be restored before the rig is destroyed.
  rig.close();
}

TEST(CommandsRoad, TwoActionsInOnePaneCountAndTheFirstToEndHidesTheToast) {
  Rig rig;
  fill(rig);
  // 200 files of 4096 bytes, about 800 KB in all, make the copy slow enough to be still running
  // when the duplicate has finished.
  for (int i = 0; i < 200; ++i) road::write(rig.at(QStringLiteral("many/f%1.txt").arg(i)), QByteArray(4096, 'x'));
  Browser& pane = rig.open();
  Listen listen(pane);
  rig.chooseFiles({"a.txt"});
  Commands::run(pane, Commands::Id::duplicateSelection);
  ASSERT_TRUE(rig.drop({u(rig.at("many"))}, DragInfo::copy, rig.at("sub")));  // the second takes longer
  EXPECT_EQ(pane.state().busy, 2);
  // The toast has a single line, so the later action's text has replaced that of the duplicate.
  EXPECT_EQ(pane.gallery()->toast->text(), "Copying many…");
  EXPECT_TRUE(pane.gallery()->toast->spin->spinning());
  // This wait checks from time to time, so both actions may have ended by the time it sees the
  // change. That is why the next check applies only while one is still counted.
  ASSERT_TRUE(road::waitFor([&] { return pane.state().busy < 2; }));
  // The first has come back: its busy text has gone although the second still counts.
  if (pane.state().busy == 1) {
    EXPECT_TRUE(pane.gallery()->toast->text().isEmpty());
  }
  rig.settle();
  EXPECT_TRUE(announcedTexts.contains("Copied many to sub"));
  // Numbering starts at 0, so f199 is the last file written to the source folder.
  EXPECT_TRUE(QFile::exists(rig.at("sub/many/f199.txt")));
}
