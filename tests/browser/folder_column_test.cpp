// The folder column on its own, with reads the test holds: an overtaken read and counts made
// before they were forgotten change nothing, changes on disk count again only what they
// touched, and the shown folder's subfolders come from the pane's listing.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "browser/FolderColumn.h"
#include "files/Listing.h"
#include "common/Wait.h"
#include "platform/Queues.h"
#include "rail_pane.h"

using namespace PaneFixture;

namespace {

// A door the worker waits at until the test opens it. It opens when it goes, and waits for
// the workers, so a test that stops early leaves none waiting at it.
class Gate {
public:
  Gate() = default;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate() {
    open();
    Queues::userInitiated()->waitForDone();
    Queues::utility()->waitForDone();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return open_; });
  }
  void open() {
    const std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool waiting() {
    const std::lock_guard<std::mutex> hold(lock_);
    return waiting_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
  bool waiting_ = false;
};

// The calls the reads got, by path; safe to read from the main thread.
class Calls {
public:
  int add(const QString& path) {
    const std::lock_guard<std::mutex> hold(lock_);
    return ++n_[path];
  }
  int of(const QString& path) {
    const std::lock_guard<std::mutex> hold(lock_);
    return n_[path];
  }

private:
  std::mutex lock_;
  std::map<QString, int> n_;
};

FolderColumn::Pane showing(const QString& folder) {
  FolderColumn::Pane p;
  p.folder = [folder] { return std::optional<QUrl>(QUrl::fromLocalFile(folder)); };
  p.diskName = QStringLiteral("Disk");
  return p;
}

QStringList rowIds(const FolderColumn& c, const QString& root) { return ids(c.folders()->list()->rows(), root); }

// Everything the workers have handed back so far has been delivered.
void delivered() {
  Queues::userInitiated()->waitForDone();
  Queues::utility()->waitForDone();
  bool marker = false;
  Queues::onMain(nullptr, [&marker] { marker = true; });
  ASSERT_TRUE(Wait::until([&] { return marker; }));
}

}  // namespace

TEST(FolderColumn, AnOvertakenReadIsDropped) {
  Tree t({"p/a/", "p/b/", "p/old/"});
  std::atomic<int> reads{0};
  Gate gate;  // after what the workers use, so it goes first and waits for them
  FolderColumn::Reads r = FolderColumn::Reads::disk();
  const QString base = t.at("p");
  r.subfolders = [&reads, &gate, base, disk = r.subfolders](const QUrl& url) {
    std::vector<Item> all = disk(url);
    if (url.toLocalFile() != base) return all;
    if (++reads == 1) {
      // The first read is held, and would show only "old".
      gate.wait();
      std::erase_if(all, [](const Item& i) { return i.name != QLatin1String("old"); });
    }
    return all;
  };
  FolderColumn column(showing(t.at("p/a")), nullptr, r);
  std::vector<QStringList> drawn;
  QObject::connect(&column, &FolderColumn::read, [&] { drawn.push_back(rowIds(column, t.root)); });

  column.load();
  ASSERT_TRUE(Wait::until([&] { return gate.waiting(); }));
  column.load();  // overtakes the held read
  EXPECT_FALSE(column.idle());
  gate.open();
  delivered();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(drawn, (std::vector<QStringList>{{"/p/a", "/p/b", "/p/old"}}));
}

TEST(FolderColumn, CountsMadeBeforeTheyWereForgottenAreCountedAgain) {
  Tree t({"p/a/", "p/b/"});
  Calls calls;
  Gate gate;  // after what the workers use, so it goes first and waits for them
  FolderColumn::Reads r = FolderColumn::Reads::disk();
  r.count = [&](const QString& path) -> std::optional<int> {
    // The first count of each folder is held and answers 1; later ones answer 2.
    if (calls.add(path) == 1) {
      gate.wait();
      return 1;
    }
    return 2;
  };
  FolderColumn column(showing(t.at("p/a")), nullptr, r);
  column.load();
  ASSERT_TRUE(Wait::until([&] { return gate.waiting(); }));
  column.forgetCounts();  // hidden files were switched while the counts were on their way
  gate.open();
  delivered();
  EXPECT_TRUE(column.counts().isEmpty());
  column.draw();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(column.counts().value(t.at("p/a")), 2);
  EXPECT_EQ(column.counts().value(t.at("p/b")), 2);
  for (const ListRow& row : column.folders()->list()->rows()) EXPECT_EQ(row.count, 2) << row.id.toStdString();
}

