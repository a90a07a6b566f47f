// Loading by turn, "Looking…", newest-media mode, reloads in place and the folder watcher.
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "PaneAreas.h"
#include "PaneFixture.h"
#include "browser/Commands.h"
#include "browser/Loader.h"
#include "browser/QuickLook.h"
#include "views/ConvertDesk.h"
#include "views/InfoPanel.h"
#include "views/TileView.h"
#include "platform/Pace.h"
#include "platform/Queues.h"

namespace {

QString said(const Browser* b) { return b->gallery()->empty->isHidden() ? QString() : b->gallery()->empty->text(); }

// Picture files with real JPEG names (no contents are read to list them).
void pictures(const QString& folder, int n) {
  QDir().mkpath(folder);
  for (int i = 0; i < n; ++i) {
    QFile f(folder + QStringLiteral("/p%1.jpg").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
}

// A lister that waits, while it is held, before it lists a place it holds. Shared with the
// workers, which may outlive the test's frame.
struct Hold {
  std::atomic<bool> held{false};
  std::atomic<int> waiting{0};  // listings waiting now
  std::function<bool(const Place&)> holds = [](const Place&) { return true; };

  static Browser::Services services(const std::shared_ptr<Hold>& hold) {
    Browser::Services s;
    s.lister = [hold](const Place& p, const QString& search, const Spotlight::Stop& stop, bool fresh) {
      if (hold->holds(p)) {
        ++hold->waiting;
        while (hold->held.load()) QThread::msleep(5);
        --hold->waiting;
      }
      return Loader::list(p, search, stop, fresh);
    };
    return s;
  }
};

}  // namespace

// Pictures that cannot be read do not keep the pane busy: it settles with each tile on screen
// showing its type icon.
TEST_F(PaneTest, APaneWhosePicturesCannotBeReadStillSettles) {
  pictures(path("unreadable"), 3);
  Browser* b = pane(folder("unreadable"));
  ASSERT_TRUE(b->idle());
  const auto& shown = b->gallery()->view->visible();
  ASSERT_EQ(shown.size(), 3u);
  for (const auto& [i, t] : shown) {
    EXPECT_TRUE(t->failed()) << i;
    EXPECT_TRUE(t->finished()) << i;
  }
}

// What the pane opens counts too: it settles once its preview window shows the picture and
// its conversion sheet shows the estimate.
TEST_F(PaneTest, APaneSettlesOnceItsPreviewAndItsSheetHaveLoaded) {
  dirs({"shown"});
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(path("shown/a.png")));
  Browser* b = pane(folder("shown"));
  // The sheet opens on the pane's window.
  QWidget window;
  window.resize(1000, 700);
  b->view()->setParent(&window);
  b->view()->resize(window.size());
  window.show();
  b->gallery()->select(std::vector<int>{0}, false);
  ASSERT_EQ(b->selection().size(), 1u);

  Commands::run(*b, Commands::Id::toggleQuickLook);
  QuickLook* look = QuickLook::existing();
  ASSERT_TRUE(look && look->isVisible());
  EXPECT_FALSE(b->idle());
  arrive(b);
  EXPECT_EQ(look->shownPicture().size(), QSize(300, 200));
  Commands::run(*b, Commands::Id::toggleQuickLook);
  ASSERT_FALSE(look->isVisible());

  Commands::run(*b, Commands::Id::convertSelection);
  auto* desk = window.findChild<ConvertDesk*>();
  ASSERT_TRUE(desk);
  EXPECT_FALSE(b->idle());
  arrive(b);
  EXPECT_TRUE(desk->sizeText().startsWith(QStringLiteral("300 × 200 px, about "))) << desk->sizeText().toStdString();
  qobject_cast<QDialog*>(desk->parent())->reject();
  b->view()->setParent(nullptr);
}

TEST_F(PaneTest, AnOvertakenListingIsDroppedAndOnlyTheLastIsShown) {
  dirs({"slow", "fast"});
  pictures(path("slow"), 3);
  auto hold = std::make_shared<Hold>();
  hold->holds = [](const Place& p) { return p.url().toLocalFile().endsWith("/slow"); };
  Browser* b = pane(folder(""), std::nullopt, Hold::services(hold));
  hold->held = true;
  b->go(folder("slow"));
  ASSERT_TRUE(Wait::until([&] { return hold->waiting.load() == 1; }));
  b->go(folder("fast"));
  arrive(b);
  // The slow listing comes back afterwards and is dropped.
  hold->held = false;
  Queues::userInitiated()->waitForDone();
  QApplication::processEvents();
  EXPECT_EQ(b->state().place.url().toLocalFile(), path("fast"));
  EXPECT_EQ(b->state().media, 0u);
  EXPECT_EQ(said(b), "This folder is empty.");
}

TEST_F(PaneTest, LookingShowsOnlyForAFreshLoadThatTakesLongerThanItsPause) {
  dirs({"a"});
  pictures(path("a"), 2);
  auto hold = std::make_shared<Hold>();
  Browser* b = pane(folder(""), std::nullopt, Hold::services(hold));
  // A held listing goes on only once the test lets it: a fresh load shows "Looking…" while it
  // waits, a reload in place never does.
  struct Case {
    bool held;
    bool keep;
    bool looking;
  };
  for (const Case& c : std::vector<Case>{{false, false, false}, {true, false, true}, {true, true, false}}) {
    hold->held = c.held;
    const int arrivals = b->state().arrivals;
    bool seen = false;
    auto look = [&] {
      seen = seen || said(b) == "Looking…";
      return seen;
    };
    if (c.keep)
      b->load(true);
    else
      b->go(folder("a"), false);
    if (c.held) {
      if (c.looking) {
        EXPECT_TRUE(Wait::until(look));
        // While looking, the counts are 0 and there are no type tabs.
        EXPECT_TRUE(b->gallery()->tools->types->parts().empty());
      } else {
        // Held, with nothing to say "Looking…" later.
        ASSERT_TRUE(Wait::until([&] { return hold->waiting.load() == 1; }));
        EXPECT_FALSE(b->state().lookingDue);
      }
      hold->held = false;
    }
    ASSERT_TRUE(Wait::until([&] {
      look();
      return b->state().arrivals > arrivals;
    }));
    arrive(b);
    EXPECT_EQ(seen, c.looking) << c.held << c.keep;
    EXPECT_EQ(b->state().media, 2u);
    EXPECT_NE(said(b), "Looking…");
  }
}

TEST_F(PaneTest, AFreshListingOfHalfASecondNeverSaysLooking) {
  dirs({"a"});
  pictures(path("a"), 2);
  Pace::Scaled quick(0.01);  // tests' pace leaves the pause before "Looking…" as the user sees it
  auto hold = std::make_shared<Hold>();
  Loader loader(Hold::services(hold).lister);
  int slow = 0, arrived = 0;
  QObject::connect(&loader, &Loader::slow, [&] { ++slow; });
  QObject::connect(&loader, &Loader::arrivedListing, [&] { ++arrived; });
  hold->held = true;
  ASSERT_TRUE(loader.load(folder("a"), {}, std::nullopt, std::nullopt));
  ASSERT_TRUE(Wait::until([&] { return hold->waiting.load() == 1; }));
  // While the listing is held, the pause runs, and it is longer than half a second.
  EXPECT_GT(loader.lookingPause().interval(), 500);
  const int before = slow;
  hold->held = false;
  ASSERT_TRUE(Wait::until([&] { return arrived == 1; }));
  // Once the listing is in, the pause no longer runs: nothing can say "Looking…" later.
  EXPECT_FALSE(loader.lookingPause().isActive());
  Queues::userInitiated()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(slow, before);
}

// Work for the first screen gets the media in drawing order on the worker, before the listing
// reaches the main thread, and only for a fresh load: a reload in place draws nothing new.
TEST_F(PaneTest, AFreshLoadHandsItsMediaInDrawingOrderToEarlyWorkBeforeTheyArrive) {
  dirs({"a"});
  pictures(path("a"), 3);
  Loader loader;
  std::shared_ptr<Loader::Arrival> arrival;
  auto arrived = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(&loader, &Loader::arrivedListing, [&](int, const std::shared_ptr<Loader::Arrival>& a) {
    arrival = a;
    *arrived = true;
  });
  struct Early {
    std::mutex lock;
    std::vector<std::vector<Item>> calls;  // under lock
    bool beforeArrival = true;             // under lock
  };
  auto early = std::make_shared<Early>();
  auto record = [early, arrived](const std::vector<Item>& media) {
    std::lock_guard guard(early->lock);
    early->calls.push_back(media);
    early->beforeArrival = early->beforeArrival && !*arrived;
  };
  auto calls = [early] {
    std::lock_guard guard(early->lock);
    return early->calls;
  };
  ASSERT_TRUE(loader.load(folder("a"), {}, std::nullopt, std::nullopt, record));
  ASSERT_TRUE(Wait::until([&] { return arrival != nullptr; }));
  ASSERT_EQ(calls().size(), 1u);
  ASSERT_TRUE(arrival->sorted);
  EXPECT_EQ(calls().front(), arrival->sorted->second);
  EXPECT_EQ(calls().front().size(), 3u);
  EXPECT_TRUE(early->beforeArrival);

  // A reload that finds a new picture is sorted and drawn, but hands nothing to early work.
  const std::vector<Item> shown = arrival->sorted->second;
  QFile more(path("a") + "/p3.jpg");
  ASSERT_TRUE(more.open(QIODevice::WriteOnly));
  more.close();
  arrival.reset();
  ASSERT_TRUE(loader.load(folder("a"), {}, std::nullopt, shown, record));
  ASSERT_TRUE(Wait::until([&] { return arrival != nullptr; }));
  ASSERT_TRUE(arrival->sorted);
  EXPECT_EQ(arrival->sorted->second.size(), 4u);
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(PaneTest, TheFolderLeftGoesAtOnceAndAChangingFolderStillArrives) {
  dirs({"old", "new"});
  pictures(path("old"), 3);
  pictures(path("new"), 2);
  auto hold = std::make_shared<Hold>();
  Browser* b = pane(folder("old"), std::nullopt, Hold::services(hold));
  ASSERT_TRUE(Wait::until([&] { return b->gallery()->items().size() == 3; }));
  b->gallery()->select(std::vector<int>{0}, false);
  ASSERT_EQ(b->selection().size(), 1u);
  hold->held = true;
  b->go(folder("new"));
  // Before anything of the new folder is known, nothing of the old one is shown or chosen.
  EXPECT_TRUE(b->gallery()->items().empty());
  EXPECT_TRUE(b->selection().empty());
  Commands::run(*b, Commands::Id::copyPath);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), path("new")) << "a command acts on the folder shown";
  EXPECT_EQ(areas(b).info->nameText(), "Nothing selected");
  EXPECT_NE(said(b), "Looking…") << "not before its pause";
  // The new folder keeps changing while it is read: the watcher's reloads do not overtake it.
  EXPECT_TRUE(Wait::until([&] {
    b->changed({path("new")});
    return said(b) == "Looking…";
  }));
  const int arrivals = b->state().arrivals;
  hold->held = false;
  // The fresh listing arrives, then the reload asked for meanwhile.
  ASSERT_TRUE(Wait::until([&] { return b->state().arrivals >= arrivals + 2 && b->idle(); }));
  EXPECT_EQ(b->state().media, 2u);
  EXPECT_EQ(b->gallery()->items().size(), 2u);
  EXPECT_NE(said(b), "Looking…");
}

