// The sidebar of a live pane: volumes coming and going, favourites reordered by a drag into a
// gap, dropped onto the Bin row, and clicks on rows whose folder has gone.
#include <QMenu>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include "files/Disk.h"
#include "files/Prefs.h"
#include "platform/Hub.h"
#include "platform/Queues.h"
#include "platform/Volumes.h"
#include "rail_pane.h"

using namespace PaneFixture;

namespace {

// What the tests mount. Volume reads take it on a worker, so it is guarded and outlives the
// test when a read is still on its way.
class Mounts {
public:
  Mounts() {
    Volumes::setSourceForTests([list = list_] {
      const std::lock_guard lock(list->mutex);
      return list->volumes;
    });
  }
  ~Mounts() { Volumes::setSourceForTests({}); }
  void set(std::vector<Volumes::Volume> volumes) {
    const std::lock_guard lock(list_->mutex);
    list_->volumes = std::move(volumes);
  }

private:
  struct List {
    std::mutex mutex;
    std::vector<Volumes::Volume> volumes;
  };
  std::shared_ptr<List> list_ = std::make_shared<List>();
};

DragInfo dragAt(ListView* list, const QString& id, double fraction, const QList<QUrl>& urls, QObject* source) {
  const QRectF r = *list->rect(id);
  DragInfo info;
  info.urls = urls;
  info.source = source;
  info.position = QPointF(r.center().x(), r.top() + fraction * r.height());
  return info;
}

}  // namespace

// The monitor's news has the volumes read again; the sidebar follows when the read is back.
TEST(Side, AVolumeAppearsAndGoes) {
  Tree t({"home/", "CARD/"});
  Mounts mounts;
  auto b = pane(t.at("home"));
  const QString id = "loc:" + t.at("CARD");
  EXPECT_FALSE(b->side()->list()->indexOf(id));
  mounts.set({{t.at("CARD"), "CARD"}});
  Volumes::refresh();
  EXPECT_TRUE(waitFor([&] { return b->side()->list()->indexOf(id).has_value(); }));
  EXPECT_EQ(b->side()->list()->rows()[size_t(*b->side()->list()->indexOf(id))].title, "CARD");
  mounts.set({});
  Volumes::refresh();
  EXPECT_TRUE(waitFor([&] { return !b->side()->list()->indexOf(id).has_value(); }));
}

// The volume monitor starts once a sidebar is on screen, not while the window is built: what
// was mounted in between still shows.
TEST(Side, AVolumeMountedBeforeTheSidebarFirstShowsIsThereOnceItPaints) {
  Tree t({"home/", "CARD/"});
  Mounts mounts;
  auto b = pane(t.at("home"));
  const QString id = "loc:" + t.at("CARD");
  mounts.set({{t.at("CARD"), "CARD"}});
  EXPECT_FALSE(b->side()->list()->indexOf(id));
  b->view()->resize(1200, 800);
  b->view()->show();
  EXPECT_TRUE(waitFor([&] { return b->side()->list()->indexOf(id).has_value(); }));
}

// Reads run side by side: one that was overtaken by a later read does not put back the
// volumes it saw.
TEST(Side, AnOvertakenVolumeReadIsDropped) {
  Tree t({"home/", "CARD/"});
  auto b = pane(t.at("home"));
  const QString id = "loc:" + t.at("CARD");
  std::promise<void> release;
  std::shared_future<void> held = release.get_future().share();
  std::atomic<bool> entered = false;
  std::atomic<int> reads = 0;
  const Volumes::Volume card{t.at("CARD"), "CARD"};
  Volumes::setSourceForTests([&, held]() -> std::vector<Volumes::Volume> {
    if (reads++ > 0) return {card};
    entered = true;
    held.wait();
    return {};
  });
  Volumes::refresh();
  ASSERT_TRUE(waitFor([&] { return entered.load(); }));
  Volumes::refresh();
  ASSERT_TRUE(waitFor([&] { return b->side()->list()->indexOf(id).has_value(); }));
  release.set_value();
  // The first read ends and its answer is delivered.
  Queues::utility()->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Volumes::known(), std::vector<Volumes::Volume>{card});
  EXPECT_TRUE(b->side()->list()->indexOf(id).has_value());
  Volumes::setSourceForTests({});
}

