// The window group: its first frame, adding, closing, swapping, handles, plus buttons and the
// active pane.
#include <QAccessible>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "app/Board.h"
#include "app/Chrome.h"
#include "app/GroupWindow.h"
#include "fixture.h"
#include "kit/BarLayout.h"
#include "kit/BarView.h"
#include "kit/CrumbView.h"
#include "common/Wait.h"

namespace {

using Frames = std::map<qint64, QRectF>;

// Computes afresh the frames that the layout asks for at the board's present size. Comparing them
// with viewFrame, which reads the real widget's geometry, shows whether a change of layout has
// reached the widgets.
Frames framesOf(Group* g) { return g->panes().frames(QRectF(g->board()->rect())); }

// Looking up with at() throws for a number that has no pane, so a wrong number fails the test
// where [] would add an empty entry to a map.
QRectF viewFrame(Group* g, qint64 id) { return QRectF(g->browsers().at(id)->view()->geometry()); }

}  // namespace

// With a single pane the chrome that tells panes apart is absent: no rounded corners, close dots,
// active ring or swap handle. The window's top is (1415 - 1080) / 2 = 167.5, which becomes 168.
TEST_F(WindowTest, OnePaneWindowIsCentredWithNoPaneChrome) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  // 2560 × 1415 screen: min(2480, 1720) × min(1355, 1080), centred.
  EXPECT_EQ(g->window()->geometry(), QRect(420, 168, 1720, 1080));
  EXPECT_EQ(g->browsers().size(), 1u);
  // Pane numbers start at 1, so the next pane added will be 2.
  EXPECT_EQ(g->next(), 2);
  Browser* b = g->browsers().at(1);
  EXPECT_EQ(g->active(), b);
  EXPECT_EQ(viewFrame(g, 1), QRectF(0, 0, 1720, 1080));
  EXPECT_TRUE(g->corners()->frames().empty());
  EXPECT_TRUE(g->closers().empty());
  EXPECT_FALSE(g->ring()->box());
  EXPECT_TRUE(b->bar()->swap->isHidden());
  EXPECT_EQ(b->bar()->lead(), 72);
  EXPECT_EQ(QApplication::focusWidget(), b->gallery()->view);
  EXPECT_EQ(Group::current(), b);
  // The title-strip buttons sit where the window's own buttons go.
  std::vector<int> xs;
  for (auto* w : g->windowButtons()) xs.push_back(w->x());
  EXPECT_EQ(xs, (std::vector<int>{20, 41, 62}));
}

// The layout decides which panes exist: place 2 has no pane in it and so gets no browser. The
// group is a local object, destroyed at the end of the body and thus before TearDown closes the
// windows still open.
TEST_F(WindowTest, BuiltFromPlacesOnlyTheLayoutsPanesAppear) {
  Panes layout(1);
  layout.add(3, 1, true);
  Group g({{1, folder("Work")}, {2, folder("Desktop")}, {3, Place::recents()}}, layout, false);
  EXPECT_EQ(g.browsers().size(), 2u);
  EXPECT_TRUE(g.browsers().at(3)->state().place.isRecents());
  // One above the highest number in the layout, 3, so that a pane added later cannot take a number
  // already in use.
  EXPECT_EQ(g.next(), 4);
  for (const auto& [id, b] : g.browsers()) EXPECT_FALSE(b->infoShown());
  EXPECT_EQ(g.active(), g.browsers().at(1));
}

// The first pane takes its info panel from the stored setting, which SetUp removes, so the value
// has to be in the store before the window opens.
TEST_F(WindowTest, OnePlaceFollowsTheInfoSetting) {
  Prefs::store().setValue(QStringLiteral("info"), true);
  Group* g = Group::open(folder("Work"), false);
  EXPECT_TRUE(g->browsers().at(1)->infoShown());
}

