// Going to places, the back and forward history, going up, and the top bar that follows them.
#include <QLabel>

#include "PaneFixture.h"
#include "browser/Commands.h"
#include "kit/CrumbView.h"

namespace {

QStringList titles(const Browser* b) {
  QStringList out;
  for (const auto& p : b->bar()->crumbs->parts()) out << p.title;
  return out;
}

QString shown(const Place& p) {
  return p.isFolder() ? p.url().toLocalFile() : p.isTag() ? "tag:" + p.tagName() : "recents";
}

QStringList shown(const std::vector<Place>& list) {
  QStringList out;
  for (const Place& p : list) out << shown(p);
  return out;
}

}  // namespace

TEST_F(PaneTest, GoRecordsOnlyRealMovesAndEndsASearch) {
  dirs({"a", "b"});
  Browser* b = pane(folder("a"));
  EXPECT_TRUE(b->state().visits.past().empty());  // the first place is not recorded
  EXPECT_FALSE(b->bar()->back->enabled());
  CountingHost host;
  b->attach(&host);

  b->go(folder("b"));
  arrive(b);
  EXPECT_EQ(shown(b->state().visits.past()), QStringList({path("a")}));
  EXPECT_TRUE(b->bar()->back->enabled());
  EXPECT_EQ(host.saves, 1);
  EXPECT_TRUE(b->column().expanded().contains(path("b")));
  EXPECT_FALSE(Prefs::store().contains("last"));  // never in test mode

  // The folder already shown: no record, but a reload.
  const int turn = b->state().turn;
  b->go(folder("b"));
  EXPECT_EQ(b->state().visits.past().size(), 1u);
  EXPECT_GT(b->state().turn, turn);
  arrive(b);

  // The same folder while searching records it once and ends the search.
  b->look("x");
  EXPECT_EQ(titles(b).last(), "Search: x");
  b->go(folder("b"));
  EXPECT_EQ(shown(b->state().visits.past()), QStringList({path("a"), path("b")}));
  EXPECT_TRUE(b->state().search.isEmpty());
  EXPECT_TRUE(b->bar()->search->text().isEmpty());
  arrive(b);

  // Tags and Recents leave the expanded folders alone.
  const auto open = b->column().expanded();
  b->go(Place::recents());
  b->go(Place::tag("Red"));
  EXPECT_EQ(b->column().expanded(), open);
  EXPECT_EQ(titles(b), QStringList({"Tag: Red"}));
  b->attach(nullptr);
}

TEST_F(PaneTest, TheBackHistoryKeepsTheLast200Places) {
  Browser* b = pane(folder(""));
  for (int i = 0; i < 201; ++i) b->go(Place::tag(QString::number(i)));
  ASSERT_EQ(b->state().visits.past().size(), 200u);
  // The very first place (the folder) is gone; the oldest left is tag 0.
  EXPECT_EQ(shown(b->state().visits.past().front()), "tag:0");
  EXPECT_EQ(shown(b->state().visits.past().back()), "tag:199");
  Commands::run(*b, Commands::Id::goBack);
  EXPECT_EQ(shown(b->state().place), "tag:199");
  EXPECT_EQ(shown(b->state().visits.ahead()), QStringList({"tag:200"}));
  // A recorded move empties the forward history.
  b->go(Place::recents());
  EXPECT_TRUE(b->state().visits.ahead().empty());
  EXPECT_FALSE(b->bar()->forward->enabled());
  arrive(b);
}

TEST_F(PaneTest, BackAndForwardReturnAndBackFirstEndsASearch) {
  dirs({"a", "b"});
  Browser* b = pane(folder("a"));
  b->go(folder("b"));
  arrive(b);
  b->look("pic");
  Commands::run(*b, Commands::Id::goBack);  // only the search ends
  EXPECT_TRUE(b->state().search.isEmpty());
  EXPECT_EQ(shown(b->state().place), path("b"));
  arrive(b);
  Commands::run(*b, Commands::Id::goBack);
  EXPECT_EQ(shown(b->state().place), path("a"));
  EXPECT_TRUE(b->bar()->forward->enabled());
  EXPECT_FALSE(b->bar()->back->enabled());
  arrive(b);
  Commands::run(*b, Commands::Id::goForward);
  EXPECT_EQ(shown(b->state().place), path("b"));
  EXPECT_EQ(shown(b->state().visits.past()), QStringList({path("a")}));
  EXPECT_TRUE(b->state().visits.ahead().empty());
  arrive(b);
  Commands::run(*b, Commands::Id::goForward);  // nothing ahead
  EXPECT_EQ(shown(b->state().place), path("b"));
}

