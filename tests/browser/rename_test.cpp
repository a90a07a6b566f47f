// The question a rename asks before it changes or drops a file's ending.
#include "browser/Road.h"

#include <gtest/gtest.h>

// Each row is one rename: the old name, the typed one, and whether it is a folder. A row without a
// message expects no question. Case is ignored when endings are compared, so photo.JPG to
// beach.jpg passes quietly, and so does giving an ending to a name that had none.
TEST(RenameEnding, AsksOnlyWhenTheEndingReallyChanges) {
  struct Case {
    const char* old;
    const char* typed;
    bool folder;
    const char* message = nullptr;  // no question
    const char* keep = nullptr;
    const char* keepName = nullptr;
    const char* other = nullptr;
    const char* otherName = nullptr;
  };
  // What Keep proposes is the typed name with its own ending replaced, not added to: beach.png
  // becomes beach.jpg, not beach.png.jpg. A double ending counts as one, so backup.gz, kept,
  // becomes backup.tar.gz. The dot that starts .bashrc begins no ending, so dropping it asks
  // nothing.
  const Case cases[] = {
      {"photo.jpg", "beach", false, "Keep .jpg at the end of the name?", "Keep .jpg", "beach.jpg", "Remove it",
       "beach"},
      {"photo.jpg", "beach.png", false, "Change .jpg to .png?", "Keep .jpg", "beach.jpg", "Use .png", "beach.png"},
      {"photo.JPG", "beach.jpg", false, nullptr},
      {"photo.jpg", "beach.jpg", false, nullptr},
      {"photo.jpg", "photo.jpg", false, nullptr},
      {"notes", "notes.txt", false, nullptr},
      {"my.folder", "other", true, nullptr},
      {"Projects", "Projects.old", true, nullptr},
      {"backup.tar.gz", "backup.gz", false, "Change .tar.gz to .gz?", "Keep .tar.gz", "backup.tar.gz", "Use .gz",
       "backup.gz"},
      {"backup.tar.gz", "b.TAR.GZ", false, nullptr},
      // A dot followed by words is no ending.
      {"photo.jpg", "Mr. Smith", false, "Keep .jpg at the end of the name?", "Keep .jpg", "Mr. Smith.jpg", "Remove it",
       "Mr. Smith"},
      {".bashrc", "bashrc", false, nullptr},
  };
  for (const Case& c : cases) {
    const auto q = Road::ending(QString::fromUtf8(c.old), QString::fromUtf8(c.typed), c.folder);
    // Stops the test at the first row that asks wrongly, because the lines below read the question
    // and expect its texts to be set. The row's names are printed since the loop has no trace of
    // its own.
    ASSERT_EQ(q.has_value(), c.message != nullptr) << c.old << " -> " << c.typed;
    if (!q) continue;
    EXPECT_EQ(q->message, QString::fromUtf8(c.message));
    EXPECT_EQ(q->keep, QString::fromUtf8(c.keep));
    EXPECT_EQ(q->keepName, QString::fromUtf8(c.keepName));
    EXPECT_EQ(q->other, QString::fromUtf8(c.other));
    EXPECT_EQ(q->otherName, QString::fromUtf8(c.otherName));
  }
}

// Renaming through the pane: a tile's name edited in place, the ending question, the step.
#include "road_fixture.h"

#include "actions/History.h"
#include "browser/Commands.h"
#include "kit/NameField.h"
#include "views/Gallery.h"
#include "views/ListView.h"
#include "views/TileView.h"

#include <QAction>
#include <QMenu>
#include <QKeyEvent>
#include <QPushButton>

using road::Rig;

