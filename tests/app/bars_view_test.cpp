// The bar views applying their layout rules, and how they report clicks.
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "kit/BarView.h"
#include "kit/CrumbView.h"
#include "kit/SegView.h"
#include "kit/ToolsView.h"
#include "kit/TypeTabs.h"

namespace {

// Replaces real fonts with fixed sums: a letter is 10 wide in whatever face, so "Work" measures
// 40, and cutting to a width of 35 keeps int(3.5) = 3 letters. Layouts then do not depend on the
// machine's fonts.
BarLayout::Measure tenPerLetter() {
  return {[](const QString& t, BarLayout::Face) { return t.size() * 10.0; },
          [](const QString& t, double width, BarLayout::Face) { return t.left(int(width / 10)); }};
}

// Sends a real press and tells whether the widget kept it. A mouse event starts out accepted, so
// false means that the widget ignored it.
bool pressAccepted(QWidget* w, QPointF at) {
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
  return e.isAccepted();
}

QStringList titles(QMenu* m) {
  QStringList out;
  for (QAction* a : m->actions()) out << a->text();
  return out;
}

}  // namespace

TEST(BarView, LeadAndSwapHandleLayOutOnlyOnChange) {
  BarView bar;
  bar.resize(1000, 56);
  bar.show();
  // Showing the bar may lay it out too, so the count is taken afterwards and compared only by
  // difference.
  const int before = bar.layouts();
  bar.setLead(0);
  EXPECT_EQ(bar.layouts(), before);
  const QRect search = bar.search->geometry();
  bar.setLead(72);
  EXPECT_EQ(bar.layouts(), before + 1);
  // The lead pushes the left side along: 72 + 12 puts back at 84, forward follows at 84 + 32 + 4 =
  // 120, and the crumbs at 120 + 32 + 14 = 166. The search field hangs from the right side and
  // stays.
  EXPECT_EQ(bar.back->geometry(), QRect(84, 12, 32, 32));
  EXPECT_EQ(bar.forward->geometry().x(), 120);
  EXPECT_EQ(bar.crumbs->geometry().x(), 166);
  EXPECT_EQ(bar.search->geometry(), search);

  // The result says whether anything changed; asking for the present state must not cost a layout.
  EXPECT_FALSE(bar.showSwap(false));
  EXPECT_TRUE(bar.showSwap(true));
  EXPECT_EQ(bar.layouts(), before + 2);
  // 38 is the button's own width of 32 and a gap of 6.
  EXPECT_EQ(bar.swap->geometry(), QRect(bar.update->x() - 38, 12, 32, 32));
  // QRect::right() is one less than the true edge, hence the + 1.
  EXPECT_EQ(bar.search->geometry().right() + 1, bar.swap->x() - 10);
  EXPECT_FALSE(bar.showSwap(true));
  EXPECT_EQ(bar.layouts(), before + 2);
}

TEST(BarView, UpdateButtonShowsAWaitingCopyAndReportsPresses) {
  int pressed = 0;
  BarView bar;
  QObject::connect(&bar, &BarView::updatePressed, [&] { ++pressed; });
  bar.resize(1000, 56);
  bar.show();
  EXPECT_EQ(bar.update->width(), 32);
  EXPECT_EQ(bar.update->toolTip(), "Check for a new version");
  const int searchX = bar.search->x();
  bar.showUpdate(true);
  EXPECT_TRUE(bar.update->on());
  EXPECT_EQ(bar.update->text(), QString("Update"));
  EXPECT_EQ(bar.update->symbol(), "arrow.down.circle");
  EXPECT_EQ(bar.update->toolTip(), "A new version is ready. Click to update.");
  const int grown = int(bar.update->wanted() + 6);
  EXPECT_EQ(bar.update->width(), grown);
  // The button grows to the left, so the search field gives way by the extra width: a button 90
  // wide would move it by 58.
  EXPECT_EQ(bar.search->x(), searchX - (grown - 32));
  bar.update->press();
  EXPECT_EQ(pressed, 1);
  bar.showUpdate(false);
  EXPECT_FALSE(bar.update->on());
  EXPECT_EQ(bar.update->width(), 32);
}