TEST_F(PaneTest, BackAndForwardChooseWhatEachFolderHadChosenWhenItWasLeft) {
  dirs({"a", "b"});
  touch({"a/1.jpg", "a/2.jpg", "b/3.jpg", "b/4.jpg"});
  Browser* b = pane(folder("a"));
  auto choose = [&](const char* name) { ASSERT_TRUE(b->gallery()->select(QSet<QString>{path(name)})) << name; };
  auto chosen = [&] {
    const auto items = b->selection();
    return items.size() == 1 ? items.front().path() : QString("%1 chosen").arg(items.size());
  };
  choose("a/2.jpg");
  b->go(folder("b"));  // recorded
  arrive(b);
  choose("b/4.jpg");
  Commands::run(*b, Commands::Id::goBack);  // leaves b without a record of its own
  arrive(b);
  EXPECT_EQ(chosen(), path("a/2.jpg"));
  choose("a/1.jpg");
  Commands::run(*b, Commands::Id::goForward);  // leaves a without a record of its own
  arrive(b);
  EXPECT_EQ(chosen(), path("b/4.jpg"));
  Commands::run(*b, Commands::Id::goBack);
  arrive(b);
  EXPECT_EQ(chosen(), path("a/1.jpg"));
}

TEST_F(PaneTest, UpGoesToTheParentAndChoosesTheFolderLeft) {
  dirs({"a/b"});
  Browser* b = pane(folder("a/b"));
  Commands::run(*b, Commands::Id::goUp);
  EXPECT_EQ(shown(b->state().place), path("a"));
  EXPECT_EQ(b->state().selection.afterLoad(), QSet<QString>({path("a/b")}));
  EXPECT_EQ(shown(b->state().visits.past()), QStringList({path("a/b")}));
  arrive(b);
  for (const Place& p : {Place::folder(QUrl::fromLocalFile("/")), Place::recents(), Place::tag("Red")}) {
    b->go(p, false);
    const auto before = b->state().visits.past().size();
    Commands::run(*b, Commands::Id::goUp);
    EXPECT_EQ(shown(b->state().place), shown(p));
    EXPECT_EQ(b->state().visits.past().size(), before);
  }
  arrive(b);
}

TEST_F(PaneTest, AFolderReachedThroughALinkIsShownAndRecordedUnderItsRealPath) {
  dirs({"real/inner"});
  ASSERT_TRUE(QFile::link(path("real"), path("link")));
  Browser* b = pane(folder("link/inner"));
  EXPECT_EQ(shown(b->state().place), path("real/inner"));
  b->go(Place::folder(QUrl::fromLocalFile(path("link") + "/")));
  EXPECT_EQ(shown(b->state().place), path("real"));
  EXPECT_EQ(shown(b->state().visits.past()), QStringList({path("real/inner")}));
  arrive(b);
  // A path that cannot be resolved is kept as it was given.
  b->go(folder("gone"));
  EXPECT_EQ(shown(b->state().place), path("gone"));
  arrive(b);
}

TEST_F(PaneTest, TheTopBarBeginsAtTheHomeFolderAndNamesTheWindowOfTheActivePaneOnly) {
  dirs({"a/b"});
  Browser* b = pane(folder("a/b"));
  const QStringList parts = titles(b);
  ASSERT_GE(parts.size(), 2);
  EXPECT_EQ(parts.mid(parts.size() - 2), QStringList({"a", "b"}));
  EXPECT_EQ(b->bar()->crumbs->parts().back().url, QUrl::fromLocalFile(path("a/b")));
  // In a window whose active pane is another one, the title stays.
  QWidget window;
  b->view()->setParent(&window);
  b->view()->show();
  CountingHost host;
  b->attach(&host);
  window.setWindowTitle("other");
  b->go(folder("a"));
  EXPECT_EQ(window.windowTitle(), "other");
  host.activePane = b;
  b->go(folder("a/b"));
  EXPECT_EQ(window.windowTitle(), "b");
  arrive(b);
  b->attach(nullptr);
  b->view()->setParent(nullptr);
}