namespace {
// The field of the tile being renamed.
NameField* tileField(Browser& pane) {
  // A tile can be null, so that is checked before it is asked whether it is being edited. With no
  // tile in editing the result is null, which commit reports as a failure.
  for (int i = 0; i < int(pane.gallery()->items().size()); ++i)
    if (TileView* t = pane.gallery()->tile(i); t && t->editing()) return t->editor();
  return nullptr;
}
// Types the name into the field and presses Return.
void commit(NameField* field, const QString& name) {
  // A failed ASSERT leaves this helper, not the test that called it; the test then runs on with no
  // key sent.
  ASSERT_NE(field, nullptr);
  field->setText(name);
  // sendEvent delivers at once and does not take the event over, so it can live on the stack.
  // Callers look for the question right after commit, without waiting.
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(field, &ret);
}
// The object name tells the ending question from other message boxes, such as the alert for a
// taken name. Visibility is checked because a closed box can still be a child of the window.
QMessageBox* question(Rig& rig) {
  for (QMessageBox* b : rig.window()->findChildren<QMessageBox*>())
    if (b->objectName() == "ending" && b->isVisible()) return b;
  return nullptr;
}
// The title must match the button's text exactly. If none matches, nothing is clicked and nothing
// is reported here; it shows in the caller's later checks.
void press(QMessageBox* box, const QString& title) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == title) b->click();
}
// Selects the tiles of these names once the gallery shows them.
void pick(Rig& rig, const QStringList& names) {
  QSet<QString> paths;
  for (const QString& n : names) paths.insert(rig.at(n));
  // Selecting is tried again until it succeeds, since the gallery may not have these items yet.
  ASSERT_TRUE(road::waitFor([&] { return rig.pane().gallery()->select(paths); }));
  // tileField searches the gallery alone, so a selection held elsewhere would make the rename open
  // a field it cannot find.
  ASSERT_TRUE(rig.pane().state().selection.inGallery());
}
}  // namespace

TEST(RenameInPane, TilesAskAboutTheEndingThenRename) {
  struct Case {
    const char* old;
    const char* typed;
    const char* button;  // nullptr: no question
    const char* result;  // the name afterwards
  };
  // One typed name is tried with each answer: photo.png to beach ends as beach.png, beach or,
  // after Cancel, photo.png. The PNG row changes the ending's case, which is still a real rename
  // but needs no question.
  const Case cases[] = {
      {"photo.png", "beach", "Keep .png", "beach.png"},    {"photo.png", "beach", "Remove it", "beach"},
      {"photo.png", "beach", "Cancel", "photo.png"},       {"photo.png", "beach.jpg", "Keep .png", "beach.png"},
      {"photo.png", "beach.jpg", "Use .jpg", "beach.jpg"}, {"photo.PNG", "beach.png", nullptr, "beach.png"},
      {"photo.png", "photo.png", nullptr, "photo.png"},
  };
  for (const Case& c : cases) {
    // The dash stands in for a null button, which must not be appended to a std::string.
    SCOPED_TRACE(std::string(c.old) + " -> " + c.typed + " / " + (c.button ? c.button : "-"));
    Rig rig;
    road::picture(rig.at(c.old));
    Browser& pane = rig.open();
    pick(rig, {c.old});
    // The history is reached through the class, not this pane, so it may hold steps from before
    // this case. The step on top now is what the later check compares with.
    const auto before = Browser::history().nextUndo();
    Commands::run(pane, Commands::Id::renameSelection);
    commit(tileField(pane), c.typed);
    QMessageBox* box = question(rig);
    ASSERT_EQ(box != nullptr, c.button != nullptr);
    if (box) {
      EXPECT_EQ(box->informativeText(), "Apps use the ending to know what kind of file it is.");
      press(box, c.button);
    }
    // The rename may still be under way after the key or the click; the folder is read once the
    // pane is idle.
    rig.settle();
    // The whole folder is compared, so this also proves that the old name is gone and no second
    // file was made.
    EXPECT_EQ(Rig::treeOf(rig.work()), QStringList{c.result});
    const auto after = Browser::history().nextUndo();
    if (QString(c.result) == c.old) {
      // Id 0 stands for an empty history on both sides.
      EXPECT_EQ(after.has_value() ? after->id : 0, before.has_value() ? before->id : 0);  // nothing recorded
    } else {
      // The step is named after the old name, whatever was typed or chosen in the question.
      EXPECT_EQ(Browser::history().undoTitle(), QStringLiteral("Rename of %1").arg(c.old));
      Commands::run(pane, Commands::Id::undoStep);
      rig.settle();
      EXPECT_EQ(Rig::treeOf(rig.work()), QStringList{c.old});
    }
  }
}

// Both names end in .png, so no ending question comes first and the refusal is the one box
// expected.
TEST(RenameInPane, ATakenNameIsRefusedInTheSheet) {
  Rig rig;
  road::picture(rig.at("a.png"));
  road::picture(rig.at("b.png"), 0xff00ff00);
  Browser& pane = rig.open();
  pick(rig, {"a.png"});
  Commands::run(pane, Commands::Id::renameSelection);
  commit(tileField(pane), "b.png");
  rig.settle();
  EXPECT_EQ(Rig::treeOf(rig.work()), (QStringList{"a.png", "b.png"}));
  // This counts every visible message box of the window, so a leftover ending question would fail
  // it too.
  const auto alerts = rig.alerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->text(), "One thing could not be done.");
  EXPECT_EQ(alerts[0]->informativeText(), "Something in this folder is already called b.png.");
}