// Pane widths come from the board less the 7-point gap: 2560 - 7 = 2553 splits into 1277 and 1276,
// the odd point going to the left pane. The right pane then starts at 1277 + 7 = 1284.
TEST_F(WindowTest, AddingToTheRightAndBelowGrowsTheWindowWithinTheScreen) {
  Group* g = twoSideBySide();
  // 1720 + 1720 + 7 asked, capped at the screen's 2560, centred.
  EXPECT_EQ(g->window()->geometry(), QRect(0, 168, 2560, 1080));
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 2}));
  EXPECT_EQ(g->next(), 3);
  Browser* second = g->browsers().at(2);
  EXPECT_EQ(g->active(), second);
  EXPECT_FALSE(second->infoShown());
  EXPECT_EQ(viewFrame(g, 1), QRectF(0, 0, 1277, 1080));
  EXPECT_EQ(viewFrame(g, 2), QRectF(1284, 0, 1276, 1080));
  // Two panes: rounded views, swap handles, bar leads 72 (top-left) and 34, a close dot only
  // on the right pane, the ring round the active one.
  EXPECT_EQ(g->corners()->frames(), (std::vector<QRectF>{viewFrame(g, 1), viewFrame(g, 2)}));
  EXPECT_EQ(g->browsers().at(1)->bar()->lead(), 72);
  EXPECT_EQ(second->bar()->lead(), 34);
  EXPECT_FALSE(second->bar()->swap->isHidden());
  ASSERT_EQ(g->closers().size(), 1u);
  EXPECT_EQ(g->closers().at(2)->geometry(), QRect(1284 + 18, 19, 18, 18));
  EXPECT_EQ(g->ring()->box(), viewFrame(g, 2));
  // Placing again with nothing changed lays no bar out again.
  const int layouts = second->bar()->layouts();
  g->place();
  EXPECT_EQ(second->bar()->layouts(), layouts);

  g->add(folder("Downloads"), 2, false);
  settle();
  // 1080 + 1080 + 7 asked, capped at 1415.
  EXPECT_EQ(g->window()->geometry(), QRect(0, 0, 2560, 1415));
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 2, 3}));
  const Frames f = framesOf(g);
  // For a QRectF, bottom() is top plus height, so the gap is exactly 7. An integer QRect would
  // give one less.
  EXPECT_EQ(f.at(3).top(), f.at(2).bottom() + 7);
  // The close dot keeps the same offset from its pane's corner, 18 across and 19 down, wherever
  // the pane lies.
  EXPECT_EQ(g->closers().at(3)->geometry().topLeft(), (f.at(3).topLeft() + QPointF(18, 19)).toPoint());
  EXPECT_EQ(g->active(), g->browsers().at(3));
  EXPECT_GE(g->window()->minimumWidth(), 390 + 7 + 390);
}

// Before a pane is added, the least widths of the present panes, the gaps and 760 for the new one
// are summed and compared with the screen. The third addition still fits: 680 + 2 × 390 + 3 × 7 +
// 760 = 2241.
TEST_F(WindowTest, NoRoomHidesInfoPanelsFirstThenRefusesWithAnAlert) {
  Prefs::store().setValue(QStringLiteral("info"), true);
  Group* g = Group::open(folder("Work"), true);
  settle();
  ASSERT_TRUE(g->browsers().at(1)->infoShown());
  // Pane 1 wants 680 with its info panel, the others 390; a new pane counts 760.
  for (int i = 0; i < 3; ++i) g->add(folder("Work"), 1, true);
  settle();
  EXPECT_EQ(g->panes().count(), 4);
  EXPECT_TRUE(g->browsers().at(1)->infoShown());
  // 680 + 3 × 390 + 28 + 760 > 2560: hiding pane 1's info panel makes room.
  g->add(folder("Work"), 1, true);
  settle();
  // The sum was 680 + 1170 + 28 + 760 = 2638. Without the info panel pane 1 needs 390 like the
  // rest, which makes 4 × 390 + 28 + 760 = 2348 and fits in 2560.
  EXPECT_EQ(g->panes().count(), 5);
  EXPECT_FALSE(g->browsers().at(1)->infoShown());
  EXPECT_TRUE(g->window()->findChildren<QMessageBox*>().isEmpty());

  // 5 × 390 + 35 + 760 > 2560 even so: the alert, and nothing changes.
  const Panes before = g->panes();
  g->add(folder("Work"), 2, true);
  settle();
  // The sum is now 2745 and there is no info panel left to hide, so the addition is refused as a
  // whole: the layout stays equal and the number 6 is not used up.
  EXPECT_EQ(g->panes(), before);
  EXPECT_EQ(g->next(), 6);
  const auto boxes = g->window()->findChildren<QMessageBox*>();
  // This must be an ASSERT, since the lines below index the list and would read past its end if no
  // alert had appeared.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0]->text(), "There is no room for another pane on this screen.");
  EXPECT_EQ(boxes[0]->informativeText(), "Close a pane, or make the window full screen on a larger display.");
  EXPECT_TRUE(boxes[0]->isVisible());
}

