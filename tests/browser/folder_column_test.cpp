// The folder column on its own, with reads the test holds: an overtaken read or drawing and
// counts made before they were forgotten change nothing, changes on disk count again only what
// they touched, the shown folder's subfolders come from the pane's listing, and colours and
// hidden flags are read off the main thread, once per read.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "browser/FolderColumn.h"
#include "files/FolderColour.h"
#include "files/Listing.h"
#include "platform/Xattr.h"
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

const ListRow* rowOf(const FolderColumn& c, const QString& path) {
  for (const ListRow& r : c.folders()->list()->rows())
    if (r.id == path) return &r;
  return nullptr;
}

// The disk's reads, each noting when it was called on the main thread.
FolderColumn::Reads watched(std::atomic<int>& onMain) {
  FolderColumn::Reads r = FolderColumn::Reads::disk();
  auto note = [&onMain] {
    if (QThread::currentThread() == qApp->thread()) ++onMain;
  };
  r.subfolders = [note, disk = r.subfolders](const QUrl& url) {
    note();
    return disk(url);
  };
  r.count = [note, disk = r.count](const QString& path) {
    note();
    return disk(path);
  };
  r.colour = [note, disk = r.colour](const QString& path) {
    note();
    return disk(path);
  };
  r.hidden = [note, disk = r.hidden](const Item& item) {
    note();
    return disk(item);
  };
  return r;
}

// The folder's colour written straight to the disk, as another program would, behind the
// shared cache's back.
void paint(const QString& folder, FolderColour::Colour colour) {
  ASSERT_EQ(Xattr::set(folder, FolderColour::key, FolderColour::encode(colour)), 0);
  FolderColour::forget();
}

// The folder's .hidden file, naming the entries it hides.
void hide(const QString& folder, const QByteArray& names) {
  QFile f(folder + "/.hidden");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(names);
}

qint64 tinted(FolderColour::Colour colour) {
  return Theme::icon(QStringLiteral("folder.fill"), 15, Theme::hex(unsigned(colour))).cacheKey();
}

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
    ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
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
  EXPECT_TRUE(Wait::until([&] { return column.idle(); }));
}

TEST(FolderColumn, ColoursAndHiddenFlagsAreReadOffTheMainThreadOncePerRead) {
  Tree t({"p/a/", "p/b/", "p/c/"});
  const bool wasHidden = Listing::showHidden;
  Listing::showHidden = true;
  paint(t.at("p"), 0x3366CC);
  paint(t.at("p/b"), 0xFF0000);
  hide(t.at("p"), "c\n");
  std::atomic<int> onMain{0};
  FolderColumn column(showing(t.at("p/a")), nullptr, watched(onMain));
  column.load();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  ASSERT_EQ(rowIds(column, t.root), (QStringList{"/p/a", "/p/b", "/p/c"}));
  auto looks = [&](const char* rel) {
    const ListRow* r = rowOf(column, t.at(rel));
    return r ? std::pair(r->icon.cacheKey(), r->faint) : std::pair(qint64(0), false);
  };
  EXPECT_EQ(looks("p/a"), std::pair(RailRows::folderIcon().cacheKey(), false));
  EXPECT_EQ(looks("p/b"), std::pair(tinted(0xFF0000), false));
  EXPECT_EQ(looks("p/c"), std::pair(RailRows::folderIcon().cacheKey(), true));
  ASSERT_EQ(column.head()->list()->rows().size(), 1u);
  EXPECT_EQ(column.head()->list()->rows()[0].outline, Theme::bright(Theme::hex(0x3366CC)));

  // Changed on disk after the read: drawing again shows what was read.
  paint(t.at("p/b"), 0x00AA00);
  hide(t.at("p"), "a\nnone\n");
  column.draw();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(looks("p/b"), std::pair(tinted(0xFF0000), false));
  EXPECT_EQ(looks("p/a"), std::pair(RailRows::folderIcon().cacheKey(), false));

  // The next read shows them as they are now.
  column.load();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(looks("p/b"), std::pair(tinted(0x00AA00), false));
  EXPECT_EQ(looks("p/a"), std::pair(RailRows::folderIcon().cacheKey(), true));
  EXPECT_EQ(looks("p/c"), std::pair(RailRows::folderIcon().cacheKey(), false));

  // Colours changed by the application are read again without a read of the folders.
  FolderColour::set(0x123456, t.at("p/a"));
  column.coloursChanged();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(looks("p/a"), std::pair(tinted(0x123456), true));
  EXPECT_EQ(onMain, 0);
  Listing::showHidden = wasHidden;
}

TEST(FolderColumn, FoundFoldersShowTheirColoursAndHiddenFlags) {
  Tree t({"p/red/", "p/.dot/", "q/"});
  const bool wasHidden = Listing::showHidden;
  Listing::showHidden = true;
  paint(t.at("p/red"), 0xFF0000);
  std::atomic<int> onMain{0};
  FolderColumn::Pane p;
  p.found = [&t] { return FolderColumn::Found{{*Item::init(t.at("p/red")), *Item::init(t.at("p/.dot"))}, true}; };
  FolderColumn column(p, nullptr, watched(onMain));
  int reads = 0;
  QObject::connect(&column, &FolderColumn::read, [&] { ++reads; });
  column.load();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(rowIds(column, t.root), (QStringList{"head", "/p/red", "/p/.dot"}));
  EXPECT_EQ(rowOf(column, t.at("p/red"))->icon.cacheKey(), tinted(0xFF0000));
  EXPECT_FALSE(rowOf(column, t.at("p/red"))->faint);
  EXPECT_TRUE(rowOf(column, t.at("p/.dot"))->faint);
  EXPECT_EQ(onMain, 0);
  Listing::showHidden = wasHidden;
}

TEST(FolderColumn, RowsOvertakenByANewerDrawingAreDropped) {
  Tree t({"p/a/", "p/b/k/"});
  Gate gate;  // after what the workers use, so it goes first and waits for them
  std::atomic<int> colours{0};
  FolderColumn::Reads r = FolderColumn::Reads::disk();
  const QString held = t.at("p/b/k");
  r.colour = [&, disk = r.colour](const QString& path) {
    // The first drawing to reach the expanded folder's kid waits.
    if (path == held && ++colours == 1) gate.wait();
    return disk(path);
  };
  FolderColumn column(showing(t.at("p/a")), nullptr, r);
  std::vector<QStringList> shown;
  QObject::connect(&column, &FolderColumn::read, [&] { shown.push_back(rowIds(column, t.root)); });
  QObject::connect(&column, &FolderColumn::drawn, [&] { shown.push_back(rowIds(column, t.root)); });
  column.expand(t.at("p/b"));
  column.load();
  ASSERT_TRUE(Wait::until([&] { return gate.waiting(); }));
  // Collapsed while the rows of the expanded tree are being made.
  column.folders()->list()->toggle(ListRow{.id = t.at("p/b"), .url = t.url("p/b")});
  ASSERT_TRUE(Wait::until([&] { return !shown.empty(); }));
  gate.open();
  delivered();
  ASSERT_TRUE(Wait::until([&] { return column.idle(); }));
  EXPECT_EQ(shown, (std::vector<QStringList>{{"/p/a", "/p/b"}}));
  EXPECT_EQ(rowIds(column, t.root), (QStringList{"/p/a", "/p/b"}));
}