TEST_F(PaneTest, AFolderWithoutMediaButWithFoldersShowsTheNewestMediaInside) {
  dirs({"top/one", "top/two", "bare/empty", "flat"});
  pictures(path("top/one"), 2);
  pictures(path("top/two"), 1);
  Browser* b = pane(folder("top"));
  EXPECT_TRUE(b->state().inside);
  EXPECT_EQ(b->state().media, 3u);
  EXPECT_TRUE(Wait::until([&] { return b->gallery()->headline->text() == "Newest from inside these folders"; }));
  // A search in the same folder is no newest-media listing.
  b->look("p0");
  arrive(b);
  EXPECT_FALSE(b->state().inside);
  // Folders with nothing below: still looked inside, and the gallery says so.
  b->go(folder("bare"));
  arrive(b);
  EXPECT_TRUE(b->state().inside);
  EXPECT_EQ(said(b), "No pictures or videos inside these folders.");
  // No subfolders: not inside.
  b->go(folder("flat"));
  arrive(b);
  EXPECT_FALSE(b->state().inside);
  EXPECT_EQ(said(b), "This folder is empty.");
}

TEST_F(PaneTest, AReloadThatFindsTheFolderGoneSaysSo) {
  dirs({"a"});
  Browser* b = pane(folder("a"));
  EXPECT_EQ(said(b), "This folder is empty.");
  ASSERT_TRUE(QDir(path("a")).removeRecursively());
  b->load(true);
  arrive(b);
  ASSERT_TRUE(Wait::until([&] { return said(b) == "This folder is not there any more."; }));
  EXPECT_TRUE(b->state().problem);
}