TEST_F(WindowTest, ClosingPanesKeepsNumbersAndPicksTheActivePane) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  for (int i = 0; i < 3; ++i) g->add(folder("Work"), 1, true);
  settle();
  // Each new pane goes directly to the right of pane 1 and pushes the earlier ones along: 1 2,
  // then 1 3 2, then 1 4 3 2. The ids follow the order on screen, not the order of creation.
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 4, 3, 2}));
  g->activate(g->browsers().at(3));
  g->close(2);  // not the active one
  EXPECT_EQ(g->active(), g->browsers().at(3));
  g->close(3);  // the active one: the first pane becomes active
  EXPECT_EQ(g->active(), g->browsers().at(1));
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 4}));
  // A number that has no pane is ignored.
  g->close(99);
  EXPECT_EQ(g->panes().count(), 2);
  // The new pane gets 5 although 2 and 3 are free again. Numbers of closed panes are not handed
  // out a second time while the window lives.
  g->add(folder("Work"), 4, true);
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 4, 5}));
  // No settle() comes between the closes and this count, so a closed pane has to leave
  // Browser::all without the test running the event loop for it.
  EXPECT_EQ(Browser::all().size(), 3u);
}

// Closing the last pane closes the window too. The record is removed just before that, so what is
// found afterwards can only have been written during the final close.
TEST_F(WindowTest, ClosingTheLastPaneSavesAndClosesTheWindow) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->add(folder("Desktop"), 1, true);
  g->close(1);
  Prefs::store().remove(QStringLiteral("panes"));
  g->close(2);
  settle();
  EXPECT_TRUE(Group::opened().empty());
  EXPECT_EQ(Group::current(), nullptr);
  EXPECT_TRUE(Browser::all().empty());
  // The one-pane record was written as the window closed.
  const auto kept = Group::Kept::fromJson(stored());
  ASSERT_TRUE(kept);
  // The remaining pane keeps its number 2 in the record and is not renumbered to 1. Such a
  // one-pane record can be parsed, though Group::restored opens no window from it.
  EXPECT_EQ(kept->layout, Panes(2));
}

// A swap exchanges the browsers held under two numbers and leaves the layout tree alone, so the
// numbers stay in their positions while the contents change places.
TEST_F(WindowTest, SwappingMovesPanesNotTheLayout) {
  Group* g = twoSideBySide();
  Browser* one = g->browsers().at(1);
  Browser* two = g->browsers().at(2);
  const Panes layout = g->panes();
  // Swapping a pane with itself or with an unknown number changes nothing, not even which pane is
  // active.
  g->swap(1, 1);
  g->swap(1, 7);
  EXPECT_EQ(g->browsers().at(1), one);
  EXPECT_EQ(g->active(), two);

  g->swap(1, 2);
  EXPECT_EQ(g->browsers().at(1), two);
  EXPECT_EQ(g->browsers().at(2), one);
  EXPECT_EQ(g->panes(), layout);
  // The pane named first in the call becomes active in its new position, although the other one
  // was active before the swap.
  EXPECT_EQ(g->active(), one);
  EXPECT_EQ(viewFrame(g, 2), QRectF(one->view()->geometry()));
  EXPECT_EQ(QRectF(one->view()->geometry()), framesOf(g).at(2));

  // Hovering over the other pane marks it; dropping on its own pane only clears the mark.
  const Frames f = framesOf(g);
  // After the swap this browser sits in pane 2, so pane 1 is now the other pane. The points are in
  // board coordinates, as are the frames.
  g->swapHover(one, f.at(1).center());
  EXPECT_EQ(g->mark()->box(), f.at(1));
  g->swapHover(one, f.at(2).center());
  EXPECT_FALSE(g->mark()->box());
  // The hover sets the mark first, so that the drop on the browser's own pane has something to
  // clear.
  g->swapHover(one, f.at(1).center());
  g->swapDrop(one, f.at(2).center());
  EXPECT_FALSE(g->mark()->box());
  EXPECT_EQ(g->browsers().at(2), one);
  // A point outside the panes hits no target, and the drop leaves the browsers where they are.
  g->swapDrop(one, QPointF(-50, -50));
  EXPECT_EQ(g->browsers().at(2), one);
  g->swapDrop(one, f.at(1).center());
  EXPECT_EQ(g->browsers().at(1), one);
  EXPECT_TRUE(g->mark()->filled());
}