namespace {
// Types the name into the field being edited in the list and presses Return.
void commitRow(ListView* list, const QString& name) {
  ASSERT_NE(list->editor(), nullptr);
  commit(list->editor(), name);
}
}  // namespace

TEST(RenameInPane, FileListRowsRenameInPlace) {
  Rig rig;
  road::write(rig.at("notes.txt"));
  Browser& pane = rig.open();
  Commands::run(pane, Commands::Id::showPictures);  // other files move from the gallery to the file list
  // The wait asks for a second row, as one row alone is not taken for the file's arrival.
  // chooseFiles falls back to the gallery when the list lacks the file, and the rename would then
  // not open in the list.
  ASSERT_TRUE(road::waitFor([&] { return pane.files()->list()->rows().size() > 1; }));
  rig.chooseFiles({"notes.txt"});
  Commands::run(pane, Commands::Id::renameSelection);
  commitRow(pane.files()->list(), "memo.md");
  QMessageBox* box = question(rig);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Change .txt to .md?");
  press(box, "Use .md");
  rig.settle();
  EXPECT_EQ(Rig::treeOf(rig.work()), QStringList{"memo.md"});
  EXPECT_EQ(Browser::history().undoTitle(), "Rename of notes.txt");
}

TEST(RenameInPane, RenamingTheShownFolderTakesThePaneAlong) {
  Rig rig;
  road::write(rig.at("shown/inside.txt"));
  Browser& pane = rig.open(rig.at("shown"));
  ASSERT_TRUE(road::waitFor([&] {
    for (const ListRow& r : pane.column().folders()->list()->rows())
      if (r.id == rig.at("shown")) return true;
    return false;
  }));
  // Counted before the rename, so that following the folder can be told from an ordinary visit,
  // which would add to it.
  const size_t back = pane.state().visits.past().size();
  rig.chooseFiles({});
  Commands::run(pane, Commands::Id::renameSelection);  // nothing chosen: the shown folder's row in the folder column
  commitRow(pane.column().folders()->list(), "renamed");
  rig.settle();
  // The file inside shows that the folder itself was renamed, not that an empty one was made
  // beside it.
  EXPECT_TRUE(QFile::exists(rig.at("renamed/inside.txt")));
  EXPECT_EQ(pane.state().place.url(), QUrl::fromLocalFile(rig.at("renamed")));
  EXPECT_EQ(pane.state().visits.past().size(), back);  // no new Back entry
}

// The field starts with what the rename counts as the name's base selected: a link to a
// folder is a folder (no ending), a package is a file with an ending.
TEST(RenameInPane, TheFieldSelectsTheBaseTheRenameKeeps) {
  Rig rig;
  QDir().mkpath(rig.at("places"));
  // The name looks as if it ended in .2024, but the link leads to a folder, so the whole name
  // should be selected.
  ASSERT_TRUE(QFile::link(rig.at("places"), rig.at("trip.2024")));
  QDir().mkpath(rig.at("Notes.rtfd"));
  road::write(rig.at("Notes.rtfd/TXT.rtf"));
  Browser& pane = rig.open();
  // The caller owns the menu that menuFor returns, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(pane.column().folders()->list()->menuFor(rig.folderRow(rig.at("trip.2024"))));
  ASSERT_TRUE(menu);
  for (QAction* a : menu->actions())
    if (a->text() == "Rename") a->trigger();
  ASSERT_NE(pane.column().folders()->list()->editor(), nullptr);
  EXPECT_EQ(pane.column().folders()->list()->editor()->selectedText(), "trip.2024");
  // Escape rather than Return: this test looks at the selection and commits no name.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(pane.column().folders()->list()->editor(), &escape);

  Commands::run(pane, Commands::Id::showPictures);  // the package leaves the gallery for the file list
  ASSERT_TRUE(road::waitFor([&] { return pane.files()->list()->rows().size() > 1; }));
  rig.chooseFiles({"Notes.rtfd"});
  Commands::run(pane, Commands::Id::renameSelection);
  ASSERT_NE(pane.files()->list()->editor(), nullptr);
  // On disk the package is a directory, yet .rtfd stays outside the selection, so typing would
  // replace just the base.
  EXPECT_EQ(pane.files()->list()->editor()->selectedText(), "Notes");
}