TEST(Side, FavouritesReorderByADragIntoAGapAndLeaveOnTheBin) {
  Tree t({"A/", "B/", "C/", "N/"});
  Prefs::setFavourites({t.at("A"), t.at("B"), t.at("C")});
  auto b = pane(t.at("A"));
  ListView* list = b->side()->list();
  ASSERT_TRUE(waitFor([&] { return list->indexOf("fav:" + t.at("C")).has_value(); }));
  // A dragged from the sidebar into the gap above C.
  const DragInfo move = dragAt(list, "fav:" + t.at("C"), 0.1, {t.url("A")}, list);
  EXPECT_NE(list->over(move), unsigned(DragInfo::none));
  EXPECT_EQ(list->dropGap(), *list->indexOf("fav:" + t.at("C")));
  EXPECT_TRUE(list->dropped(move));
  EXPECT_EQ(Prefs::favourites(), (QStringList{t.at("B"), t.at("A"), t.at("C")}));
  // The rows follow the stored list.
  ASSERT_TRUE(waitFor([&] { return list->indexOf("fav:" + t.at("B")) < list->indexOf("fav:" + t.at("A")); }));

  // A folder from elsewhere dropped below the last favourite is added there.
  const DragInfo add = dragAt(list, "fav:" + t.at("C"), 0.9, {t.url("N")}, nullptr);
  EXPECT_TRUE(list->dropped(add));
  EXPECT_EQ(Prefs::favourites().last(), t.at("N"));
  // A file between favourites is refused.
  const DragInfo file =
      dragAt(list, "fav:" + t.at("C"), 0.9, {QUrl::fromLocalFile(t.at("") + "/nothing.txt")}, nullptr);
  EXPECT_EQ(list->over(file), unsigned(DragInfo::none));

  // A favourite dragged onto the Bin row leaves the favourites; the folder stays.
  ASSERT_TRUE(waitFor([&] { return list->indexOf("fav:" + t.at("N")).has_value(); }));
  const DragInfo out = dragAt(list, "bin", 0.5, {t.url("B")}, list);
  EXPECT_EQ(list->over(out), unsigned(DragInfo::generic));
  EXPECT_TRUE(list->dropped(out));
  EXPECT_FALSE(Prefs::favourites().contains(t.at("B")));
  EXPECT_TRUE(QFileInfo::exists(t.at("B")));
  // Onto any other row a favourite goes nowhere.
  const DragInfo elsewhere = dragAt(list, "loc:" + Disk::home(), 0.5, {t.url("A")}, list);
  EXPECT_EQ(list->over(elsewhere), unsigned(DragInfo::none));
}

TEST(Side, HighlightFollowsThePlace) {
  Tree t({"A/inner/"});
  Prefs::setFavourites({t.at("A")});
  auto b = pane(t.at("A/inner"));
  const auto chosen = [&]() -> QString {
    for (const ListRow& r : b->side()->list()->rows())
      if (r.style == ListRow::Style::grey) return r.id;
    return {};
  };
  EXPECT_TRUE(waitFor([&] { return chosen() == "fav:" + t.at("A"); }));
  b->go(Place::recents(), true, {});
  EXPECT_TRUE(waitFor([&] { return chosen() == "recents"; }));
}

TEST(Side, RowMenusOfferWhatTheRowStandsFor) {
  Tree t({"A/", "CARD/"});
  Prefs::setFavourites({t.at("A")});
  Mounts mounts;
  auto b = pane(t.at("A"));
  ListView* list = b->side()->list();
  auto titles = [&](const std::optional<ListRow>& row) {
    QStringList out;
    std::unique_ptr<QMenu> menu(list->menuFor(row));
    if (!menu) return QStringList{"none"};
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) out << (a->menu() ? "colours" : a->text());
    return out;
  };
  auto row = [&](const QString& id) { return list->rows()[size_t(*list->indexOf(id))]; };
  EXPECT_EQ(titles(std::nullopt), QStringList{"none"});
  EXPECT_EQ(titles(row("recents")), QStringList{"none"});
  EXPECT_EQ(titles(row("tag:Red")), QStringList{"none"});
  const QStringList common{"Copy path", "Open in a new window", "Show in Files"};
  EXPECT_EQ(titles(row("bin")), common);
  const QStringList fav = titles(row("fav:" + t.at("A")));
  EXPECT_EQ(fav.first(3), common);
  EXPECT_EQ(fav.last(), "Remove from the sidebar");

  // A path that only looks like a volume's is no volume: no eject.
  EXPECT_FALSE(titles(row("loc:" + Disk::home())).contains("Eject"));
  EXPECT_TRUE(Volumes::isVolume(Volumes::roots().first() + "/CARD"));
  EXPECT_FALSE(Volumes::isVolume(Volumes::roots().first()));
  EXPECT_FALSE(Volumes::isVolume("/mediax/CARD"));

  // Removing the favourite stores the list without it, and the rows follow.
  std::unique_ptr<QMenu> menu(list->menuFor(row("fav:" + t.at("A"))));
  menu->actions().last()->trigger();
  EXPECT_TRUE(Prefs::favourites().isEmpty());
  EXPECT_TRUE(waitFor([&] { return !list->indexOf("fav:" + t.at("A")).has_value(); }));
}

TEST(Side, AGoneFavouriteIsNotVisited) {
  Tree t({"A/", "Gone/"});
  Prefs::setFavourites({t.at("Gone")});
  auto b = pane(t.at("A"));
  QDir(t.at("Gone")).removeRecursively();
  ListView* list = b->side()->list();
  ASSERT_TRUE(list->indexOf("fav:" + t.at("Gone")));
  list->click(list->rows()[size_t(*list->indexOf("fav:" + t.at("Gone")))], std::nullopt);
  EXPECT_EQ(b->state().place.url(), t.url("A"));
  list->click(list->rows()[size_t(*list->indexOf("recents"))], std::nullopt);
  EXPECT_TRUE(b->state().place.isRecents());
}