// A divider can be grabbed up to 3 points outside its gap and a crossing up to 8 outside its
// square, both limits included. Where the two areas overlap, the crossing wins.
TEST_F(WindowTest, HandlesUnderAPoint) {
  // Pane 1 over panes 2 and 3 side by side, in a 2560 × 1415 board.
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->add(folder("Work"), 1, false);
  g->add(folder("Work"), 2, true);
  settle();
  const QRectF b = QRectF(g->board()->rect());
  const auto dividers = g->panes().dividers(b);
  const auto crossings = g->panes().crossings(b);
  // The two counts are asserted because the code below indexes the lists. The outer split's
  // divider comes first, then the one nested in its lower half.
  ASSERT_EQ(dividers.size(), 2u);
  ASSERT_EQ(crossings.size(), 1u);
  const QRectF h = dividers[0].rect;  // the horizontal gap
  const QRectF v = dividers[1].rect;  // the vertical one, below it
  const QRectF c = crossings[0].rect;
  struct Case {
    const char* name;
    QPointF at;
    int expect;  // 0 none, 1 divider h, 2 divider v, 3 crossing
  } cases[] = {
      {"inside the horizontal gap", {100, h.center().y()}, 1},
      {"3 above it", {100, h.top() - 3}, 1},
      {"4 above it", {100, h.top() - 4}, 0},
      {"3 left of the vertical gap", {v.left() - 3, v.bottom() - 100}, 2},
      {"4 left of it", {v.left() - 4, v.bottom() - 100}, 0},
      {"8 from the crossing, also near the vertical gap", {c.center().x(), c.bottom() + 8}, 3},
      {"9 from the crossing", {c.center().x(), c.bottom() + 9}, 2},
      {"inside a pane", {100, 100}, 0},
  };
  for (const auto& k : cases) {
    // Adds the case's name to a failure message, since the failing line is shared by several
    // cases.
    SCOPED_TRACE(k.name);
    const auto got = g->handle(k.at);
    switch (k.expect) {
      case 0:
        EXPECT_FALSE(got);
        break;
      case 1:
        // An empty result must not be dereferenced. ASSERT_TRUE leaves the whole test at that
        // point, so the remaining cases are then not run.
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->isCross());
        EXPECT_EQ(got->line(), dividers[0]);
        break;
      case 2:
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->isCross());
        EXPECT_EQ(got->line(), dividers[1]);
        break;
      case 3:
        ASSERT_TRUE(got);
        EXPECT_TRUE(got->isCross());
        break;
    }
  }
  // Grips over every handle carry the resize cursors, the crossing's on top.
  const auto grips = g->board()->grips();
  ASSERT_EQ(grips.size(), 3u);
  // The grip reaches as far as handle() does, 3 points across the line and nothing along it, so
  // the cursor changes just where a press would take hold.
  EXPECT_EQ(grips[0], std::make_pair(h.adjusted(0, -3, 0, 3), Qt::SplitVCursor));
  EXPECT_EQ(grips[1], std::make_pair(v.adjusted(-3, 0, 3, 0), Qt::SplitHCursor));
  EXPECT_EQ(grips[2], std::make_pair(c.adjusted(-8, -8, 8, 8), Qt::CrossCursor));
}

// While dragging, the layout and the widgets follow at once but nothing is stored; the save waits
// for release(). The text \"before\" is no valid record, so it shows whether a save has replaced
// it.
TEST_F(WindowTest, DraggingADividerStaysInItsLimitsAndSavesOnceAtTheEnd) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->add(folder("Work"), 1, true);
  settle();
  Board* board = g->board();
  const QRectF d = g->panes().dividers(QRectF(board->rect()))[0].rect;  // x 1277
  Prefs::store().setValue(QStringLiteral("panes"), QByteArray("before"));

  // Grabbed 2 points right of its left edge: the edge follows the pointer less 2.
  ASSERT_TRUE(board->press(QPointF(d.left() + 2, 500), 1));
  board->dragTo(QPointF(1002, 500));
  EXPECT_EQ(framesOf(g).at(1).width(), 1000);
  EXPECT_EQ(viewFrame(g, 1).width(), 1000);
  EXPECT_EQ(viewFrame(g, 2).left(), 1007);
  // Each pane needs 390: the divider stops at 390 and at 2560 - 390 - 7.
  board->dragTo(QPointF(100, 500));
  // The pointer asks for 100 - 2 = 98 and the limit holds the edge at 390. In the other direction
  // it asks for 2498 and stops at 2560 - 390 - 7 = 2163.
  EXPECT_EQ(framesOf(g).at(1).width(), 390);
  board->dragTo(QPointF(2500, 500));
  EXPECT_EQ(framesOf(g).at(2).width(), 390);
  EXPECT_EQ(stored(), "before");
  board->release();
  ASSERT_TRUE(Group::Kept::fromJson(stored()));
  EXPECT_EQ(Group::Kept::fromJson(stored())->layout, g->panes());

  // A click that does not move saves too, once, at mouse-up.
  Prefs::store().setValue(QStringLiteral("panes"), QByteArray("before"));
  // The divider has moved, so its rectangle is worked out again; the old one would no longer lie
  // under the press.
  const QRectF now = g->panes().dividers(QRectF(board->rect()))[0].rect;
  ASSERT_TRUE(board->press(now.center(), 1));
  EXPECT_EQ(stored(), "before");
  board->release();
  EXPECT_NE(stored(), "before");
  // Not on a handle: the board does not take the press.
  EXPECT_FALSE(board->press(QPointF(100, 100), 1));
}