TEST(CrumbView, ClicksGoToFoldersAndPassThroughElsewhere) {
  CrumbView view;
  view.setMeasure(tenPerLetter());
  view.resize(600, 32);
  view.show();
  std::vector<QUrl> went;
  view.go = [&](const QUrl& u) { went.push_back(u); };
  const QUrl work = QUrl::fromLocalFile("/w"), clients = QUrl::fromLocalFile("/w/c");
  // A part without a URL is a tag: it is shown and read out, but leads nowhere.
  view.setParts({{"Work", work}, {"Clients", clients}, {"Red", std::nullopt}});
  EXPECT_EQ(view.accessibleName(), "Path: Work, Clients, Red");
  ASSERT_EQ(view.shown().size(), 3u);
  view.click(view.shown()[1].rect.center());
  view.click(view.shown()[2].rect.center());  // a tag: nothing
  EXPECT_EQ(went, std::vector<QUrl>{clients});
  // Between two crumbs the press is not taken, so it reaches the bar behind.
  EXPECT_FALSE(pressAccepted(&view, QPointF(view.shown()[0].rect.right() + 5, 16)));
  // The press does more than get accepted: it opens Work, which is the second entry counted below.
  EXPECT_TRUE(pressAccepted(&view, view.shown()[0].rect.center()));
  EXPECT_EQ(went.size(), 2u);

  // Folded parts are listed outermost first with their full titles, and open on choice.
  view.resize(200, 32);
  // The five titles alone need 260 at 10 a letter, more than the 200 there is, so some must fold.
  view.setParts(
      {{"Alpha", work}, {"Beta", clients}, {"Gamma", std::nullopt}, {"Delta", work}, {"Epsilon", std::nullopt}});
  ASSERT_TRUE(view.folded().second > view.folded().first);
  // The caller owns the menu.
  std::unique_ptr<QMenu> menu(view.foldedMenu());
  EXPECT_EQ(titles(menu.get()), QStringList({"Alpha", "Beta", "Gamma"}));
  menu->actions()[1]->trigger();
  EXPECT_EQ(went.back(), clients);
  // Folding changes only what is drawn; the spoken path stays whole.
  EXPECT_EQ(view.accessibleName(), "Path: Alpha, Beta, Gamma, Delta, Epsilon");

  // 40 points or less: nothing drawn, every press passes through.
  view.resize(40, 32);
  EXPECT_TRUE(view.shown().empty());
  EXPECT_FALSE(pressAccepted(&view, QPointF(10, 16)));
}

TEST(SegViewAndTypeTabs, ReportClicksAndListTheRest) {
  SegView seg;
  seg.setMeasure(tenPerLetter());
  std::vector<int> picked;
  seg.pick = [&](int i) { picked.push_back(i); };
  seg.setParts({{"All", 12}, {"Pictures", 10}, {"Videos", 2}});
  EXPECT_EQ(seg.accessibleName(), "All 12, Pictures 10, Videos 2");
  EXPECT_EQ(seg.size(), QSize(int(seg.xs().back().right() + 2), 32));
  seg.click(seg.xs()[2].center());
  // This point lies in the margin outside the segments, so pick must not be called.
  seg.click(QPointF(1, 1));
  EXPECT_EQ(picked, std::vector<int>{2});

  TypeTabs tabs;
  tabs.setMeasure(tenPerLetter());
  std::vector<QString> chosen;
  tabs.pick = [&](const QString& t) { chosen.push_back(t); };
  tabs.setParts({{"JPG", 40}, {"PNG", 3}, {"PSD", 12}});
  tabs.fit(84);
  EXPECT_TRUE(tabs.isHidden());
  EXPECT_EQ(tabs.size(), QSize(0, 0));
  tabs.fit(200);
  EXPECT_FALSE(tabs.isHidden());
  ASSERT_FALSE(tabs.rest().empty());
  EXPECT_EQ(tabs.accessibleName(), "File types: JPG 40, PNG 3, PSD 12");
  std::unique_ptr<QMenu> more(tabs.moreMenu());
  QStringList expect;
  for (const auto& t : tabs.rest()) expect << t.title + "  " + QString::number(t.count);
  EXPECT_EQ(titles(more.get()), expect);
  EXPECT_TRUE(titles(more.get()).contains("PSD  12"));
  // The last entry reads "PSD  12", but pick must receive the bare title.
  more->actions().back()->trigger();
  tabs.click(tabs.xs()[0].center());
  EXPECT_EQ(chosen, (std::vector<QString>{"PSD", "JPG"}));
  // The selection stays in the row; setting it refits with the stored room.
  tabs.setOn(QString("PSD"));
  // PSD was in the menu until now; choosing it brings it into the row as the last tab, within the
  // 200 given to fit() earlier.
  EXPECT_EQ(tabs.shown().back().title, "PSD");
  EXPECT_EQ(tabs.room(), 200);
}