TEST_F(PaneTest, TheWatcherWatchesTheParentExceptBelowTheTopFolders) {
  const QString home = "/home/ann";
  const QString user = qEnvironmentVariable("USER");
  struct Case {
    QString folder, watched;
  };
  std::vector<Case> cases = {
      {"/home/ann/Work/Clients", "/home/ann/Work"},
      {"/home/ann/Work", "/home/ann/Work"},  // in the home folder: itself
      {"/srv", "/srv"},                      // in "/": itself
      {"/mnt/disk", "/mnt/disk"},            // a mounted disk: itself
      {"/mnt/disk/photos", "/mnt/disk"},
      {"/", "/"},
  };
  if (!user.isEmpty()) cases.push_back({"/media/" + user + "/Card", "/media/" + user + "/Card"});
  for (const Case& c : cases) EXPECT_EQ(Loader::watchPath(c.folder, home).toStdString(), c.watched.toStdString());
}

TEST_F(PaneTest, ChangesReloadTheShownFolderInPlaceAndSiblingsOnlyTouchTheColumn) {
  dirs({"a/shown", "a/sibling"});
  Browser* b = pane(folder("a/shown"));
  EXPECT_EQ(b->state().watched, path("a"));
  ASSERT_TRUE(b->state().watcher);
  // Moving to a sibling keeps the same watcher.
  const FolderWatcher* w = b->state().watcher;
  b->go(folder("a/sibling"));
  arrive(b);
  EXPECT_EQ(b->state().watcher, w);
  b->go(folder("a/shown"));
  arrive(b);

  int turn = b->state().turn;
  int arrivals = b->state().arrivals;
  b->changed({path("a/sibling")});
  EXPECT_EQ(b->state().turn, turn);  // not reloaded
  b->changed({path("a/shown")});
  EXPECT_EQ(b->state().turn, turn + 1);
  EXPECT_TRUE(b->state().arrived);  // in place: the shown contents stay while it loads
  ASSERT_TRUE(Wait::until([&] { return b->state().arrivals > arrivals; }));
  // A real change on disk arrives through the watcher.
  arrivals = b->state().arrivals;
  touch({"a/shown/new.txt"});
  ASSERT_TRUE(Wait::until([&] { return b->state().arrivals > arrivals && b->state().listedFiles == 1; }, 15000));
  // Tags and Recents are not watched.
  b->go(Place::recents());
  EXPECT_FALSE(b->state().watcher);
  EXPECT_TRUE(b->state().watched.isEmpty());
  arrive(b);
}