TEST_F(WindowTest, DraggingACrossingMovesBothLinesAndDoubleClickEvens) {
  // Two columns, each split top and bottom: one crossing where all four meet.
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->add(folder("Work"), 1, true);
  g->add(folder("Work"), 1, false);
  g->add(folder("Work"), 2, false);
  settle();
  Board* board = g->board();
  const QRectF b = QRectF(board->rect());
  ASSERT_EQ(g->panes().crossings(b).size(), 1u);
  const QRectF c = g->panes().crossings(b)[0].rect;
  // Pressing exactly on the top left corner leaves no grab offset, so the pointer's position is at
  // once the new width and height of pane 1.
  ASSERT_TRUE(board->press(c.topLeft(), 1));
  board->dragTo(QPointF(1000, 600));
  const Frames f = framesOf(g);
  EXPECT_EQ(f.at(1).size(), QSizeF(1000, 600));
  EXPECT_EQ(f.at(2).left(), 1007);  // the right column moved with it
  EXPECT_EQ(f.at(4).top(), 607);    // and so did both horizontal gaps
  EXPECT_EQ(f.at(2).height(), 600);
  board->release();

  // A double click evens both lines and saves.
  Prefs::store().setValue(QStringLiteral("panes"), QByteArray("before"));
  const QRectF moved = g->panes().crossings(b)[0].rect;
  ASSERT_TRUE(board->press(moved.center(), 1));
  board->release();
  // The plain click before this has already saved. The marker is put back so that the check below
  // sees the save made by the double click.
  Prefs::store().setValue(QStringLiteral("panes"), QByteArray("before"));
  ASSERT_TRUE(board->press(moved.center(), 2));
  board->release();
  EXPECT_EQ(Group::Kept::fromJson(stored())->layout, g->panes());
  const Frames e = framesOf(g);
  // Evened out, the board of 2560 × 1415 less one gap each way gives 2553 = 1277 + 1276 across and
  // 1408 = 2 × 704 down.
  EXPECT_EQ(e.at(1).size(), QSizeF(1277, 704));
  EXPECT_EQ(e.at(2).size(), QSizeF(1276, 704));
}

// Here the events go to the native window and Qt finds the widget under the pointer itself, unlike
// the tests that call press() and dragTo() on the board directly.
TEST_F(WindowTest, GripsTakeRealMouseEvents) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->add(folder("Work"), 1, true);
  settle();
  QWindow* w = g->window()->windowHandle();
  const QRectF d = g->panes().dividers(QRectF(g->board()->rect()))[0].rect;
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  // Grabbed 1 point left of the strip, over the left pane's edge.
  const QPointF start(d.left() - 1, 500);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, QPointF(901, 500), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPointF(901, 500), Qt::NoButton);
  // The press was 1 point left of the gap, so the offset is -1 and a pointer at 901 puts the edge
  // at 902.
  EXPECT_EQ(framesOf(g).at(1).width(), 902);
  EXPECT_EQ(g->active(), g->browsers().at(1));  // the press lay inside pane 1's frame
}

TEST_F(WindowTest, ADragGoesOnWhenItsLineMeetsAnotherAndTheHandlesChange) {
  // Two columns split at different heights: two crossings. Dragging the left gap down onto
  // the right one's height merges them into one, and the handles on the board are made anew.
  Panes layout(Panes::Node::split(true,
                                  {Panes::Node::split(false, {Panes::Node::pane(1), Panes::Node::pane(3)}, {0.4, 0.6}),
                                   Panes::Node::split(false, {Panes::Node::pane(2), Panes::Node::pane(4)}, {0.5, 0.5})},
                                  {0.5, 0.5}));
  auto* g =
      new Group({{1, folder("Work")}, {2, folder("Work")}, {3, folder("Work")}, {4, folder("Work")}}, layout, true);
  g->showWindow();
  settle();
  const QRectF b(g->board()->rect());
  ASSERT_EQ(g->panes().crossings(b).size(), 2u);
  const auto dividers = g->panes().dividers(b);
  // The divider between the columns comes first in the list, then the left column's own gap and
  // the right column's.
  const QRectF left = dividers[1].rect, right = dividers[2].rect;
  ASSERT_LT(left.top() + 20, right.top());
  Prefs::store().setValue(QStringLiteral("panes"), QByteArray("before"));

  QWindow* w = g->window()->windowHandle();
  // Points are given in board coordinates and mapped to the window. Running the event loop after
  // each event lets changes to the handles take effect in the middle of the drag, which is the
  // situation under test.
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    at = QPointF(g->board()->mapTo(g->window(), at.toPoint()));
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
  };
  const double x = left.center().x();
  send(QEvent::MouseButtonPress, QPointF(x, left.top()), Qt::LeftButton);
  // The pointer moves one point at a time so that it passes through the height where the two gaps
  // line up. A single jump to the end would skip the merge.
  for (double y = left.top(); y <= right.top() + 40; y += 1) send(QEvent::MouseMove, QPointF(x, y), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPointF(x, right.top() + 40), Qt::NoButton);
  // The gaps joined on the way and went on together to where the pointer was let go.
  const auto now = g->panes().dividers(b);
  EXPECT_EQ(now[1].rect.top(), right.top() + 40);
  EXPECT_EQ(now[2].rect.top(), right.top() + 40);
  EXPECT_EQ(g->panes().crossings(b).size(), 1u);
  ASSERT_TRUE(Group::Kept::fromJson(stored()));
  EXPECT_EQ(Group::Kept::fromJson(stored())->layout, g->panes());
}

