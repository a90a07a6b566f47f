// The pane's construction, its stored settings, teardown, its layout and what it answers.
#include <QMetaMethod>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "PaneAreas.h"
#include "PaneFixture.h"
#include "browser/Commands.h"
#include "browser/RailRows.h"
#include "kit/ToolsView.h"

namespace {

// The folder column's automatic width for what its rows need.
int fitted(Browser* b) {
  const double needed =
      std::max(b->column().folders()->list()->neededWidth(30), b->column().head()->list()->neededWidth(30));
  return int(RailRows::width(needed, areas(b).split->width()));
}

// The column's width, checked to be the fitted one. The pane leaves a column within a point of
// its fit as it is, and the fit follows the test folder's random name, so either may show.
int fittedRail(Browser* b) {
  const int w = b->column().view()->width();
  EXPECT_NEAR(w, fitted(b), 1);
  return w;
}

}  // namespace

TEST_F(PaneTest, TheInfoPanelFollowsTheArgumentElseTheSetting) {
  Browser* plain = pane(folder(""));
  EXPECT_FALSE(plain->infoShown());
  EXPECT_FALSE(plain->bar()->info->on());
  Browser* told = pane(folder(""), true);
  EXPECT_TRUE(told->infoShown());
  EXPECT_TRUE(told->bar()->info->on());
  EXPECT_FALSE(Prefs::store().contains("info"));  // shown without being saved
  Prefs::store().setValue("info", true);
  EXPECT_TRUE(pane(folder(""))->infoShown());
  EXPECT_FALSE(pane(folder(""), false)->infoShown());
}

TEST_F(PaneTest, StoredWidthsAndHeightAreReadWithinTheirLimits) {
  struct Case {
    QVariant side, rail, height;
    double sideWidth, railWidth, target;
  };
  const std::vector<Case> cases = {
      {QVariant(), QVariant(), QVariant(), 222, 252, 262},
      {QVariant("300"), QVariant(true), QVariant("tall"), 222, 252, 262},  // wrong types
      {QVariant(300.0), QVariant(400), QVariant(500.0), 300, 400, 500},
      {QVariant(20.0), QVariant(2000.0), QVariant(12.0), 170, 460, 90},  // out of bounds
      {QVariant(1e9), QVariant(-5), QVariant(5000), 340, 180, 900},
  };
  for (const Case& c : cases) {
    for (auto [key, v] : {std::pair{"sideWidth", c.side}, {"railWidth", c.rail}, {"height", c.height}}) {
      if (v.isValid())
        Prefs::store().setValue(key, v);
      else
        Prefs::store().remove(key);
    }
    Browser* b = pane(folder(""));
    EXPECT_EQ(areas(b).side->width(), c.sideWidth) << c.side.toString().toStdString();
    // The column's rows fit it at once, whatever width was stored.
    (void)c.railWidth;
    EXPECT_NEAR(b->column().view()->width(), fitted(b), 1) << c.rail.toString().toStdString();
    EXPECT_DOUBLE_EQ(b->gallery()->target(), c.target);
    const double slider = b->gallery()->tools->value();
    EXPECT_FALSE(std::isnan(slider));
    EXPECT_NEAR(slider, std::sqrt((c.target - 90) / 810), 0.001);
  }
}

TEST_F(PaneTest, AClosedPaneLeavesTheLivePanesInTheirOrder) {
  Browser* a = pane(folder(""));
  Browser* b = pane(folder(""));
  Browser* c = pane(folder(""));
  auto index = [](Browser* p) { return std::find(Browser::all().begin(), Browser::all().end(), p); };
  ASSERT_NE(index(b), Browser::all().end());
  b->closed();
  EXPECT_EQ(index(b), Browser::all().end());
  EXPECT_LT(index(a), index(c));
  EXPECT_EQ(index(c) - index(a), 1);
  EXPECT_FALSE(b->state().watcher);
}

