#include "Fixture.h"

#include "files/FolderWatcher.h"
#include "files/Spotlight.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Gathers deliveries and checks that each arrives on the main thread.
struct Calls {
  QList<QStringList> got;
  bool offMain = false;
  FolderWatcher::Call call() {
    return [this](const QStringList& paths) {
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) offMain = true;
      got << paths;
    };
  }
  bool saw(const QString& path) const {
    for (const auto& d : got)
      if (d.contains(path)) return true;
    return false;
  }
};

void touch(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// Waits until every change made so far has been delivered, then forgets the deliveries and
// says whether one named `path`. The watcher reads its changes in order, so a file made in
// `marks` (a watched folder nothing else touches) is delivered after, or together with, every
// earlier change.
bool drain(Calls& calls, const QString& marks, const QString& path = {}) {
  static int n = 0;
  touch(marks + QStringLiteral("/mark-%1.txt").arg(++n));
  const bool marked = spinUntil([&] { return calls.saw(marks); });
  EXPECT_TRUE(marked);
  const bool saw = !path.isEmpty() && calls.saw(path);
  calls.got.clear();
  return saw;
}

// A watcher made now delivers its first change after anything an earlier watcher still had
// due: both gather for the same time, and this one starts later.
void outlast(const QString& folder) {
  Calls later;
  FolderWatcher w({folder}, later.call());
  touch(folder + QStringLiteral("/later.txt"));
  ASSERT_TRUE(spinUntil([&] { return !later.got.isEmpty(); }));
}

}  // namespace

TEST(FolderWatcher, NoPathsNeverCalls) {
  Calls calls;
  {
    FolderWatcher w({}, calls.call());
    EXPECT_FALSE(w.watching());
  }
  QTemporaryDir dir;
  FolderWatcher missing({dir.path() + "/not-there"}, calls.call());
  EXPECT_FALSE(missing.watching());
  outlast(folder(dir.path(), "other"));
  EXPECT_TRUE(calls.got.isEmpty());
}

TEST(FolderWatcher, FileThreeLevelsDownIsOneGatheredCallNamingItsFolder) {
  QTemporaryDir dir;
  const QString deep = folder(dir.path(), "a/b/c");
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  ASSERT_TRUE(w.watching());
  // The folders below the root are watched on the watcher's thread.
  ASSERT_TRUE(spinUntil([&] { return w.folders() == 4; }));
  touch(deep + "/one.jpg");
  touch(deep + "/two.jpg");
  touch(dir.path() + "/a/top.jpg");
  ASSERT_TRUE(spinUntil([&] { return !calls.got.isEmpty(); }));
  // A later change comes after anything left of these, in a delivery of its own.
  const QString b = dir.path() + "/a/b";
  touch(b + "/later.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(b); }));
  ASSERT_EQ(calls.got.size(), 2);  // the first three gathered into one delivery
  EXPECT_EQ(calls.got[1], QStringList{b});
  EXPECT_TRUE(calls.got[0].contains(deep));
  EXPECT_TRUE(calls.got[0].contains(dir.path() + "/a"));
  EXPECT_EQ(calls.got[0].count(deep), 1);
  EXPECT_FALSE(calls.offMain);
}

TEST(FolderWatcher, WatchesFoldersMadeAfterItStartedAndFollowsRenames) {
  QTemporaryDir dir;
  const QString marks = folder(dir.path(), "marks");
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  // Made in one go: the inner folders exist before the watcher can see the outer one.
  QDir().mkpath(dir.path() + "/x/y/z");
  touch(dir.path() + "/x/y/z/new.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path() + "/x/y/z"); }));
  drain(calls, marks);
  touch(dir.path() + "/x/y/z/later.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path() + "/x/y/z"); }));

  drain(calls, marks);
  ASSERT_TRUE(QDir().rename(dir.path() + "/x", dir.path() + "/renamed"));
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path()); }));
  drain(calls, marks);
  touch(dir.path() + "/renamed/y/z/after.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path() + "/renamed/y/z"); }));
  EXPECT_FALSE(calls.saw(dir.path() + "/x/y/z"));
}

TEST(FolderWatcher, ReportsARenamedOrDeletedRoot) {
  QTemporaryDir dir;
  const QString root = folder(dir.path(), "shown");
  const QString other = folder(dir.path(), "other");
  const QString marks = folder(dir.path(), "marks");
  Calls calls;
  FolderWatcher w({root, other, marks}, calls.call());
  ASSERT_TRUE(QDir().rename(root, dir.path() + "/moved"));
  ASSERT_TRUE(spinUntil([&] { return calls.saw(root); }));
  drain(calls, marks);
  ASSERT_TRUE(QDir().rmdir(other));
  ASSERT_TRUE(spinUntil([&] { return calls.saw(other); }));
}

TEST(FolderWatcher, ReportsTheRootWhenAFolderAboveItMoves) {
  QTemporaryDir dir;
  const QString root = folder(dir.path(), "client/2026/shoot");
  const QString marks = folder(dir.path(), "marks");
  Calls calls;
  FolderWatcher w({root, marks}, calls.call());
  ASSERT_TRUE(QDir().rename(dir.path() + "/client", dir.path() + "/renamed"));
  ASSERT_TRUE(spinUntil([&] { return calls.saw(root); }));
  // Nothing stands at the old path now; a folder made there later is not the one watched.
  drain(calls, marks);
  touch(dir.path() + "/renamed/2026/shoot/x.jpg");
  EXPECT_FALSE(drain(calls, marks, root));
}