TEST_F(PaneTest, ChangesBelowANewestMediaFolderReloadItOnceAfterFiveSeconds) {
  dirs({"top/one", "top/.hidden", "top/node_modules/x"});
  pictures(path("top/one"), 1);
  Browser* b = pane(folder("top"));
  ASSERT_TRUE(b->state().inside);
  const Pace::Scaled quick(0.05);
  const int turn = b->state().turn;
  // Noise never counts.
  b->changed({path("top/.hidden"), path("top/node_modules/x")});
  EXPECT_FALSE(b->state().lateReload);

  // Timers of known delays tell by the order they fire in when the reload comes: more changes
  // at 2.5 s, still pending at 4 s, done once by 6 s. Those due before it start before the first
  // change and the last one after it, so a slow machine can only widen the window.
  struct Seen {
    int turn;
    bool pending;
  };
  std::vector<std::pair<int, Seen>> seen;
  auto timer = [&](int ms, std::function<void()> also = {}) {
    auto* t = new QTimer(b);
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);
    QObject::connect(t, &QTimer::timeout, b, [&seen, b, ms, also] {
      if (also) also();
      seen.push_back({ms, {b->state().turn, b->state().lateReload}});
    });
    t->start(Pace::ms(ms));
  };
  timer(2500, [&] {
    for (int i = 0; i < 9; ++i) b->changed({path("top/one")});
  });
  timer(4000);
  b->changed({path("top/one")});
  timer(6000);
  // Pending until the event loop runs its timer, however soon.
  EXPECT_TRUE(b->state().lateReload);
  EXPECT_EQ(b->state().turn, turn);

  ASSERT_TRUE(Wait::until([&] { return seen.size() == 3; }));
  ASSERT_EQ(seen[0].first, 2500);
  ASSERT_EQ(seen[1].first, 4000);
  ASSERT_EQ(seen[2].first, 6000);
  for (int k : {0, 1}) {  // not early
    EXPECT_EQ(seen[k].second.turn, turn) << seen[k].first;
    EXPECT_TRUE(seen[k].second.pending) << seen[k].first;
  }
  // One reload for all the changes, not pushed back by the later ones.
  EXPECT_EQ(seen[2].second.turn, turn + 1);
  EXPECT_FALSE(seen[2].second.pending);
  arrive(b);
  // The reload's own listing asks for nothing more.
  EXPECT_EQ(b->state().turn, turn + 1);
  EXPECT_FALSE(b->state().lateReload);
}

TEST_F(PaneTest, SplittingFoundItemsKeepsTheirOrderWithinEachPart) {
  auto item = [](const QString& path, Kind kind) {
    Item i(path);
    i.kind = kind;
    return i;
  };
  const Listing::Result r =
      Loader::divided({item("/f1", Kind::folder), item("/a.jpg", Kind::picture), item("/t.txt", Kind::other),
                       item("/f2", Kind::folder), item("/v.mov", Kind::video), item("/d.psd", Kind::design)});
  auto paths = [](const std::vector<Item>& items) {
    QStringList out;
    for (const Item& i : items) out << i.path();
    return out;
  };
  EXPECT_EQ(paths(r.folders), QStringList({"/f1", "/f2"}));
  EXPECT_EQ(paths(r.media), QStringList({"/a.jpg", "/v.mov", "/d.psd"}));
  EXPECT_EQ(paths(r.files), QStringList({"/t.txt"}));
  EXPECT_FALSE(r.problem);
}