TEST_F(PaneTest, LeastSizeFollowsTheShownAreas) {
  struct Case {
    bool side, rail, info;
    QSizeF least;
  };
  for (const Case& c : std::vector<Case>{{true, true, true, {1050, 480}},
                                         {true, true, false, {760, 480}},
                                         {true, false, false, {560, 480}},
                                         {false, false, true, {680, 480}},
                                         {false, true, true, {880, 480}}}) {
    Browser* b = pane(folder(""), c.info);
    b->showSide(c.side, false);
    b->showRail(c.rail, false);
    EXPECT_EQ(b->least(), c.least) << c.side << c.rail << c.info;
    EXPECT_EQ(b->sideHidden(), !c.side);
  }
}

TEST_F(PaneTest, ShowingAndHidingAreasAsksTheGroupAndSavesOnlyWhenTold) {
  Browser* b = pane(folder(""));
  CountingHost host;
  b->attach(&host);
  b->showSide(false, false);
  EXPECT_EQ(host.fits, 1);
  EXPECT_EQ(host.places, 1);  // the bars' insets depend on the sidebar
  EXPECT_FALSE(Prefs::store().contains("sideHidden"));
  EXPECT_FALSE(b->gallery()->tools->showSide->isHidden());
  Commands::run(*b, Commands::Id::toggleSide);
  EXPECT_FALSE(b->sideHidden());
  EXPECT_EQ(Prefs::store().value("sideHidden"), QVariant(false));
  EXPECT_TRUE(b->gallery()->tools->showSide->isHidden());

  Commands::run(*b, Commands::Id::toggleRail);
  EXPECT_TRUE(b->column().view()->isHidden());
  EXPECT_EQ(Prefs::store().value("railHidden"), QVariant(true));
  EXPECT_EQ(host.places, 2);  // the folder column does not move the panes
  Commands::run(*b, Commands::Id::toggleRail);
  EXPECT_FALSE(b->column().view()->isHidden());

  Commands::run(*b, Commands::Id::toggleInfo);
  EXPECT_TRUE(b->infoShown());
  EXPECT_EQ(Prefs::store().value("info"), QVariant(true));
  Commands::run(*b, Commands::Id::toggleInfo);
  EXPECT_FALSE(b->infoShown());
  EXPECT_EQ(Prefs::store().value("info"), QVariant(false));
  b->hideInfo();  // already hidden: nothing
  EXPECT_FALSE(b->infoShown());
  b->attach(nullptr);
}

TEST_F(PaneTest, TheSplitsKeepTheSideAreasWhenThePaneChangesWidth) {
  Browser* b = pane(folder(""), true);
  b->view()->resize(1400, 900);
  const Areas a = areas(b);
  EXPECT_EQ(a.side->width(), 222);
  const int rw = fittedRail(b);
  EXPECT_EQ(areas(b).info->width(), 292);
  // The gallery takes the rest: 1400 - 222 - 1 = 1177 for the main area, less two dividers.
  EXPECT_EQ(a.main->width(), 1177);
  EXPECT_EQ(b->gallery()->width(), 1177 - rw - 292 - 2);
  EXPECT_EQ(b->bar()->geometry(), QRect(0, 0, 1177, 56));
  EXPECT_EQ(a.split->geometry(), QRect(0, 56, 1177, 900 - 56));
  EXPECT_EQ(a.sideHide->geometry(), QRect(222 - 42, 13, 30, 30));
  EXPECT_EQ(b->side()->geometry(), QRect(0, 54, 222, 900 - 54));
}

TEST_F(PaneTest, DividerDragsStayInTheirLimitsAndStoreTheWidths) {
  Browser* b = pane(folder(""), true);
  b->view()->resize(1400, 900);
  const Areas a = areas(b);
  a.root->dragTo(0, 50);
  EXPECT_EQ(a.side->width(), 170);
  EXPECT_EQ(Prefs::store().value("sideWidth").toDouble(), 170);
  a.root->dragTo(0, 900);
  EXPECT_EQ(a.side->width(), 340);
  const double w = a.split->width();
  EXPECT_EQ(w, 1400 - 341);
  a.split->dragTo(0, 10);
  EXPECT_EQ(b->column().view()->width(), 180);
  EXPECT_EQ(Prefs::store().value("railWidth").toDouble(), 180);
  a.split->dragTo(0, 800);
  EXPECT_EQ(b->column().view()->width(), 460);
  // The info panel's divider: between width - 420 and width - 240; moving it stores the folder
  // column's width again.
  Prefs::store().remove("railWidth");
  a.split->dragTo(1, 0);
  EXPECT_EQ(a.split->position(1), w - 420);
  EXPECT_EQ(Prefs::store().value("railWidth").toDouble(), 460);
  a.split->dragTo(1, w);
  EXPECT_EQ(a.split->position(1), w - 240);
}

