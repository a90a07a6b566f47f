// The kept layout: what the first window writes under "panes" and what a later start reads
// back, including stored data that cannot be used.
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

#include "app/Board.h"
#include "fixture.h"

// Text that is neither the exact word recents nor starts with tag: is taken as a path, and a path
// must be absolute and exist or the fallback is used. After tag: the rest is kept whole, so
// tag:a:b names the tag a:b.
TEST_F(WindowTest, PlaceStringsReadBack) {
  const Place fallback = folder("Desktop");
  const QString work = home.filePath("Work");
  struct Case {
    const char* name;
    QString text;
    Place expect;
  } cases[] = {
      {"recents", "recents", Place::recents()},
      {"capital R is a path", "Recents", fallback},
      {"tag", "tag:Red", Place::tag("Red")},
      {"empty tag", "tag:", Place::tag("")},
      {"tag with a colon", "tag:a:b", Place::tag("a:b")},
      {"existing folder", work, Place::folder(QUrl::fromLocalFile(work))},
      {"missing folder", work + "/gone", fallback},
      {"relative path", "Work", fallback},
      {"empty", "", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Group::placeFrom(c.text, fallback), c.expect);
  }
  // Writing gives the same strings that placeFrom reads, so a stored place comes back as it was.
  EXPECT_EQ(Group::placeString(Place::recents()), "recents");
  EXPECT_EQ(Group::placeString(Place::tag("Red")), "tag:Red");
  EXPECT_EQ(Group::placeString(Place::folder(QUrl::fromLocalFile(work))), work);
}

TEST_F(WindowTest, SavesLayoutAndPlacesOfEveryPane) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->add(Place::recents(), 1, true);
  g->add(Place::tag("Blue"), 2, false);
  g->close(2);
  const QJsonObject record = QJsonDocument::fromJson(stored()).object();
  // QJsonObject returns its keys sorted, so the order of this list does not depend on the order of
  // writing.
  EXPECT_EQ(record.keys(), (QStringList{"layout", "places"}));
  const QJsonObject places = record.value("places").toObject();
  // Places are stored under the pane number as text. Closing pane 2 removed its entry, and pane 3
  // keeps its own number.
  EXPECT_EQ(places.size(), 2);
  EXPECT_EQ(places.value("1").toString(), home.filePath("Work"));
  EXPECT_EQ(places.value("3").toString(), "tag:Blue");
  EXPECT_EQ(Panes::decode(record.value("layout").toObject()), g->panes());

  // A navigation saves too.
  g->browsers().at(3)->go(folder("Downloads"));
  EXPECT_EQ(Group::Kept::fromJson(stored())->places.at("3"), home.filePath("Downloads"));
}

// Goes through the changes that a keeping window would store, from adding to closing. SetUp has
// removed the record, so its absence at the end shows that none of them wrote it.
TEST_F(WindowTest, OnlyTheKeepingWindowWrites) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->add(folder("Work"), 1, true);
  g->swap(1, 2);
  // The centre of a divider lies on its handle, so the optional result holds a value and can be
  // dereferenced.
  g->even(*g->handle(g->panes().dividers(QRectF(g->board()->rect()))[0].rect.center()));
  g->browsers().at(1)->go(folder("Desktop"));
  g->close(1);
  g->window()->close();
  settle();
  EXPECT_FALSE(Prefs::store().contains("panes"));
}

TEST_F(WindowTest, RestoresTheKeptWindow) {
  const QString gone = home.filePath("Gone");
  QDir().mkpath(gone);
  Panes layout(1);
  layout.add(2, 1, true);
  layout.add(5, 2, false);
  Group::Kept kept{layout, {{"1", home.filePath("Work")}, {"2", gone}, {"5", "tag:"}, {"9", "recents"}}};
  Prefs::store().setValue("panes", kept.json());
  // The folder goes after the record is stored and before it is read, so pane 2 has to use the
  // fallback.
  QDir(gone).removeRecursively();

  Group* g = Group::restored(folder("Desktop"));
  ASSERT_TRUE(g);
  settle();
  EXPECT_TRUE(g->keeps());
  EXPECT_TRUE(g->window()->isVisible());
  EXPECT_EQ(g->panes(), layout);
  EXPECT_EQ(g->browsers().size(), 3u);
  EXPECT_EQ(g->browsers().at(1)->state().place, folder("Work"));
  EXPECT_EQ(g->browsers().at(2)->state().place, folder("Desktop"));  // its folder is gone
  EXPECT_EQ(g->browsers().at(5)->state().place, Place::tag(""));
  // The highest number in the layout is 5, so the next is 6. The place stored under 9 belongs to
  // no pane and does not count.
  EXPECT_EQ(g->next(), 6);
  for (const auto& [id, b] : g->browsers()) EXPECT_FALSE(b->infoShown());
  EXPECT_EQ(g->active(), g->browsers().at(1));
}

