/*
 * Carries out real file actions, records each as a Step and checks that undo and redo bring the
 * files back to the state before or after it. Turning an entry takes it off one stack and puts its
 * reverse on the other, and that reverse holds the places where items really ended up. Recording a
 * new step empties the redo stack. The later tests turn steps by ticket or from several threads,
 * where other steps may be recorded in between.
 */
#include <QDirIterator>

#include <atomic>
#include <map>
#include <thread>

#include "Fixture.h"
#include "actions/History.h"
#include "files/Tags.h"

using namespace fixture;
using namespace FileActions;

namespace {

// A tag step without changes touches no file but is still recorded and turned like any other, so
// the stacks can be tested with hundreds of steps at little cost.
Step nothing() { return Step::tagged({}); }

QStringList titles(const std::vector<History::Entry>& entries) {
  QStringList t;
  for (const auto& e : entries) t << e.title;
  return t;
}

}  // namespace

// Googletest builds a new object for each test, so each one starts with an empty history.
class Undo : public fixture::Test {
public:
  // Every entry below the case folder: relative path -> contents (folders "/", tags after "#").
  std::map<QString, QByteArray> snapshot() const {
    // The map sorts by path, so two snapshots compare equal whatever order the folder was read in.
    std::map<QString, QByteArray> s;
    // Hidden brings in names such as .DS_Store, and System brings in links that point nowhere.
    QDirIterator it(dir_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The extra 1 skips the slash after the case folder, which leaves "f/g.jpg" for a file in f.
      const QString rel = path.mid(dir_.path().size() + 1);
      QByteArray v = QFileInfo(path).isDir() ? QByteArray("/") : read(path);
      // A file holding "a" with the tags Red and Work becomes "a#Red,Work", and without tags "a#",
      // so a lost tag shows up as a difference.
      v += "#" + Tags::read(path).join(",").toUtf8();
      s[rel] = v;
    }
    return s;
  }
  History history;
};

TEST_F(Undo, KeepsTheNewest200AndRecordingEmptiesRedo) {
  // Steps 0 to 200 are 201 in all, one over the cap, so 0 is dropped. The front is the oldest step
  // and the back the newest.
  for (int i = 0; i < 201; ++i) history.did(QString::number(i), nothing());
  const auto u = history.undos();
  ASSERT_EQ(u.size(), 200u);
  EXPECT_EQ(u.front().title, "1");
  EXPECT_EQ(u.back().title, "200");
  history.undo();
  EXPECT_EQ(history.redoTitle(), "200");
  EXPECT_EQ(history.undoTitle(), "199");
  history.did("new", nothing());
  EXPECT_EQ(history.redoTitle(), std::nullopt);
  EXPECT_EQ(history.undoTitle(), "new");

  // With nothing to turn, undo and redo report no problem and change nothing.
  History empty;
  EXPECT_TRUE(empty.undo().isEmpty());
  EXPECT_TRUE(empty.redo().isEmpty());
  EXPECT_TRUE(empty.undos().empty() && empty.redos().empty());
}