TEST(FolderColumn, AChangeOnDiskCountsAgainOnlyTheFoldersItTouched) {
  Tree t({"p/a/", "p/b/", "p/c/", "p/b/inner/", "q/"});
  Calls calls;
  FolderColumn::Reads r = FolderColumn::Reads::disk();
  r.count = [&, disk = r.count](const QString& path) {
    calls.add(path);
    return disk(path);
  };
  FolderColumn column(showing(t.at("p/a")), nullptr, r);
  int reads = 0;
  QObject::connect(&column, &FolderColumn::read, [&] { ++reads; });
  column.load();
  ASSERT_TRUE(Wait::until([&] { return reads == 1 && column.idle(); }));
  ASSERT_EQ(rowIds(column, t.root), (QStringList{"/p/a", "/p/b", "/p/c"}));

  // A folder that is neither shown, nor the parent, nor open: nothing is read again.
  column.changed({t.at("q"), t.at("p/b/inner")}, t.at("p/a"));
  delivered();
  EXPECT_EQ(reads, 1);

  // A shown folder is counted again after a new read; the others keep their counts.
  column.changed({t.at("p/b")}, t.at("p/a"));
  ASSERT_TRUE(Wait::until([&] { return reads == 2 && column.idle(); }));
  EXPECT_EQ(calls.of(t.at("p/b")), 2);
  EXPECT_EQ(calls.of(t.at("p/a")), 1);
  EXPECT_EQ(calls.of(t.at("p/c")), 1);
}

TEST(FolderColumn, TheShownFoldersSubfoldersComeFromThePanesListing) {
  // The listing is there when the column reads, or comes after the rest of the read is in.
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early ? "listing first" : "listing after");
    Tree t({"p/a/x/", "p/a/y/", "p/b/"});
    Calls calls;
    FolderColumn::Reads r = FolderColumn::Reads::disk();
    r.subfolders = [&calls, disk = r.subfolders](const QUrl& url) {
      calls.add(url.toLocalFile());
      return disk(url);
    };
    std::optional<std::vector<Item>> listing;
    FolderColumn::Pane p = showing(t.at("p/a"));
    p.listed = [&listing] { return listing; };
    if (early) listing = Listing::read(t.at("p/a")).folders;
    FolderColumn column(p, nullptr, r);
    int reads = 0;
    QObject::connect(&column, &FolderColumn::read, [&] { ++reads; });
    column.expand(t.at("p/a"));
    column.load();
    delivered();
    if (!early) {
      EXPECT_FALSE(column.idle());  // waits for the listing
      EXPECT_EQ(reads, 0);
      listing = Listing::read(t.at("p/a")).folders;
      column.listed();
    }
    ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(rowIds(column, t.root), (QStringList{"/p/a", "/p/a/x", "/p/a/y", "/p/b"}));
    EXPECT_EQ(calls.of(t.at("p")), 1);
    EXPECT_EQ(calls.of(t.at("p/a")), 0);  // the listing's folders, not a second read

    // A later listing of the shown folder (a reload in place) shows what it has now.
    QDir().mkpath(t.at("p/a/z"));
    listing = Listing::read(t.at("p/a")).folders;
    column.listed();
    EXPECT_EQ(rowIds(column, t.root), (QStringList{"/p/a", "/p/a/x", "/p/a/y", "/p/a/z", "/p/b"}));
    EXPECT_EQ(calls.of(t.at("p/a")), 0);
  }
}

TEST(FolderColumn, AReadWaitingForTheListingEndsWhenASearchTakesItsPlace) {
  Tree t({"p/a/", "p/b/"});
  std::optional<QUrl> shown = t.url("p/a");
  FolderColumn::Pane p = showing(t.at("p/a"));
  p.folder = [&shown] { return shown; };
  p.listed = [] { return std::optional<std::vector<Item>>(); };
  FolderColumn column(p, nullptr);
  column.load();
  delivered();
  EXPECT_FALSE(column.idle());
  shown.reset();  // the search's listing arrives instead
  column.listed();
  EXPECT_TRUE(column.idle());
}