namespace {

// A kept record of one split across holding these pane numbers, each on Recents.
QByteArray split(const std::vector<const char*>& ids) {
  // Joins the pieces with commas and gives the panes equal shares: two ids yield the sizes 0.5 and
  // 0.5. The ids are text, so numbers at the limits of qint64 reach the record digit for digit.
  QByteArray kids, sizes, places;
  for (const char* id : ids) {
    const char* comma = kids.isEmpty() ? "" : ",";
    kids += comma + QByteArray(R"({"pane":{"_0":)") + id + "}}";
    sizes += comma + QByteArray::number(1.0 / double(ids.size()));
    places += comma + QByteArray("\"") + id + "\":\"recents\"";
  }
  return R"({"layout":{"root":{"split":{"across":true,"kids":[)" + kids + R"(],"sizes":[)" + sizes +
         R"(]}}},"places":{)" + places + "}}";
}

}  // namespace

TEST_F(WindowTest, UnusableKeptDataGivesNoWindow) {
  Panes two(1);
  two.add(2, 1, true);
  // A sound layout, put into the broken records as well as the good one at the end, so that a
  // refusal is due to the places and not to the layout.
  const QByteArray twoLayout = QJsonDocument(two.encode()).toJson(QJsonDocument::Compact);
  const QByteArray cases[] = {
      "not json",
      "[]",
      R"({"layout":)" + twoLayout + "}",                                    // no places
      R"({"places":{"1":"recents"}})",                                      // no layout
      R"({"layout":)" + twoLayout + R"(,"places":{"1":7}})",                // a place is no text
      R"({"layout":{"root":{"pane":{"_0":1},"split":{}}},"places":{}})",    // rejected node
      R"({"layout":{"root":{"pane":{"_0":1}}},"places":{"1":"recents"}})",  // one pane
      // Pane numbers no window hands out: the next number would overflow, or none is below 1.
      split({"1", "9223372036854775807"}),
      split({"-9223372036854775808", "1"}),
      split({"0", "1"}),
      // Seven panes side by side need 2772 points at their least; the screen has 2560.
      split({"1", "2", "3", "4", "5", "6", "7"}),
  };
  for (const auto& data : cases) {
    SCOPED_TRACE(data.constData());
    Prefs::store().setValue("panes", data);
    EXPECT_EQ(Group::restored(Place::recents()), nullptr);
    EXPECT_TRUE(Group::opened().empty());
    EXPECT_EQ(stored(), data);  // left alone until the next save
  }
  // With nothing stored at all the answer is the same: no window.
  Prefs::store().remove("panes");
  EXPECT_EQ(Group::restored(Place::recents()), nullptr);

  // A missing place falls back; the record is otherwise sound.
  Prefs::store().setValue("panes", R"({"layout":)" + twoLayout + R"(,"places":{"1":"recents"}})");
  Group* g = Group::restored(folder("Work"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->browsers().at(2)->state().place, folder("Work"));
}

TEST_F(WindowTest, FramesAreNotKeptInTestMode) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->window()->setGeometry(100, 100, 1500, 900);
  // Called directly, so the test does not have to wait for the window to notice that resizing has
  // ended.
  g->windowEndedLiveResize();
  g->window()->close();
  settle();
  // SetUp starts Disk with --test. In that mode the window's position and size are not stored,
  // while the layout of the panes still is.
  EXPECT_FALSE(Prefs::store().contains("frame main"));
  EXPECT_TRUE(Prefs::store().contains("panes"));
}