TEST_F(Undo, EveryKindUndoesAndRedoesToTheSameFiles) {
  struct Case {
    const char* title;
    // The fixture is passed in as an argument, so the actions in the table need no captures.
    std::function<Step(Undo&)> act;  // changes files and gives the step it recorded
  };
  const Case cases[] = {
      {"Move",
       [](Undo& t) {
         return Step::moved(move({u(t.at("a.jpg")), u(t.at("b.jpg"))}, u(t.at("f"))).moved);
       }},
      {"Rename", [](Undo& t) { return Step::moved({*rename(u(t.at("a.jpg")), "c.jpg")}); }},
      {"Bin",
       [](Undo& t) {
         return Step::binned(bin({u(t.at("a.jpg")), u(t.at("f"))}).moved);
       }},
      {"Copy",
       [](Undo& t) {
         // g.jpg is copied into the folder it is already in, so its copy needs another name. The
         // step takes the addresses from the result instead of working them out.
         return Step::created(copy({u(t.at("a.jpg")), u(t.at("f/g.jpg"))}, u(t.at("f"))).created);
       }},
      {"Duplicate", [](Undo& t) { return Step::created(duplicate(QList<QUrl>{u(t.at("a.jpg"))}).created); }},
      {"Tag",
       [](Undo& t) {
         Tags::write({"Red", "Work"}, u(t.at("a.jpg")));
         // The step is put together by hand: no tags before, both tags after. Undo writes the
         // first list and redo the second.
         return Step::tagged({{u(t.at("a.jpg")), {}, {"Red", "Work"}}});
       }},
      {"Group",
       [](Undo& t) {
         // Both results are needed: the moves to take the items back out, and the folder to clear
         // away once it is empty.
         auto [made, o] = group({u(t.at("a.jpg")), u(t.at("b.jpg"))}, u(t.dir_.path()));
         return Step::grouped(made, o.moved);
       }},
      {"New folder", [](Undo& t) { return Step::created({newFolder(u(t.dir_.path()))}); }},
      {"Compress", [](Undo& t) { return Step::created({compress({u(t.at("f"))}, u(t.dir_.path()))}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The files start afresh for each case, but the history goes on growing. That does no harm, as
    // only the newest entry is turned and checked.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    write(at("a.jpg"), "a");
    write(at("b.jpg"), "b");
    write(at("f/g.jpg"), "g");
    const auto before = snapshot();
    history.did(c.title, c.act(*this));
    const auto after = snapshot();
    // An action that changed nothing would pass the rounds below without proving anything.
    ASSERT_NE(before, after);
    // The second round turns steps that undo and redo made themselves. It would fail if a redo
    // kept old addresses, such as an item's earlier place in the Bin.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(history.undo().isEmpty());
      EXPECT_EQ(snapshot(), before);
      EXPECT_EQ(history.redoTitle(), c.title);
      EXPECT_TRUE(history.redo().isEmpty());
      EXPECT_EQ(snapshot(), after);
      EXPECT_EQ(history.undoTitle(), c.title);
    }
  }
}

TEST_F(Undo, BinUndoIsCreatedAndRedoBinsAgain) {
  write(at("a.jpg"), "a");
  history.did("Move of a.jpg to the Bin", Step::binned(bin(QList<QUrl>{u(at("a.jpg"))}).moved));
  EXPECT_TRUE(history.undo().isEmpty());
  ASSERT_EQ(history.redos().size(), 1u);
  const auto redos = history.redos();
  // Putting the file back makes it exist again, so the reverse is a created step with its address.
  // Turning that bins the file, which gives a binned step once more under the same title.
  EXPECT_EQ(redos[0].step.kind(), Step::Kind::created);
  EXPECT_EQ(redos[0].step.as<Step::Created>()->urls, QList<QUrl>{u(at("a.jpg"))});
  EXPECT_TRUE(history.redo().isEmpty());
  ASSERT_EQ(history.undos().size(), 1u);
  EXPECT_EQ(history.undos()[0].title, "Move of a.jpg to the Bin");
  EXPECT_EQ(history.undos()[0].step.kind(), Step::Kind::binned);
  EXPECT_FALSE(exists(at("a.jpg")));
}

TEST_F(Undo, StepsWhoseItemsWentAwayAreDropped) {
  write(at("a.jpg"));
  write(at("b.jpg"));
  history.did("Move", Step::moved(move({u(at("a.jpg")), u(at("b.jpg"))}, u(folder("f"))).moved));
  QFile::remove(at("f/a.jpg"));
  QFile::remove(at("f/b.jpg"));
  // The moves are taken back in reverse, so b.jpg is reported first. Neither could be moved, so
  // there is nothing left to redo and the step leaves both stacks.
  EXPECT_EQ(history.undo(), (QStringList{"b.jpg: It is no longer there.", "a.jpg: It is no longer there."}));
  EXPECT_TRUE(history.undos().empty() && history.redos().empty());

  write(at("c.jpg"));
  history.did("Copy", Step::created(copy(QList<QUrl>{u(at("c.jpg"))}, u(at("f"))).created));
  QFile::remove(at("f/c.jpg"));
  // Undoing a copy means getting rid of it. It is gone already, so there is no complaint, but
  // there is no step to redo either.
  EXPECT_TRUE(history.undo().isEmpty());
  EXPECT_TRUE(history.undos().empty() && history.redos().empty());
}

TEST_F(Undo, TagStepOfAVanishedFileStillTurns) {
  history.did("Tag Red", Step::tagged({{u(at("gone:1.jpg")), {"Blue"}, {"Red"}}}));
  const QStringList lines = history.undo();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("gone:1.jpg: ")) << lines[0].toStdString();
  ASSERT_EQ(history.redos().size(), 1u);
  // The list is kept in a local because the pointer taken from its first entry is used on the
  // lines below.
  const auto redos = history.redos();
  const auto* t = redos[0].step.as<Step::Tagged>();
  ASSERT_TRUE(t);
  // The two lists are swapped although the tags could not be written. A tag step is kept where a
  // move without its items is dropped.
  EXPECT_EQ(t->changes[0].before, QStringList{"Red"});
  EXPECT_EQ(t->changes[0].after, QStringList{"Blue"});
}

TEST_F(Undo, GroupFolderIsBinnedOnlyWhenNothingElseIsInIt) {
  write(at("a.jpg"));
  {
    auto [made, o] = group({u(at("a.jpg"))}, u(dir_.path()));
    // This file alone must not count as something else in the folder, so the undo still bins the
    // folder.
    write(p(made) + "/.DS_Store");
    history.did("Group", Step::grouped(made, o.moved));
  }
  EXPECT_TRUE(history.undo().isEmpty());
  EXPECT_EQ(names(dir_.path()), QStringList{"a.jpg"});
  const auto redos = history.redos();
  const auto* ug = redos[0].step.as<Step::Ungrouped>();
  ASSERT_TRUE(ug && ug->binned);
  EXPECT_TRUE(history.redo().isEmpty());
  // The .DS_Store is back too, which shows that the folder itself came out of the Bin and was not
  // made anew.
  EXPECT_EQ(names(at("New folder with items")), (QStringList{".DS_Store", "a.jpg"}));

  // Something else in it: the folder stays. Deleted before the redo: made again.
  write(at("New folder with items/keep.txt"));
  EXPECT_TRUE(history.undo().isEmpty());
  EXPECT_EQ(names(at("New folder with items")), (QStringList{".DS_Store", "keep.txt"}));
  const auto kept = history.redos();
  // The folder stayed where it was, so the step holds no place in the Bin for it.
  ASSERT_FALSE(kept[0].step.as<Step::Ungrouped>()->binned);
  QDir(at("New folder with items")).removeRecursively();
  EXPECT_TRUE(history.redo().isEmpty());
  EXPECT_EQ(names(at("New folder with items")), QStringList{"a.jpg"});
  // The folder made again must have ordinary permissions, not ones that shut other users out. The
  // mask below drops the bits for the file type.
  struct stat st;
  ::stat(QFile::encodeName(at("New folder with items")).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Undo, RedoOfAGroupFollowsItsFolderOutOfTheBin) {
  // The group's folder comes back from the Bin under a new name when its old name was taken
  // meanwhile: the items go into it, never into the other folder that now has the old name.
  write(at("a.jpg"), "a");
  {
    auto [made, o] = group({u(at("a.jpg"))}, u(dir_.path()));
    history.did("Group", Step::grouped(made, o.moved));
  }
  EXPECT_TRUE(history.undo().isEmpty());
  write(at("New folder with items/mine.txt"), "mine");
  EXPECT_TRUE(history.redo().isEmpty());
  EXPECT_EQ(names(at("New folder with items")), QStringList{"mine.txt"});
  EXPECT_EQ(names(at("New folder with items 2")), QStringList{"a.jpg"});
  const auto undos = history.undos();
  ASSERT_EQ(undos.size(), 1u);
  const auto* g = undos[0].step.as<Step::Grouped>();
  ASSERT_TRUE(g);
  // The step must carry the new address. With the old one, the next undo would work on the folder
  // that holds mine.txt.
  EXPECT_EQ(p(g->folder), at("New folder with items 2"));
  // Undone again, the group empties and bins the folder it really is.
  EXPECT_TRUE(history.undo().isEmpty());
  EXPECT_EQ(names(dir_.path()), (QStringList{"New folder with items", "a.jpg"}));
  EXPECT_EQ(names(at("New folder with items")), QStringList{"mine.txt"});
}

TEST_F(Undo, TicketUndoesTheStepWhoseTitleWasShown) {
  write(at("a.jpg"), "a");
  write(at("b.jpg"), "b");
  history.did("Move a", Step::moved(move({u(at("a.jpg"))}, u(folder("f"))).moved));
  // The entry read here serves as a ticket: it stands for this one step, whatever is recorded
  // after it.
  const auto shown = history.nextUndo();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title, "Move a");
  // Another pane records a step before the queued undo runs.
  history.did("Move b", Step::moved(move({u(at("b.jpg"))}, u(at("f"))).moved));
  std::optional<History::Entry> done;
  EXPECT_TRUE(history.undo(*shown, &done).isEmpty());
  ASSERT_TRUE(done);
  EXPECT_EQ(done->title, "Move a");
  // The entry handed back is the reversed step, so it runs from f/a.jpg to a.jpg.
  EXPECT_EQ(done->step.as<Step::Moves>()->moved, (std::vector<Moved>{{u(at("f/a.jpg")), u(at("a.jpg"))}}));
  EXPECT_EQ(read(at("a.jpg")), "a");
  EXPECT_EQ(read(at("f/b.jpg")), "b");
  EXPECT_EQ(titles(history.undos()), QStringList{"Move b"});
  // Recording emptied the redo stack after the title was read; the undone step is there now.
  EXPECT_EQ(titles(history.redos()), QStringList{"Move a"});
  // The same ticket again: that entry has been turned already.
  EXPECT_EQ(history.undo(*shown), QStringList{"That step can no longer be undone."});
  // A refused ticket must not turn the newest step in its place, so b.jpg stays where it was
  // moved.
  EXPECT_EQ(read(at("f/b.jpg")), "b");
}

TEST_F(Undo, RecordingAndTurningFromSeveralThreads) {
  std::atomic<bool> stop{false};
  std::thread turner([&] {
    while (!stop) {
      history.undo();
      history.redo();
      // Another step may be recorded between reading the ticket and using it, which is the race
      // this line is for. Problem lines that come back are ignored.
      if (auto t = history.nextUndo()) history.undo(*t);
    }
  });
  std::thread reader([&] {
    while (!stop) {
      (void)history.undoTitle();
      (void)history.redoTitle();
      (void)history.undos();
    }
  });
  for (int i = 0; i < 5000; ++i) history.did(QString::number(i), nothing());
  stop = true;
  turner.join();
  reader.join();
  const auto u = history.undos(), r = history.redos();
  EXPECT_LE(u.size(), History::limit);
  // No step may be lost into both stacks at once. An id found twice would make the set smaller
  // than the two sizes added up.
  std::set<std::uint64_t> ids;
  for (const auto& e : u) ids.insert(e.id);
  for (const auto& e : r) ids.insert(e.id);
  EXPECT_EQ(ids.size(), u.size() + r.size());
}

// The 200-step cap holds on the redo path too: steps recorded while a redo does its file work
// fill the undo stack, and the redone step going back onto it drops the oldest.
TEST_F(Undo, ARedoOntoAFullStackDropsTheOldest) {
  // A tag step over many files, so that turning it takes a while.
  std::vector<Step::TagChange> changes;
  // All the files exist, so the undo and redo really write 3000 sets of tags.
  for (int i = 0; i < 3000; ++i) {
    const QString file = at(QString("many/%1.jpg").arg(i));
    write(file);
    changes.push_back({u(file), {}, {"Red"}});
  }
  history.did("tags", Step::tagged(changes));
  history.undo();
  ASSERT_EQ(history.redoTitle(), "tags");

  std::thread redo([&] { history.redo(); });
  // Once the redo has taken its step, its file work runs; 200 steps are recorded meanwhile.
  while (history.redoTitle()) std::this_thread::yield();
  for (int i = 0; i < 200; ++i) history.did(QString("new %1").arg(i), nothing());
  // This is read before the join, to catch the undo stack while the redo may still be at work.
  const std::vector<History::Entry> during = history.undos();
  redo.join();
  ASSERT_EQ(titles(during).filter("tags"), QStringList{}) << "the redo ended before the steps were recorded";

  const auto after = history.undos();
  // The redone step is the oldest of 201, so it is the one that goes. Had it been put on top
  // instead, "new 0" would be gone and the last title would be "tags".
  EXPECT_EQ(after.size(), 200u);
  EXPECT_EQ(after.front().title, "new 0");
  EXPECT_EQ(after.back().title, "new 199");
}
