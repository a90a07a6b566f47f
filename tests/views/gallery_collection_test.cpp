/*
 * Drives a shown Gallery with Qt events and direct calls, then checks its selection, what reached
 * the pane's callbacks and the pixels it paints. Shown builds the gallery over the fixture's
 * engine and facts, points the callbacks at counters and fills in six pictures; Hovered builds on
 * it with a longer list, a video and a moving pointer. Events are sent and not posted, so their
 * direct effects can be checked on the next line. Thumbnails, media facts, the end of a fill and
 * window activation come later through the event loop and need waitFor.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

#include "gallery_fixture.h"
#include "kit/Theme.h"
#include "views/Gallery.h"
#include "views/GalleryCollection.h"
#include "views/MoreButton.h"
#include "views/TileView.h"

using namespace gallery_fixture;

namespace {

// Members are destroyed in reverse order, so the gallery goes before the engine and facts that its
// services point into. They must stay declared ahead of it.
struct Shown {
  Engine engine;
  Facts facts;
  Folder folder;
  Gallery g;
  // Stands in for the pane that owns the gallery; tests set g.browser to null to act as if it were
  // gone.
  QObject pane;
  // Counts calls of selectionChanged, not selected items.
  int picked = 0;
  int menus = 0;
  std::vector<QString> opened;

  explicit Shown(TileView::Scrubbers scrubbers = TileView::videoFrames)
      : g(nullptr, facts.services(engine.tiles(std::move(scrubbers)))) {
    g.browser = &pane;
    g.pane.selectionChanged = [this] { ++picked; };
    // Keeps the first name only, so opening several items at once still adds one entry.
    g.pane.open = [this](const std::vector<Item>& items) { opened.push_back(items[0].name); };
    g.pane.contextMenu = [this] {
      ++menus;
      return std::make_unique<QMenu>();
    };
    // The size fixes the layout that the points in the tests rely on: three tiles of 324 take 972
    // of the 1040.
    g.resize(1040, 800);
    g.show();
    // Rows of three 324 x 216 tiles: row 0 at y 8, row 1 at 268 ...
    std::vector<Item> items = folder.items({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
    // The fixture's facts know nothing of these names, so the sizes are put in by hand before the
    // fill. 450 x 300 has the same 3:2 shape as a 324 x 216 tile.
    for (const Item& item : items) {
      MediaInfo m;
      m.width = 450;
      m.height = 300;
      g.infos.insert(item.key(), m);
    }
    g.fill(items, std::nullopt, false, nullptr, false);
  }
  // A mouse event on the tile of an item (or, for -1, on the empty viewport at `at`).
  void mouse(QEvent::Type type, int item, Qt::KeyboardModifiers mods = Qt::NoModifier, QPoint at = QPoint(351, 100),
             Qt::MouseButton button = Qt::LeftButton) {
    // The viewport gets the events because tiles are painted on it and have no widgets of their
    // own to receive them.
    QWidget* target = g.view->viewport();
    QPointF local = at;
    if (item >= 0) local = g.tile(item)->frame().topLeft() + QPointF(50, 50);
    // A release reports no buttons held, since the one that caused it is already up.
    QMouseEvent e(type, local, target->mapToGlobal(local), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mods);
    QApplication::sendEvent(target, &e);
  }
  // Both halves matter: a plain click on one of several selected tiles narrows the selection only
  // on release.
  void click(int item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, item, mods);
    mouse(QEvent::MouseButtonRelease, item, mods);
  }
};

}  // namespace

TEST(GalleryCollection, ClicksSelect) {
  Shown s;
  // Each step starts from the selection the one before it left. After Command takes 1 away, Shift
  // on 5 extends {4} to {4, 5}; Shift on 2 then adds 2 and 3 and keeps 5, where a range from 4
  // back to 2 alone would have dropped it.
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
  // Eight steps, less the Shift click on empty space that changes nothing, make seven.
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
  // The open callback is still set, so it is the missing browser that stops the call.
  s.g.browser = nullptr;
  s.mouse(QEvent::MouseButtonDblClick, 2);
  EXPECT_EQ(s.opened.size(), 1u) << "with the pane gone nothing opens";
}

TEST(GalleryCollection, TheContextMenuActsOnTheRightSelection) {
  Shown s;
  s.g.select({0, 1, 2}, false);
  auto menuAt = [&](int item) {
    // The point for empty space lies between the rows: row 0 ends at 8 + 216 = 224 and row 1
    // starts at 268.
    const QPoint at = item >= 0 ? s.g.grid.attr(item)->center() : QPoint(30, 250);
    // The menu is asked for and not shown; the test looks at the selection and the count of calls.
    s.g.view->menuFor(at);
  };
  menuAt(1);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0, 1, 2})) << "one of the selection keeps it";
  menuAt(4);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{4})) << "another tile becomes the selection";
  menuAt(-1);
  EXPECT_TRUE(s.g.selected().empty()) << "empty space clears it";
  EXPECT_EQ(s.menus, 3);
  s.g.browser = nullptr;
  EXPECT_FALSE(s.g.view->menuFor(QPoint(30, 250)));
}

TEST(GalleryCollection, TheMoreButtonSelectsItsTileFirst) {
  Shown s;
  std::vector<MoreButton*> asked;
  s.g.pane.tileMenu = [&](MoreButton* b) {
    asked.push_back(b);
    return std::make_unique<QMenu>();
  };
  s.g.select({0, 1}, false);
  // Tile 1 is part of the selection and leaves it alone; tile 4 below is not, and replaces it.
  s.g.more(1, s.g.tile(1)->more());
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0, 1}));
  s.g.more(4, s.g.tile(4)->more());
  EXPECT_EQ(s.g.selected(), (std::vector<int>{4}));
  // Stops the test here if a call is missing, as the next line reads the second entry.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], s.g.tile(4)->more());
  // The tile's own button is wired to its index.
  s.g.tile(2)->more()->open();
  EXPECT_EQ(s.g.selected(), (std::vector<int>{2}));
  // Menus on screen are top-level widgets; they are closed so that none stays up into the next
  // test.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w)) m->close();
}

TEST(GalleryCollection, DragImages) {
  Shown s;
  // The drag image is drawn from shown thumbnails, which arrive later, so both must be there
  // first.
  ASSERT_TRUE(waitFor([&] { return s.g.tile(0)->image() && s.g.tile(1)->image(); }));
  const QPixmap one = s.g.view->dragImage({0});
  // The 450 x 300 picture is fitted to a long side of 120, which makes 120 x 80, and 16 is added
  // to each dimension.
  EXPECT_EQ(one.deviceIndependentSize(), QSizeF(120 + 16, 80 + 16));
  const QPixmap five = s.g.view->dragImage({0, 1, 2, 3, 4});
  // More items do not make the image larger; they show in the badge.
  EXPECT_EQ(five.deviceIndependentSize(), one.deviceIndependentSize());
  const QImage a = one.toImage(), b = five.toImage();
  // Sizes are in points and pixelColor takes pixels, so the points below are multiplied by the
  // ratio. In an image of 136 x 96, (130, 4) lies outside a lone picture and is clear.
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
  // The callback reads this variable by reference, so the reset further down changes what the
  // gallery sees as its folder.
  std::optional<QUrl> shown = folder;
  s.g.pane.folder = [&] { return shown; };
  std::vector<QUrl> took;
  // The result tells whether the drop was taken, and performDragOperation hands it on.
  s.g.pane.take = [&](const DragInfo& info, const QUrl& into) {
    took.push_back(into);
    return !info.urls.isEmpty();
  };
  DragInfo drag;
  drag.urls = {QUrl::fromLocalFile(elsewhere.path() + "/dropped.jpg")};
  DragInfo here;
  here.urls = {s.g.items()[0].url()};  // already in the folder

  // A move, because both scratch folders are made in the default temporary place and so share a
  // disk.
  EXPECT_EQ(s.g.view->draggingUpdated(drag), unsigned(DragInfo::move));
  EXPECT_TRUE(s.g.view->lit);
  EXPECT_TRUE(s.g.lit());
  // An update that ends in none must also put out the border that the update before it lit.
  EXPECT_EQ(s.g.view->draggingUpdated(here), unsigned(DragInfo::none));
  EXPECT_FALSE(s.g.lit());
  // Lit again first, so that leaving has something to put out.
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
  // With no folder the drop fails before the take callback is reached, and the count stays at one.
  EXPECT_FALSE(s.g.view->performDragOperation(drag));
  EXPECT_EQ(took.size(), 1u);
}

TEST(GalleryCollection, TheWheelScrollsOverTilesAndTheFloatingScrollerFollows) {
  Shown s;
  // Twelve more make 18 items, or six rows of three. With rows 260 apart the sixth would start at
  // 8 + 5 * 260 = 1308, well below a window 800 high.
  auto more = s.folder.items(
      {"g.jpg", "h.jpg", "i.jpg", "j.jpg", "k.jpg", "l.jpg", "m.jpg", "n.jpg", "o.jpg", "p.jpg", "q.jpg", "r.jpg"});
  std::vector<Item> all = s.g.items();
  all.insert(all.end(), more.begin(), more.end());
  bool done = false;
  s.g.fill(all, std::nullopt, false, nullptr, false, [&] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  QScrollBar* bar = s.g.view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  TileView* t = s.g.tile(0);
  const QPoint at = t->frame().topLeft() + QPoint(60, 60);
  QWidget* viewport = s.g.view->viewport();
  // Qt counts 120 to a wheel notch, so -240 is two notches down. The pixel delta is left empty, as
  // with a plain mouse wheel.
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_GT(bar->value(), 0) << "a wheel turn over a tile scrolls the gallery";
  // The scroll area keeps its own bars inside container widgets, so a search of direct children
  // alone finds the floating one.
  auto* floating = s.g.view->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->isVisible());
  EXPECT_EQ(floating->value(), bar->value());
  floating->setValue(bar->maximum());
  EXPECT_EQ(bar->value(), bar->maximum()) << "dragging the floating scroller scrolls";
  EXPECT_LE(s.g.view->viewport()->width(), s.g.view->width());
}

namespace {

// A gallery of 18 pictures (and a video) that scrolls, with the pointer driven by real moves.
struct Hovered : Shown {
  int tileMenus = 0;
  // The pointer's place on the screen, which moveTo and ontoMore push on by 3 each time.
  QPointF global{500, 500};
  // Videos scrub through grey frames.
  Hovered()
      : Shown([](const Item&, double length, double) {
          return std::make_unique<Scrubber>(length, [](double) -> std::optional<QImage> {
            QImage image(64, 36, QImage::Format_RGB32);
            image.fill(Qt::darkGray);
            return image;
          });
        }) {
    // Returning null keeps a popup from opening; the count alone shows that a menu was asked for.
    g.pane.tileMenu = [this](MoreButton*) -> std::unique_ptr<QMenu> {
      ++tileMenus;
      return nullptr;
    };
    // Must be known before the fill, which may read the video's size and length straight away.
    facts.set("clip.mp4", 1920, 1080, 80.0);
    std::vector<Item> all =
        folder.items({"clip.mp4", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg", "i.jpg", "j.jpg",
                      "k.jpg", "l.jpg", "m.jpg", "n.jpg", "o.jpg", "p.jpg", "q.jpg", "r.jpg"});
    bool done = false;
    g.fill(all, std::nullopt, false, nullptr, false, [&] { done = true; });
    // Waits for the fill and for the video's facts, since these are read apart from it.
    waitFor([&] { return done && g.info(all[0]).has_value(); });
  }
  // The pointer moves to a point of a tile's frame.
  void moveTo(int item, QPointF at) {
    // Makes the global position differ from the last one even when the same point of a tile is
    // asked for twice in a row.
    global += QPointF(3, 0);
    const QPointF local = g.tile(item)->frame().topLeft() + at;
    QMouseEvent e(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g.view->viewport(), &e);
  }
  // ... and then onto the tile's more button.
  void ontoMore(int item) {
    // The button is a widget, so it gets its own enter and move events and not the viewport.
    MoreButton* b = g.tile(item)->more();
    global += QPointF(3, 0);
    QEnterEvent enter(QPointF(5, 5), global, global);
    QApplication::sendEvent(b, &enter);
    QMouseEvent e(QEvent::MouseMove, QPointF(6, 5), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
};

}  // namespace

TEST(GalleryCollection, ScrollingCancelsTheMoreButtonsRest) {
  Hovered s;
  // Only an active window follows the pointer; without this the more button would not show.
  ASSERT_TRUE(waitFor([&] { return s.g.window()->isActiveWindow(); }));
  // There must be room for the scroll by 30 below, or nothing would move.
  ASSERT_GT(s.g.view->verticalScrollBar()->maximum(), 30);
  s.moveTo(1, QPointF(100, 60));
  MoreButton* more = s.g.tile(1)->more();
  ASSERT_TRUE(more->isVisible()) << "the pointer over a picture shows its more button";
  s.ontoMore(1);
  ASSERT_TRUE(more->wait->isActive()) << "resting on the button";
  s.g.view->scrollTo(30);  // the tile stays on screen, moved under the still pointer
  EXPECT_FALSE(more->wait->isActive()) << "the scroll cancelled the rest";
  EXPECT_EQ(s.tileMenus, 0);
  EXPECT_FALSE(more->isVisible());

  // The pointer's next motion starts over.
  s.moveTo(1, QPointF(100, 60));
  // The same gesture, this time left alone until the rest runs out. A count of exactly one also
  // shows that the cancelled rest did not ask for a menu.
  s.ontoMore(1);
  EXPECT_TRUE(waitFor([&] { return s.tileMenus == 1; }));
}

TEST(GalleryCollection, OnlyTheActiveWindowTracksThePointer) {
  Hovered s;
  QWidget front;
  front.resize(100, 100);
  front.show();
  front.activateWindow();
  // Activation goes through the window system and the event loop, so both windows must have
  // settled before the pointer moves.
  ASSERT_TRUE(waitFor([&] { return front.isActiveWindow() && !s.g.window()->isActiveWindow(); }));
  TileView* video = s.g.tile(0);
  s.moveTo(0, QPointF(100, 100));
  EXPECT_FALSE(video->scrubbing()) << "a background window does not scrub";
  EXPECT_FALSE(video->more()->isVisible());

  s.g.window()->activateWindow();
  ASSERT_TRUE(waitFor([&] { return s.g.window()->isActiveWindow(); }));
  // The same move as before; only the active window has changed.
  s.moveTo(0, QPointF(100, 100));
  EXPECT_TRUE(video->scrubbing());
  EXPECT_TRUE(video->more()->isVisible());

  // Going to the background ends it.
  front.activateWindow();
  // No pointer event is sent after this: losing activation is enough to end the scrub and hide the
  // button.
  ASSERT_TRUE(waitFor([&] { return front.isActiveWindow(); }));
  EXPECT_FALSE(video->scrubbing());
  EXPECT_FALSE(video->more()->isVisible());
}

TEST(GalleryCollection, TilesAndTheirMoreButtonsAreAccessible) {
  Shown s;
  s.g.pane.tileMenu = [&](MoreButton*) -> std::unique_ptr<QMenu> {
    ++s.menus;
    return nullptr;
  };
  s.g.select({1}, false);
  // Interfaces belong to Qt's accessibility cache, so nothing here deletes them.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.g.view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  // Only tiles on screen are children. The gallery has not been scrolled, so child 0 is the first
  // item.
  ASSERT_EQ(list->childCount(), int(s.g.view->visible().size()));
  ASSERT_GE(list->childCount(), 3);
  QAccessibleInterface* first = list->child(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::Graphic);
  EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("a.jpg"));
  EXPECT_EQ(first->parent(), list);
  EXPECT_EQ(list->indexOfChild(first), 0);
  EXPECT_TRUE(first->state().selectable);
  EXPECT_FALSE(first->state().selected);
  EXPECT_TRUE(list->child(1)->state().selected);

  // Pressing a tile selects it alone and tells the pane.
  QAccessibleActionInterface* press = list->child(2)->actionInterface();
  ASSERT_NE(press, nullptr);
  EXPECT_TRUE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // Taken before the press, so that the check counts only the call the press causes.
  const int picked = s.picked;
  press->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(s.g.selected(), (std::vector<int>{2}));
  EXPECT_EQ(s.picked, picked + 1);

  // The more button is a menu button; pressing it opens the tile's menu.
  QAccessibleInterface* more = first->child(0);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->role(), QAccessible::ButtonMenu);
  EXPECT_EQ(more->text(QAccessible::Name), QStringLiteral("More actions"));
  EXPECT_EQ(more->parent(), first);
  ASSERT_NE(more->actionInterface(), nullptr);
  more->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(s.menus, 1);
  // Tile 0 was not in the selection {2}, so its button selected it alone before asking for the
  // menu.
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0}));
}

TEST(GalleryCollection, TheViewportPaintsTheTilesWithoutWidgetsOfTheirOwn) {
  Shown s;
  s.g.select({1}, false);
  // Tiles still loading or fading would give other pixels than the ones checked below.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& [i, t] : s.g.view->visible())
      if (!t->finished()) return false;
    return true;
  }));
  int shownWidgets = 0;
  for (QWidget* w : s.g.view->viewport()->findChildren<QWidget*>()) shownWidgets += w->isVisible() ? 1 : 0;
  EXPECT_EQ(shownWidgets, 0) << "nothing on screen is a widget while nothing is hovered or renamed";
  // Hovered and renamed tiles take their widgets, drawn over the painted tiles.
  s.g.tile(2)->edit([](std::optional<QString>) {});
  const QImage img = s.g.grab().toImage();
  // Set KIT_GRABS to a folder to keep the picture and look at it by eye.
  if (const QString dir = qEnvironmentVariable("KIT_GRABS"); !dir.isEmpty()) img.save(dir + "/gallery.png");
  // Tile frames count from the viewport while the grab is of the whole gallery, so every point is
  // shifted by where the viewport sits in it.
  const QPoint origin = s.g.view->viewport()->mapTo(&s.g, QPoint(0, 0));
  for (const auto& [i, t] : s.g.view->visible()) {
    // The same formula the fixture's engine paints with, so each tile must show the colour of its
    // own name and not a neighbour's.
    const QColor picture = QColor::fromHsv(int(qHash(s.g.items()[size_t(i)].name) % 360), 160, 220);
    const QPoint mid = origin + t->frame().topLeft() + t->pictureRect().center().toPoint();
    EXPECT_LT(std::abs(img.pixelColor(mid).hue() - picture.hue()), 4) << i;
    // The ring of the selected tile 4.5 points left of its picture.
    const QColor left = img.pixelColor(origin + t->frame().topLeft() + QPoint(-5, 60));
    // Checked both ways: tile 1 must have the ring and no other tile on screen may.
    EXPECT_EQ(left == Theme::accent(), i == 1) << i;
  }
}