TEST(SegViewAndTypeTabs, OwnersMayWriteBackInsideTheirHandlers) {
  // The owner answers a click by writing the new state back, which lays the strip out anew;
  // what the handler was handed must outlive that.
  TypeTabs tabs;
  tabs.setMeasure(tenPerLetter());
  tabs.setParts({{"JPG", 40}, {"PNG", 3}});
  tabs.fit(400);
  QString chosen;
  // The title arrives by reference and is read only after the parts are replaced, so click() must
  // pass something that does not live in the old list.
  tabs.pick = [&](const QString& t) {
    tabs.setOn(t);
    tabs.setParts({});
    chosen = t;
  };
  tabs.click(tabs.xs()[0].center());
  EXPECT_EQ(chosen, "JPG");

  CrumbView view;
  view.setMeasure(tenPerLetter());
  view.resize(600, 32);
  const QUrl work = QUrl::fromLocalFile("/w"), clients = QUrl::fromLocalFile("/w/c");
  view.setParts({{"Work", work}, {"Clients", clients}});
  QUrl went;
  view.go = [&](const QUrl& u) {
    // Counted before the parts are replaced, 2 here. The vector below then asks for a block as
    // large as the one just freed, so a URL still tied to the old list would probably read as /n
    // instead of /w.
    const size_t had = view.parts().size();
    view.setParts({{"Other", QUrl::fromLocalFile("/o")}});
    // Whatever is made next may take the room the old parts had.
    const std::vector<CrumbView::Part> next(had, {"Next", QUrl::fromLocalFile("/n")});
    went = u;
  };
  view.click(view.shown()[0].rect.center());
  EXPECT_EQ(went, work);

  // The same from the menu of folded parts.
  view.resize(200, 32);
  view.setParts(
      {{"Alpha", work}, {"Beta", clients}, {"Gamma", std::nullopt}, {"Delta", work}, {"Epsilon", std::nullopt}});
  std::unique_ptr<QMenu> menu(view.foldedMenu());
  // The handler replaces the parts while the menu is still open on them, so the action needs a URL
  // of its own.
  menu->actions()[1]->trigger();
  EXPECT_EQ(went, clients);
}

TEST(ToolsView, AppliesThePlanForItsWidth) {
  ToolsView tools;
  tools.show();
  tools.seg->setParts({{"All", 12}, {"Pictures", 10}, {"Videos", 2}});
  tools.types->setParts({{"JPG", 40}, {"PNG", 3}});
  // The expected values come from the plan itself: this checks that the widgets follow it, not
  // that the plan is right. The widths run from roomy to cramped.
  for (int width : {1600, 900, 500, 300}) {
    SCOPED_TRACE(width);
    // The height depends on the width, 96 for two rows and 56 for one, so the owner has to ask for
    // it before resizing.
    tools.resize(width, int(tools.heightFor(width)));
    const auto plan = tools.plan(width);
    EXPECT_EQ(tools.height(), plan.twoRows ? 96 : 56);
    EXPECT_EQ(tools.slider->isHidden(), !plan.slider);
    EXPECT_EQ(tools.sort->isShort(), !plan.words);
    EXPECT_EQ(tools.sort->y(), plan.sortBelow ? 55 : 13);
    EXPECT_EQ(tools.types->y(), plan.twoRows ? 54 : 12);
    if (plan.slider) {
      EXPECT_EQ(tools.slider->geometry().right() + 1, width - 52);
    }
  }
  tools.showRail->show();
  // The new width brings on a fresh layout with the rail button shown. It spans 14 to 46, and the
  // segments start 10 further on, at 56.
  tools.resize(1601, 56);
  EXPECT_EQ(tools.seg->x(), 56);
  EXPECT_EQ(tools.showRail->geometry(), QRect(14, 12, 32, 32));
}

TEST(ToolsView, TabsMoveWithTheSegmentsWhenTheirCountsChangeAtTheSameWidth) {
  ToolsView tools;
  tools.show();
  tools.resize(1400, 56);
  // Parts arrive after the strip has its width, as they do when a folder finishes loading.
  tools.seg->setParts({{"All", 12}, {"Pictures", 10}, {"Videos", 2}});
  tools.types->setParts({{"JPEG", 7}, {"PNG", 2}});
  EXPECT_GE(tools.types->x(), tools.seg->geometry().right()) << "the tabs cover the segments";
  // Longer counts widen the segments while the strip stays at 1400, so no resize of the strip
  // comes to its aid: the change in the segments must itself move the tabs.
  tools.seg->setParts({{"All", 12345}, {"Pictures", 12000}, {"Videos", 345}});
  EXPECT_GE(tools.types->x(), tools.seg->geometry().right());
}
