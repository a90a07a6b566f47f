#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "gallery_fixture.h"
#include "kit/Theme.h"
#include "views/Gallery.h"
#include "views/GalleryCollection.h"
#include "views/MoreButton.h"
#include "views/TileView.h"

using namespace gallery_fixture;

namespace {

struct Shown {
  Engine engine;
  Facts facts;
  Folder folder;
  Gallery g;
  QObject pane;
  int picked = 0;
  int menus = 0;
  std::vector<QString> opened;

  Shown() {
    g.browser = &pane;
    g.pane.picked = [this](bool) { ++picked; };
    g.pane.open = [this](const std::vector<Item>& items) { opened.push_back(items[0].name); };
    g.pane.contextMenu = [this] {
      ++menus;
      return new QMenu;
    };
    g.resize(1040, 800);
    g.show();
    // Rows of three 324 x 216 tiles: row 0 at y 8, row 1 at 268 ...
    std::vector<Item> items = folder.items({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
    for (const Item& item : items) {
      MediaInfo m;
      m.width = 450;
      m.height = 300;
      g.infos.insert(item.key(), m);
    }
    g.fill(items, std::nullopt, false, nullptr, false);
  }
  // A mouse event on the tile of an item (or, for -1, on the empty viewport at `at`).
  void mouse(QEvent::Type type, int item, Qt::KeyboardModifiers mods = Qt::NoModifier,
             QPoint at = QPoint(351, 100), Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = g.view->viewport();
    QPointF local = at;
    if (item >= 0) {
      target = g.tile(item);
      local = QPointF(TileView::margins.left() + 50, TileView::margins.top() + 50);
    }
    QMouseEvent e(type, local, target->mapToGlobal(local), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mods);
    QApplication::sendEvent(target, &e);
  }
  void click(int item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, item, mods);
    mouse(QEvent::MouseButtonRelease, item, mods);
  }
};

}  // namespace

TEST(GalleryCollection, ClicksSelect) {
  Shown s;
  const struct {
    int item;
    Qt::KeyboardModifiers mods;
    std::vector<int> want;
  } steps[] = {
      {1, Qt::NoModifier, {1}},
      {4, Qt::ControlModifier, {1, 4}},
      {1, Qt::ControlModifier, {4}},
      {5, Qt::ShiftModifier, {4, 5}},
      {2, Qt::ShiftModifier, {2, 3, 4, 5}},
      {3, Qt::NoModifier, {3}},  // a selected tile alone, on release
      {-1, Qt::ShiftModifier, {3}},
      {-1, Qt::NoModifier, {}},  // empty space clears
  };
  for (const auto& st : steps) {
    s.click(st.item, st.mods);
    EXPECT_EQ(s.g.selected(), st.want) << st.item;
  }
  EXPECT_EQ(s.picked, 7) << "every change, and only changes, tell the pane";
  EXPECT_TRUE(s.g.tile(3)->isVisible());
  EXPECT_FALSE(s.g.tile(3)->selected());
}

TEST(GalleryCollection, DoubleClickOpensOnlyOnATile) {
  Shown s;
  s.mouse(QEvent::MouseButtonDblClick, 2);
  s.mouse(QEvent::MouseButtonDblClick, -1);
  EXPECT_EQ(s.opened, (std::vector<QString>{"c.jpg"}));
  EXPECT_TRUE(s.g.selected().empty()) << "a double click on empty space is a plain click";
  s.g.browser = nullptr;
  s.mouse(QEvent::MouseButtonDblClick, 2);
  EXPECT_EQ(s.opened.size(), 1u) << "with the pane gone nothing opens";
}

TEST(GalleryCollection, TheContextMenuActsOnTheRightSelection) {
  Shown s;
  s.g.select({0, 1, 2}, false);
  auto menuAt = [&](int item) {
    const QPoint at = item >= 0 ? s.g.grid.attr(item)->center() : QPoint(30, 250);
    QMenu* m = s.g.view->menuFor(at);
    delete m;
  };
  menuAt(1);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0, 1, 2})) << "one of the selection keeps it";
  menuAt(4);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{4})) << "another tile becomes the selection";
  menuAt(-1);
  EXPECT_TRUE(s.g.selected().empty()) << "empty space clears it";
  EXPECT_EQ(s.menus, 3);
  s.g.browser = nullptr;
  EXPECT_EQ(s.g.view->menuFor(QPoint(30, 250)), nullptr);
}