// One click has to do both jobs: make pane 1 active, with ring and keyboard focus, and still reach
// the button under the pointer, which opens the info panel.
TEST_F(WindowTest, PressingInAnotherPaneActivatesItAndOperatesTheControl) {
  Group* g = twoSideBySide(false);
  ASSERT_EQ(g->active(), g->browsers().at(2));
  QWindow* w = g->window()->windowHandle();
  // Pane 1's info button, in window coordinates.
  Browser* first = g->browsers().at(1);
  ASSERT_FALSE(first->infoShown());
  const QPointF at = QPointF(first->bar()->info->mapTo(g->window(), QPoint(16, 16)));
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // A release event carries the buttons still held after it, hence NoButton here and LeftButton in
  // the press.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  Browser* one = g->browsers().at(1);
  EXPECT_EQ(g->active(), one);
  EXPECT_EQ(g->ring()->box(), framesOf(g).at(1));
  EXPECT_EQ(QApplication::focusWidget(), one->gallery()->view);
  EXPECT_TRUE(one->infoShown());
}

TEST_F(WindowTest, DraggingASwapHandleOntoAnotherPaneSwapsThem) {
  Group* g = twoSideBySide();
  Browser* one = g->browsers().at(1);
  Browser* two = g->browsers().at(2);
  SwapHandle* handle = one->bar()->swap;
  ASSERT_FALSE(handle->isHidden());
  // The events go straight to the handle even when the point lies over another pane. This is how
  // Qt delivers moves while a button is held: the widget that was pressed goes on receiving them.
  auto send = [&](QEvent::Type type, QPointF boardPoint, Qt::MouseButtons buttons) {
    const QPointF global = g->board()->mapToGlobal(boardPoint);
    QMouseEvent e(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  const Frames f = framesOf(g);
  send(QEvent::MouseButtonPress, QPointF(handle->mapTo(g->board(), QPoint(5, 5))), Qt::LeftButton);
  EXPECT_TRUE(handle->dragging());
  EXPECT_TRUE(handle->on());
  send(QEvent::MouseMove, f.at(1).center(), Qt::LeftButton);
  EXPECT_FALSE(g->mark()->box());  // over its own pane
  send(QEvent::MouseMove, f.at(2).center(), Qt::LeftButton);
  EXPECT_EQ(g->mark()->box(), f.at(2));
  // Clears the record written when the panes were set up, so that the one read at the end must
  // come from the drop.
  Prefs::store().remove("panes");
  send(QEvent::MouseButtonRelease, f.at(2).center(), Qt::NoButton);
  EXPECT_FALSE(handle->dragging());
  EXPECT_FALSE(handle->on());
  EXPECT_FALSE(g->mark()->box());
  EXPECT_EQ(g->browsers().at(1), two);
  EXPECT_EQ(g->browsers().at(2), one);
  EXPECT_EQ(g->active(), one);
  // Pane 1 now shows the folder that pane 2 showed, so the stored places follow the browsers and
  // not the old numbers.
  EXPECT_EQ(Group::Kept::fromJson(stored())->places.at("1"), home.filePath("Desktop"));
}

TEST_F(WindowTest, TheEndOfALiveResizeSaves) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  Prefs::store().setValue("panes", QByteArray("before"));
  g->window()->resize(1500, 900);
  settle();
  // Handling the resize events is not enough to cause a save; it comes some time after the last
  // change of size, so the test has to wait for it.
  EXPECT_EQ(stored(), "before");
  Wait::until([] { return stored() != "before"; });
  EXPECT_TRUE(Group::Kept::fromJson(stored()));
  EXPECT_EQ(viewFrame(g, 1), QRectF(0, 0, 1500, 900));
}

// Near is judged by the distance to the pane's right or bottom edge, not to the button. Pane 2
// spans 1284 to 2560 and is 1080 high: the pointer at (2421, 951) counts as near to the right
// button, which sits far above it at (2516, 525).
TEST_F(WindowTest, PlusButtonsFollowThePointer) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->add(folder("Work"), 1, true);
  settle();
  const Frames f = framesOf(g);
  const QRectF p = f.at(2);
  g->pointer(p.center());
  EXPECT_TRUE(g->right()->isVisible());
  EXPECT_TRUE(g->below()->isVisible());
  EXPECT_EQ(g->right()->id, 2);
  // The buttons are 30 points square and end 14 points inside the pane's edge, since 44 - 30 = 14.
  EXPECT_EQ(g->right()->geometry(), QRectF(p.right() - 44, p.center().y() - 15, 30, 30).toRect());
  EXPECT_EQ(g->below()->geometry(), QRectF(p.center().x() - 15, p.bottom() - 44, 30, 30).toRect());
  EXPECT_FALSE(g->right()->near());
  EXPECT_FALSE(g->below()->near());
  g->pointer(QPointF(p.right() - 139, p.bottom() - 129));
  EXPECT_TRUE(g->right()->near());
  EXPECT_TRUE(g->below()->near());
  // One point further in on both axes and neither button is near: the limits are below 140 from
  // the right edge and below 130 from the bottom.
  g->pointer(QPointF(p.right() - 140, p.bottom() - 130));
  EXPECT_FALSE(g->right()->near());
  EXPECT_FALSE(g->below()->near());
  // Over a divider, and outside the panes, they hide; the pane number stays.
  g->pointer(QPointF(f.at(1).right() + 3, 500));
  EXPECT_FALSE(g->right()->isVisible());
  g->pointer(p.center());
  g->pointer(std::nullopt);
  EXPECT_FALSE(g->below()->isVisible());
  EXPECT_EQ(g->below()->id, 2);
}