TEST(FolderWatcher, NoiseFoldersAreNotWatchedInside) {
  QTemporaryDir dir;
  folder(dir.path(), "node_modules/pkg");
  folder(dir.path(), ".git/objects");
  folder(dir.path(), "work");
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  ASSERT_TRUE(spinUntil([&] { return w.folders() == 3; }));  // root, work and node_modules itself
  touch(dir.path() + "/node_modules/pkg/x.js");
  touch(dir.path() + "/.git/objects/y");
  // A change in a watched folder comes after them: only it is delivered.
  touch(dir.path() + "/work/after.txt");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path() + "/work"); }));
  EXPECT_EQ(calls.got, QList<QStringList>{QStringList{dir.path() + "/work"}});
  // A folder made inside a noise folder stays unwatched too.
  folder(dir.path(), "node_modules/fresh");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path() + "/node_modules"); }));
  EXPECT_EQ(w.folders(), 3);
}

TEST(FolderWatcher, LargeTreesAreWatchedWithoutLosingAny) {
  QTemporaryDir dir;
  for (int i = 0; i < 1500; ++i) QDir().mkpath(dir.path() + QStringLiteral("/f%1/g").arg(i));
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  ASSERT_TRUE(spinUntil([&] { return w.folders() == 3001; }));
  touch(dir.path() + "/f1499/g/x.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path() + "/f1499/g"); }));
  EXPECT_EQ(calls.got.size(), 1);  // the setup itself reports nothing
}

TEST(FolderWatcher, NoCallAfterRelease) {
  QTemporaryDir dir;
  Calls calls;
  auto w = std::make_unique<FolderWatcher>(QStringList{dir.path()}, calls.call());
  touch(dir.path() + "/a.jpg");
  QCoreApplication::processEvents();  // the event is read, the delivery is still waiting
  w.reset();
  touch(dir.path() + "/b.jpg");
  outlast(folder(dir.path(), "other"));
  EXPECT_TRUE(calls.got.isEmpty());
}

TEST(FolderWatcher, AHandlerMayReleaseItsOwnWatcher) {
  QTemporaryDir dir;
  std::unique_ptr<FolderWatcher> w;
  int calls = 0;
  w = std::make_unique<FolderWatcher>(QStringList{dir.path()}, [&](const QStringList&) {
    ++calls;
    w.reset();
  });
  touch(dir.path() + "/a.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
  touch(dir.path() + "/b.jpg");
  outlast(folder(dir.path(), "other"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(w, nullptr);
}

TEST(FolderWatcher, SurvivesQueueOverflow) {
  QTemporaryDir dir;
  const QString sub = folder(dir.path(), "sub");
  const QString marks = folder(dir.path(), "marks");
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  // More events than the kernel queues when its reader falls behind (each new file gives at
  // least two).
  QFile limit("/proc/sys/fs/inotify/max_queued_events");
  ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
  const int queued = limit.readAll().trimmed().toInt();
  if (queued <= 0 || queued > 200000) GTEST_SKIP() << "the kernel queues " << queued << " events";
  for (int i = 0; i < queued / 2 + 2000; ++i) touch(sub + QStringLiteral("/f%1").arg(i));
  // Made after the queue filled: its creation is lost, and only a fresh look finds it. The
  // watcher's thread reads while the files are made, so the queue may not fill: then the
  // folder's creation is read and reported.
  const QString late = folder(sub, "late");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(dir.path()) || calls.saw(late); }));
  drain(calls, marks);
  touch(late + "/after");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(late); }));
}

// Under changes that never pause (the same file written again on every turn of the event
// loop, each change read as it comes) deliveries still come one gathering window after
// another, not once at the end of the stream: a window that each change pushed back would
// never close.
TEST(FolderWatcher, ConstantActivityStillDelivers) {
  QTemporaryDir dir;
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  ASSERT_TRUE(w.watching());
  const QString file = dir.path() + "/stream.jpg";
  EXPECT_TRUE(spinUntil([&] {
    touch(file);
    return calls.got.size() >= 3;
  }));
  for (const QStringList& d : calls.got) EXPECT_EQ(d, QStringList{dir.path()});
  EXPECT_FALSE(calls.offMain);
}

// A change the watcher reports drops the kept scans of that folder: a name search right
// after a new file appears deep inside finds it, though the earlier scan is still fresh.
TEST(FolderWatcher, AReportedChangeDropsTheKeptScans) {
  QTemporaryDir dir;
  const QString deep = folder(dir.path(), "Clients/2026");
  file(dir.path(), "Clients/2026/summer old.jpg");
  Spotlight::forgetScans();
  Calls calls;
  FolderWatcher w({dir.path()}, calls.call());
  ASSERT_TRUE(w.watching());
  ASSERT_TRUE(spinUntil([&] { return w.folders() == 3; }));
  auto names = [&] {
    QStringList out;
    for (const Item& i : Spotlight::named("summer", dir.path())) out << i.name;
    out.sort();
    return out;
  };
  EXPECT_EQ(names(), QStringList{"summer old.jpg"});
  touch(deep + "/summer new.jpg");
  ASSERT_TRUE(spinUntil([&] { return calls.saw(deep); }));
  EXPECT_EQ(names(), (QStringList{"summer new.jpg", "summer old.jpg"}));
}