TEST(GalleryCollection, TheMoreButtonSelectsItsTileFirst) {
  Shown s;
  std::vector<MoreButton*> asked;
  s.g.pane.tileMenu = [&](MoreButton* b) {
    asked.push_back(b);
    return new QMenu;
  };
  s.g.select({0, 1}, false);
  s.g.more(1, s.g.tile(1)->more());
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0, 1}));
  s.g.more(4, s.g.tile(4)->more());
  EXPECT_EQ(s.g.selected(), (std::vector<int>{4}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], s.g.tile(4)->more());
  // The tile's own button is wired to its index.
  s.g.tile(2)->more()->open();
  EXPECT_EQ(s.g.selected(), (std::vector<int>{2}));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w)) m->close();
}

TEST(GalleryCollection, DragImages) {
  Shown s;
  ASSERT_TRUE(waitFor([&] { return s.g.tile(0)->image() && s.g.tile(1)->image(); }));
  const QPixmap one = s.g.view->dragImage({0});
  EXPECT_EQ(one.deviceIndependentSize(), QSizeF(120 + 16, 80 + 16));
  const QPixmap five = s.g.view->dragImage({0, 1, 2, 3, 4});
  EXPECT_EQ(five.deviceIndependentSize(), one.deviceIndependentSize());
  const QImage a = one.toImage(), b = five.toImage();
  const double r = b.devicePixelRatio();
  // The count badge in the top right corner.
  EXPECT_EQ(a.pixelColor(int(130 * r), int(4 * r)).alpha(), 0);
  const QColor badge = b.pixelColor(int(130 * r), int(4 * r));
  const QColor accent = Theme::accent();
  EXPECT_LT(std::abs(badge.red() - accent.red()) + std::abs(badge.blue() - accent.blue()), 40);
  // Without a shown thumbnail: a grey square of 80.
  s.g.view->scrollTo(0);
  const QPixmap none = s.g.view->dragImage({});
  EXPECT_EQ(none.deviceIndependentSize(), QSizeF(96, 96));
}

TEST(GalleryCollection, DropsLightTheBorderAndLandThroughThePane) {
  Shown s;
  QTemporaryDir elsewhere;
  QFile f(elsewhere.path() + "/dropped.jpg");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QUrl folder = QUrl::fromLocalFile(s.folder.dir.path());
  std::optional<QUrl> shown = folder;
  s.g.pane.folder = [&] { return shown; };
  std::vector<QUrl> took;
  s.g.pane.take = [&](const DragInfo& info, const QUrl& into) {
    took.push_back(into);
    return !info.urls.isEmpty();
  };
  DragInfo drag;
  drag.urls = {QUrl::fromLocalFile(elsewhere.path() + "/dropped.jpg")};
  DragInfo here;
  here.urls = {s.g.items[0].url};  // already in the folder

  EXPECT_EQ(s.g.view->draggingUpdated(drag), unsigned(DragInfo::move));
  EXPECT_TRUE(s.g.view->lit);
  EXPECT_TRUE(s.g.lit());
  EXPECT_EQ(s.g.view->draggingUpdated(here), unsigned(DragInfo::none));
  EXPECT_FALSE(s.g.lit());
  s.g.view->draggingUpdated(drag);
  s.g.view->draggingExited();
  EXPECT_FALSE(s.g.lit());

  s.g.view->draggingUpdated(drag);
  EXPECT_TRUE(s.g.view->performDragOperation(drag));
  EXPECT_FALSE(s.g.lit()) << "landing puts the border out";
  ASSERT_EQ(took.size(), 1u);
  EXPECT_EQ(took[0], folder);

  shown.reset();  // a search or a tag: nowhere to drop
  EXPECT_EQ(s.g.view->draggingUpdated(drag), unsigned(DragInfo::none));
  EXPECT_FALSE(s.g.view->performDragOperation(drag));
  EXPECT_EQ(took.size(), 1u);
}

TEST(GalleryCollection, TheWheelScrollsOverTilesAndTheFloatingScrollerFollows) {
  Shown s;
  auto more = s.folder.items({"g.jpg", "h.jpg", "i.jpg", "j.jpg", "k.jpg", "l.jpg", "m.jpg", "n.jpg",
                              "o.jpg", "p.jpg", "q.jpg", "r.jpg"});
  std::vector<Item> all = s.g.items;
  all.insert(all.end(), more.begin(), more.end());
  bool done = false;
  s.g.fill(all, std::nullopt, false, nullptr, false, [&] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  QScrollBar* bar = s.g.view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  TileView* t = s.g.tile(0);
  const QPointF at(60, 60);
  QWheelEvent wheel(at, t->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(t, &wheel);
  EXPECT_GT(bar->value(), 0) << "a wheel turn over a tile scrolls the gallery";
  auto* floating = s.g.view->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->isVisible());
  EXPECT_EQ(floating->value(), bar->value());
  floating->setValue(bar->maximum());
  EXPECT_EQ(bar->value(), bar->maximum()) << "dragging the floating scroller scrolls";
  EXPECT_LE(s.g.view->viewport()->width(), s.g.view->width());
}