TEST_F(WindowTest, GroupAnswersItsOwnCommands) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  EXPECT_TRUE(Group::answers("addRight:"));
  EXPECT_FALSE(Group::answers("copy:"));
  // The pane answers the file and view commands, never the text-editing ones.
  EXPECT_EQ(g->supplementalTarget("copy:"), g->active());
  EXPECT_EQ(g->supplementalTarget("goUp:"), g->active());
  EXPECT_EQ(g->supplementalTarget("cut:"), nullptr);
  EXPECT_EQ(g->supplementalTarget("selectAll:"), nullptr);
  // The group handles this command itself, so it names no other target for it.
  EXPECT_EQ(g->supplementalTarget("addRight:"), nullptr);
  g->addRight();
  g->addBelow();
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 2, 3}));
  // Adding acts on the active pane, and a new pane becomes active. Pane 3 therefore went below
  // pane 2, and the root's second child is a split that is not across.
  EXPECT_FALSE(g->panes().root.kids[1].across);
  // Closes the active pane, which is 3 because it was added last.
  g->closePane();
  EXPECT_EQ(g->panes().ids(), (std::vector<qint64>{1, 2}));
}

TEST_F(WindowTest, CurrentIsTheKeyWindowsPaneElseTheFirstWindows) {
  Group* first = Group::open(folder("Work"), false);
  Group* second = Group::open(folder("Desktop"), false);
  settle();
  second->window()->activateWindow();
  settle();
  // The platform may not grant the activation, so this check runs only if the second window really
  // became active.
  if (QApplication::activeWindow() == second->window()) {
    EXPECT_EQ(Group::current(), second->active());
  }
  // With no active window, the current pane is that of the window opened first. Once that window
  // is closed, the next one takes its place.
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(Group::current(), first->active());
  first->window()->close();
  settle();
  EXPECT_EQ(Group::opened(), std::vector<Group*>{second});
  EXPECT_EQ(Group::current(), second->active());
}

// The window is 1720 × 1080, so 1718 and 1078 lie 2 points from the right and bottom edges. Near a
// corner both edges are reported together; 6 points in, none is.
TEST_F(WindowTest, WindowEdgesResize) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  auto* w = static_cast<GroupWindow*>(g->window());
  struct Case {
    QPointF at;
    Qt::Edges edges;
  } cases[] = {
      {{2, 500}, Qt::LeftEdge}, {{1718, 500}, Qt::RightEdge},
      {{800, 1}, Qt::TopEdge},  {{1, 1078}, Qt::LeftEdge | Qt::BottomEdge},
      {{6, 500}, {}},           {{800, 500}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(w->edgesAt(c.at), c.edges) << c.at.x() << "," << c.at.y();
  w->showFullScreen();
  settle();
  // A full-screen window offers no edges to resize, even at a point that counted as the left edge
  // before.
  EXPECT_EQ(w->edgesAt(QPointF(2, 500)), Qt::Edges{});
}

TEST_F(WindowTest, ChromeIsButtonsToAccessibility) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->add(folder("Work"), 1, true);
  settle();
  PaneClose* dot = g->closers().at(2);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dot);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "Close this pane");
  // The press action closes pane 2, so neither the dot nor its interface is used after this line.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(g->panes().count(), 1);
  QAccessibleInterface* plus = QAccessible::queryAccessibleInterface(g->right());
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->text(QAccessible::Name), "Add a pane");
  QAccessibleInterface* path = QAccessible::queryAccessibleInterface(g->browsers().at(1)->bar()->crumbs);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->role(), QAccessible::StaticText);
  EXPECT_TRUE(path->text(QAccessible::Name).startsWith("Path: "));
}