TEST_F(PaneTest, AutomaticFolderColumnWidthNeverOverwritesTheStoredWidth) {
  Browser* b = pane(folder(""));
  b->view()->resize(1400, 900);
  Prefs::store().setValue("railWidth", 300.0);
  b->showRail(true, false);
  // The column takes what its rows need, leaving the stored 300.
  fittedRail(b);
  EXPECT_EQ(Prefs::store().value("railWidth").toDouble(), 300);
  // A narrow pane: a split of 500 leaves the column 80 points.
  b->view()->resize(222 + 1 + 500, 900);
  b->column().fit();
  EXPECT_EQ(b->column().view()->width(), 80);
}

TEST_F(PaneTest, FramesReportEveryAreaAndMarkTheHiddenOnes) {
  Browser* b = pane(folder(""), true);
  b->view()->resize(1400, 900);
  const int rw = fittedRail(b);
  EXPECT_EQ(
      b->debugFrames().toStdString(),
      QString("root[Panel 0,222  | QWidget 223,1177 ] split[RailView 0,%1  | Gallery %2,%3  | InfoPanel 885,292 ]")
          .arg(rw)
          .arg(rw + 1)
          .arg(884 - rw - 1)
          .toStdString());
  b->showSide(false, false);
  Commands::run(*b, Commands::Id::toggleInfo);
  EXPECT_EQ(b->debugFrames().toStdString(), QString("root[Panel 0,222 hidden | QWidget 0,1400 ] split[RailView 0,%1  | "
                                                    "Gallery %2,%3  | InfoPanel 1108,292 hidden]")
                                                .arg(rw)
                                                .arg(rw + 1)
                                                .arg(1400 - rw - 1)
                                                .toStdString());
}

TEST_F(PaneTest, ShowingTheInfoPanelGrowsATooSmallWindowWithinTheScreen) {
  Browser* b = pane(folder(""));
  QWidget window;
  b->view()->setParent(&window);
  CountingHost host;
  b->attach(&host);
  window.show();
  const QRect room = window.screen()->availableGeometry();
  struct Case {
    QRect frame;
    QSizeF least;
    QRect grown;
  };
  const std::vector<Case> cases = {
      // Grows to the right and upward, keeping the left and bottom edges.
      {{100, 300, 800, 500}, {1050, 600}, {100, 200, 1050, 600}},
      // Big enough already: left alone.
      {{100, 300, 1200, 700}, {1050, 600}, {100, 300, 1200, 700}},
      // Near the right edge it moves left, never past the left edge, never wider than the room.
      {{room.right() - 500, 300, 400, 500}, {1050, 480}, {room.right() + 1 - 1050, 300, 1050, 500}},
      {{room.left() + 10, 300, 400, 500}, {double(room.width()) + 500, 480}, {room.left(), 300, room.width(), 500}},
  };
  for (const Case& c : cases) {
    if (b->infoShown()) Commands::run(*b, Commands::Id::toggleInfo);
    window.setGeometry(c.frame);
    host.least = c.least;
    const int fits = host.fits;
    Commands::run(*b, Commands::Id::toggleInfo);
    ASSERT_TRUE(b->infoShown());
    EXPECT_EQ(window.geometry(), c.grown) << c.frame.x() << "," << c.frame.width();
    EXPECT_GT(host.fits, fits);
  }
  b->attach(nullptr);
  b->view()->setParent(nullptr);
}