TEST_F(WindowTest, AFullScreenWindowKeepsItsFrameWhenAPaneIsAdded) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->window()->showFullScreen();
  settle();
  // Some platforms do not go full screen; GTEST_SKIP leaves the test there instead of failing it.
  if (!g->window()->isFullScreen()) GTEST_SKIP() << "no full screen on this platform";
  const QRect frame = g->window()->geometry();
  EXPECT_EQ(g->room(), QSizeF(2560, 1415));
  g->add(folder("Work"), 1, true);
  settle();
  EXPECT_EQ(g->panes().count(), 2);
  EXPECT_EQ(g->window()->geometry(), frame);
  // The frame stays as it is, but the least width still follows the new layout: 390 + 7 + 390 =
  // 787.
  EXPECT_EQ(g->window()->minimumWidth(), 390 + 7 + 390);
}

// Three panes side by side, in a 1480-wide window and then at their least width: every bar
// is laid out for its own width and inset after each resize (none keeps an older layout).
TEST_F(WindowTest, EveryTopBarFollowsItsPaneWidthWhenThreePanesNarrow) {
  Group* g = Group::open(folder("Work"), true);
  settle();
  g->add(folder("Desktop"), 1, true);
  settle();
  g->add(folder("Downloads"), 2, true);
  settle();
  // Read after the third pane is in, when the least width covers all three: 3 × 390 + 2 × 7 =
  // 1184.
  const QSize least = g->window()->minimumSize();
  for (const QSize size : {QSize(1480, 970), least}) {
    SCOPED_TRACE(size.width());
    g->window()->resize(size);
    settle();
    ASSERT_EQ(g->browsers().size(), 3u);
    for (const auto& [id, browser] : g->browsers()) {
      SCOPED_TRACE(id);
      BarView* bar = browser->bar();
      EXPECT_EQ(bar->width(), browser->view()->width());
      EXPECT_EQ(bar->lead(), id == 1 ? 72 : 34);
      // The expected geometry is worked out anew from the bar's present size. A bar still laid out
      // for an earlier width would differ from it.
      BarLayout::BarIn in;
      in.width = bar->width();
      in.height = bar->height();
      in.lead = bar->lead();
      in.swapShown = true;
      const auto out = BarLayout::bar(in);
      EXPECT_FALSE(bar->swap->isHidden());
      EXPECT_EQ(bar->back->geometry(), out.back.toRect());
      EXPECT_EQ(bar->forward->geometry(), out.forward.toRect());
      EXPECT_EQ(bar->crumbs->geometry(), out.crumbs.toRect());
      EXPECT_EQ(bar->search->geometry(), out.search.toRect());
      EXPECT_EQ(bar->swap->geometry(), out.swap.toRect());
      EXPECT_EQ(bar->update->geometry(), out.update.toRect());
      EXPECT_EQ(bar->info->geometry(), out.info.toRect());
      // The path gives way as the bar narrows, but not below 40 points, while the search field
      // keeps its 150 at both window sizes.
      EXPECT_GE(bar->crumbs->width(), 40);
      EXPECT_EQ(bar->search->width(), 150);
    }
  }
  // The loop ends with the least size, so the window is still at its narrowest here.
  EXPECT_EQ(g->browsers().at(2)->view()->width(), 390);
}

TEST_F(WindowTest, TheActivePaneNamesTheWindow) {
  Group* g = twoSideBySide();
  EXPECT_EQ(g->window()->windowTitle(), "Desktop");
  g->activate(g->browsers().at(1));
  EXPECT_EQ(g->window()->windowTitle(), "Work");
  // A pane that is not active navigates without renaming the window.
  g->browsers().at(2)->go(folder("Downloads"));
  EXPECT_EQ(g->window()->windowTitle(), "Work");
  // Activating the pane picks up the place it went to in the meantime, so the title is Downloads
  // and not the Desktop it showed when last active.
  g->activate(g->browsers().at(2));
  EXPECT_EQ(g->window()->windowTitle(), "Downloads");
}
