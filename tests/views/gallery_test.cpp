/*
 * Drives a Gallery through fills, scrolling, selection, keys and thumbnails and checks what it
 * then holds and shows. Every test works on a Shown, which joins the gallery to an engine and
 * facts the test can hold back. Items go in through fill, which lays out rows before it returns,
 * from known facts or from fallback ratios. Probed facts and finished pictures come later from
 * background queues through the event loop, and facts may reshape the rows. A test that holds them
 * back has to release them and then wait or run events before it reads the result.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QThread>

#include "gallery_fixture.h"
#include "views/Gallery.h"
#include "views/GalleryCollection.h"
#include "views/TileView.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "platform/Queues.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace gallery_fixture;

namespace {

// A gallery 1040 points wide, so rows are laid out in 1000, on screen with a known engine.
struct Shown {
  // Engine, facts and folder stand above g because members are built in this order: g takes its
  // services from the first two in its constructor, and at the end it is destroyed before them.
  Engine engine;
  Facts facts;
  Folder folder;
  Gallery g;
  QObject pane;  // stands for the owning pane
  // Counts of what the gallery tells its pane: picked goes up with each selectionChanged, chose
  // with each choosing. A test sets picked back to 0 just before the step it measures, since
  // earlier steps may have counted too.
  int picked = 0;
  int chose = 0;
  // One entry per call of open, so the size tells how often the gallery opened something and the
  // entry tells what.
  std::vector<std::vector<Item>> opened;

  // The closures capture this, so a Shown has to stay where it was built. Setting browser matters
  // as much as the closures: once it is null, the gallery no longer calls them.
  Shown() : g(nullptr, facts.services(engine.tiles())) {
    g.browser = &pane;
    g.pane.selectionChanged = [this] { ++picked; };
    g.pane.choosing = [this] { ++chose; };
    g.pane.open = [this](const std::vector<Item>& items) { opened.push_back(items); };
    g.resize(1040, 800);
    g.show();
  }
  // Items whose facts are known before the fill, each of ratio 1.5 unless given.
  std::vector<Item> known(const QStringList& names, double ratio = 1.5) {
    std::vector<Item> out = folder.items(names);
    for (const Item& item : out) {
      MediaInfo m;
      // With the usual ratio this gives 450 by 300. The facts go straight into the gallery's own
      // store under the item's key, so known has to run before the fill that should find them.
      m.width = 300 * ratio;
      m.height = 300;
      g.infos.insert(item.key(), m);
    }
    return out;
  }
  QStringList names(int n, const QString& prefix = QStringLiteral("p")) {
    QStringList out;
    // Numbers are padded to three digits, so names(4) gives p000.jpg to p003.jpg. Another prefix
    // gives a list that has no file in common with the first.
    for (int i = 0; i < n; ++i) out << QStringLiteral("%1%2.jpg").arg(prefix).arg(i, 3, 10, QChar('0'));
    return out;
  }
  // Hands the event to the gallery's key method directly, so keyboard focus plays no part. The
  // result tells whether the gallery took the key or left it to others.
  bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    return g.key(&e);
  }
  // Taking this from the top of a frame in the grid gives the tile's place on screen, which is how
  // the tests below compare positions across a relayout.
  int top() const { return g.view->verticalScrollBar()->value(); }
};

}  // namespace

TEST(Gallery, KnownFactsPublishBeforeFillReturns) {
  Shown s;
  QStringList timings;
  s.g.timing = [&](const QString& t) { timings << t; };
  bool done = false;
  // All four items are known, so nothing has to be probed and the callback runs inside fill,
  // without a turn of the event loop.
  s.g.fill(s.known(s.names(4)), QStringLiteral("Pictures"), false, nullptr, false, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(s.facts.asked.load(), 0);
  // Three tiles of ratio 1.5 fill the first row: 3 × 324 plus two gaps of 14 is 1000, and 324 /
  // 1.5 gives the height of 216. The caption adds 24 below, and the fourth tile starts a second
  // row.
  ASSERT_EQ(s.g.grid.count(), 4);
  // A headline pushes the first row down to 36.
  EXPECT_EQ(s.g.grid.attr(0), QRect(20, 36, 324, 216 + 24));
  EXPECT_FALSE(s.g.headline->isHidden());
  EXPECT_EQ(s.g.view->visible().size(), 4u);
  EXPECT_TRUE(timings.contains(QStringLiteral("rows laid out (4 items)")));
}

TEST(Gallery, AnEmptyFillClearsAndGoesBackToTheTop) {
  Shown s;
  s.g.fill(s.known(s.names(60)), std::nullopt, false, nullptr, false);
  // Scrolled away first, so that the 0 further down is the work of the empty fill and not just the
  // starting position.
  s.g.view->scrollTo(900);
  ASSERT_GT(s.top(), 0);
  bool done = false;
  s.g.fill(std::vector<Item>(), QStringLiteral("Title"), false, nullptr, false, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(s.g.headline->isHidden()) << "a title without items shows no headline";
  EXPECT_EQ(s.top(), 0);
  EXPECT_TRUE(s.g.view->visible().empty());
  // A grid without rows still has a height of 8, not 0.
  EXPECT_EQ(s.g.grid.rows.height, 8);
}

TEST(Gallery, ProbedFactsShapeTheRows) {
  Shown s;
  s.facts.set(QStringLiteral("tall.jpg"), 300, 600);
  s.facts.set(QStringLiteral("wide.jpg"), 900, 300);
  bool done = false;
  s.g.fill(s.folder.items({"tall.jpg", "wide.jpg", "notes.txt"}), std::nullopt, false, nullptr, false,
           [&] { done = true; });
  EXPECT_TRUE(done) << "the rows go up before the facts are in";
  // The wait names only the two media files. The text file gets no facts at all, so waiting for it
  // as well would run into the time limit.
  ASSERT_TRUE(waitFor([&] { return s.g.info(s.g.items()[0]) && s.g.info(s.g.items()[1]); }));
  EXPECT_EQ(s.facts.asked.load(), 2) << "only media are probed";
  // Ratios are compared instead of sizes, because a tile's size also depends on what shares its
  // row: 300 by 600 gives 0.5 and 900 by 300 gives 3.
  const auto& f = s.g.grid.rows.frames;
  ASSERT_EQ(f.size(), 3u);
  EXPECT_NEAR(f[0].width() / f[0].height(), 0.5, 1e-9);
  EXPECT_NEAR(f[1].width() / f[1].height(), 3.0, 1e-9);
  EXPECT_NEAR(f[2].width() / f[2].height(), 0.8, 1e-9) << "other files stand at 0.8";
  EXPECT_TRUE(s.g.info(s.g.items()[0]).has_value());
  EXPECT_FALSE(s.g.info(s.g.items()[2]).has_value());
}

TEST(Gallery, ASlowProbePublishesWithFallbacksAndReshapesOnce) {
  Shown s;
  s.facts.set(QStringLiteral("clip.mp4"), 1000, 1000, 12.0);
  // Set before the fill, or the probe could be finished before the fallback shape is looked at.
  s.facts.hold = true;
  int done = 0;
  s.g.fill(s.folder.items({"clip.mp4"}), std::nullopt, false, nullptr, false, [&] { ++done; });
  EXPECT_EQ(done, 1) << "published while the probe is still held";
  // A video without facts stands at 16:9. The 1000 by 1000 facts turn that into 1.0 once they are
  // released.
  EXPECT_NEAR(s.g.grid.rows.frames[0].width() / s.g.grid.rows.frames[0].height(), 16.0 / 9, 1e-9);
  s.facts.release();
  ASSERT_TRUE(waitFor([&] { return s.g.info(s.g.items()[0]).has_value(); }));
  EXPECT_NEAR(s.g.grid.rows.frames[0].width() / s.g.grid.rows.frames[0].height(), 1.0, 1e-9);
  // Every probe is back and what it posted delivered: none publishes again.
  ASSERT_TRUE(Queues::userInitiated()->waitForDone(30000));
  QCoreApplication::processEvents();
  EXPECT_EQ(done, 1);
  // The visible tile was dressed again with the facts (its badge now shows the length).
  ASSERT_NE(s.g.tile(0), nullptr);
  ASSERT_TRUE(s.g.tile(0)->info().has_value());
  EXPECT_EQ(s.g.tile(0)->info()->duration, 12.0);
}

TEST(Gallery, AnOvertakenProbeStopsEarlyAndWhatItFoundIsKept) {
  Shown s;
  // Chunks of 8 are read on at most one thread per core plus the probe's own; with four times
  // as many chunks, a probe that did not stop would read far more than those under way.
  const int workers = std::max(2, QThread::idealThreadCount()) + 1;
  // On eight cores this makes 9 workers and 288 items in 36 chunks, of which at most 9 chunks, or
  // 72 items, may be read after the probe is overtaken. The count is a multiple of 8, so no chunk
  // is shorter than the others.
  const int n = 8 * workers * 4;
  const std::vector<Item> slow = s.folder.items(s.names(n, "slow"));
  for (const Item& item : slow) s.facts.set(item.name, 400, 300);
  s.facts.hold = true;
  int firstDone = 0, secondDone = 0;
  s.g.fill(slow, std::nullopt, false, nullptr, false, [&] { ++firstDone; });
  EXPECT_EQ(firstDone, 1) << "shown at once";
  EXPECT_EQ(s.g.items().size(), size_t(n));
  // Without this wait the next fill could overtake a probe that has not read anything yet, and
  // there would be no chunk under way to finish.
  ASSERT_TRUE(waitFor([&] { return s.facts.asked.load() >= 1; }));
  s.g.fill(s.known(s.names(3, "fast")), std::nullopt, false, nullptr, false, [&] { ++secondDone; });
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(s.g.items().size(), 3u);
  // Chunks already under way finish; no other chunk starts.
  s.facts.release();
  ASSERT_TRUE(Queues::userInitiated()->waitForDone(10000)) << "the overtaken probe ends";
  const int asked = s.facts.asked.load();
  EXPECT_GE(asked, 8) << "the chunk under way finishes";
  EXPECT_EQ(asked % 8, 0) << "every chunk that started finishes";
  EXPECT_LE(asked, 8 * workers);
  int kept = 0;
  // The pool being done does not mean the gallery has the facts: they are handed over through the
  // event loop, so the count is taken again until it catches up with what was read.
  ASSERT_TRUE(waitFor([&] {
    kept = 0;
    for (const Item& item : slow) kept += s.g.info(item).has_value();
    return kept == asked;
  })) << "every fact the overtaken probe read is kept: "
      << kept << " of " << asked;
  EXPECT_EQ(s.g.items().size(), 3u) << "the overtaken probe never touches the rows";
  // Going back probes only what is still unknown.
  s.g.fill(slow, std::nullopt, false, nullptr, false);
  ASSERT_TRUE(waitFor([&] {
    for (const Item& item : slow)
      if (!s.g.info(item)) return false;
    return true;
  }));
  // Facts kept from the first probe are not asked for twice. If 72 of 288 were read then, this
  // fill adds the other 216 and the total is exactly n.
  EXPECT_EQ(s.facts.asked.load(), n);
}

TEST(Gallery, ARefillWithTheSameItemsKeepsSelectionScrollAndTiles) {
  Shown s;
  const auto items = s.known(s.names(60));
  s.g.fill(items, std::nullopt, false, nullptr, false);
  s.g.view->scrollTo(2500);
  s.g.select({31, 32}, false);
  const int top = s.top();
  // The pointer itself is remembered, since a tile that was thrown away and rebuilt would show the
  // same item and could not be told apart by its contents.
  TileView* shown = s.g.tile(31);
  ASSERT_NE(shown, nullptr);
  s.picked = 0;
  bool done = false;
  // The fifth argument is true for a refill, which keeps selection and scroll position. With
  // false, as in the fill above, the gallery starts again from the top.
  s.g.fill(items, std::nullopt, false, nullptr, true, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(s.top(), top);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{31, 32}));
  EXPECT_EQ(s.g.tile(31), shown) << "dressed in place, not reloaded";
  EXPECT_EQ(s.picked, 0) << "a refill does not count as the user's choice";
}

TEST(Gallery, ARefillWithAChangedListKeepsTheSelectedFilesWhereverTheyMoved) {
  Shown s;
  auto items = s.known(s.names(60));
  s.g.fill(items, std::nullopt, false, nullptr, false);
  s.g.view->scrollTo(1000);
  s.g.select({30, 45}, false);
  // Distance from the top of the viewport to the selected tile. It is measured on screen because
  // positions in the content may change with the new list.
  const double before = s.g.grid.rows.frames[30].top() - s.top();
  // Two new files in front; item 45 is gone.
  auto fresh = s.known({"new1.jpg", "new2.jpg"});
  std::vector<Item> changed = fresh;
  for (int i = 0; i < 60; ++i)
    if (i != 45) changed.push_back(items[size_t(i)]);
  s.g.fill(changed, std::nullopt, false, nullptr, true);
  // Two files in front move item 30 to 32. Item 45 is no longer in the list, so it drops out of
  // the selection without another tile taking its place.
  EXPECT_EQ(s.g.selected(), (std::vector<int>{32}));
  EXPECT_NEAR(s.g.grid.rows.frames[32].top() - s.top(), before, 1.0)
      << "the selected tile stays where it was on screen";
}

TEST(Gallery, AFreshFillScrollsToTheTop) {
  Shown s;
  s.g.fill(s.known(s.names(60)), std::nullopt, false, nullptr, false);
  s.g.view->scrollTo(1000);
  s.g.select({30}, false);
  // The prefix q makes this a list without any of the earlier files, and false marks it as a fresh
  // fill, so neither the scroll position nor item 30 is carried over.
  s.g.fill(s.known(s.names(50, "q")), std::nullopt, false, nullptr, false);
  EXPECT_EQ(s.top(), 0);
  EXPECT_TRUE(s.g.selected().empty());
}

TEST(Gallery, ChangingTheRowHeightKeepsTheTopTile) {
  Shown s;
  s.g.fill(s.known(s.names(90)), std::nullopt, false, nullptr, false);
  s.g.view->scrollTo(2000);
  // The anchor pairs the path of a tile near the top with that tile's distance from the top of the
  // viewport. It is taken before the height changes, as the expected value for the end.
  const auto anchor = s.g.anchor();
  ASSERT_TRUE(anchor.has_value());
  const double height = s.g.grid.rows.height;
  s.g.setTarget(262);  // unchanged: nothing happens
  EXPECT_EQ(s.g.grid.rows.height, height);
  s.g.setTarget(180);
  EXPECT_NE(s.g.grid.rows.height, height);
  int index = -1;
  // The anchor knows its tile by path only, so the index needed to read the new frame is looked up
  // here.
  for (int i = 0; i < int(s.g.items().size()); ++i)
    if (s.g.items()[size_t(i)].path() == anchor->first) index = i;
  ASSERT_GE(index, 0);
  EXPECT_NEAR(s.g.grid.rows.frames[size_t(index)].top() - s.top(), anchor->second, 1.0);
}

TEST(Gallery, NearTheTopThereIsNoAnchor) {
  Shown s;
  s.g.fill(s.known(s.names(30)), std::nullopt, false, nullptr, false);
  s.g.view->scrollTo(8);
  // The limit itself still counts as the top: at 8 there is no anchor, at 9 there is one.
  EXPECT_FALSE(s.g.anchor().has_value());
  s.g.view->scrollTo(9);
  EXPECT_TRUE(s.g.anchor().has_value());
}

TEST(Gallery, ResizingLaysOutOncePerWidth) {
  Shown s;
  s.g.fill(s.known(s.names(10)), std::nullopt, false, nullptr, false);
  EXPECT_EQ(s.g.lastWidth, 1040);
  s.g.resize(740, 800);
  EXPECT_EQ(s.g.lastWidth, 740);
  // Tiles have to end before the 20 point margin on the right. The extra 1 leaves room for
  // rounding to whole points, so 721 is the last value allowed.
  for (int i : {0, 1, 2}) EXPECT_LE(s.g.grid.attr(i)->right(), 740 - 20 + 1);
}

TEST(Gallery, RevealScrollsOnlyWhenNeeded) {
  Shown s;
  s.g.fill(s.known(s.names(90)), std::nullopt, false, nullptr, false);
  const double vh = s.g.view->viewport()->height();
  s.g.reveal(1);
  EXPECT_EQ(s.top(), 0) << "a visible tile does not scroll";
  s.g.reveal(60);  // below: its caption and 12 points show at the bottom
  // This is a QRectF, whose bottom is top plus height, without the minus one of QRect. The sum
  // below relies on that.
  const QRectF f = s.g.grid.rows.frames[60];
  EXPECT_NEAR(s.top(), f.bottom() + 24 + 12 - vh, 1.0);
  s.g.reveal(3);  // above: 10 points over it
  EXPECT_NEAR(s.top(), s.g.grid.rows.frames[3].top() - 10, 1.0);
}

TEST(Gallery, ArrowKeysRunAlongAndAcrossRows) {
  Shown s;
  // Rows of three: 0-2, 3-5, 6-8, 9-11 ...
  s.g.fill(s.known(s.names(12)), std::nullopt, false, nullptr, false);
  // Nothing is selected yet, so there is no tile to move from and the first one is taken.
  EXPECT_TRUE(s.press(Qt::Key_Down));
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0})) << "down with nothing selected";
  EXPECT_GT(s.chose, 0);

  // The steps run on one gallery, each from the selection the last one left. With Shift the range
  // runs from a fixed anchor to a moving lead: from 2, Down puts the lead on 5, Left on 4 and Up
  // on 1, which gives 1 to 2.
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    std::vector<int> want;
  } steps[] = {
      {Qt::Key_Right, Qt::NoModifier, {1}},
      {Qt::Key_Right, Qt::NoModifier, {2}},
      {Qt::Key_Right, Qt::NoModifier, {3}},  // past the row's end into the next row
      {Qt::Key_Down, Qt::NoModifier, {6}},
      {Qt::Key_Up, Qt::NoModifier, {3}},
      {Qt::Key_Left, Qt::NoModifier, {2}},
      {Qt::Key_Down, Qt::ShiftModifier, {2, 3, 4, 5}},
      {Qt::Key_Left, Qt::ShiftModifier, {2, 3, 4}},
      {Qt::Key_Up, Qt::ShiftModifier, {1, 2}},  // 4 up is 1: the range runs back past the anchor
      {Qt::Key_Right, Qt::NoModifier, {2}},     // without Shift one tile, from the lead
      {Qt::Key_End, Qt::NoModifier, {11}},
      {Qt::Key_Down, Qt::NoModifier, {11}},  // no row below: a single tile stays
      {Qt::Key_Home, Qt::NoModifier, {0}},
      {Qt::Key_Left, Qt::NoModifier, {0}},
      {Qt::Key_End, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {Qt::Key_Down, Qt::NoModifier, {11}},  // nowhere to go: several collapse to the lead
  };
  for (const Step& st : steps) {
    EXPECT_TRUE(s.press(st.key, st.mods));
    EXPECT_EQ(s.g.selected(), st.want) << "key " << std::hex << st.key;
  }
}

TEST(Gallery, ArrowsAfterABandStartFromTheBandsEnds) {
  // Rows of three: 0-2, 3-5, 6-8, 9-11. A band chose 3 to 7; the keyboard lead is still at 0.
  struct Case {
    // Right and Down start from the band's last tile, Left and Up from its first: 7 + 1 is 8, 7 +
    // 3 is 10, 3 - 1 is 2 and 3 - 3 is 0. Starting from the lead at 0, Right would give 1.
    int key;
    std::vector<int> want;
  } cases[] = {{Qt::Key_Right, {8}}, {Qt::Key_Left, {2}}, {Qt::Key_Down, {10}}, {Qt::Key_Up, {0}}};
  for (const Case& c : cases) {
    Shown s;
    s.g.fill(s.known(s.names(12)), std::nullopt, false, nullptr, false);
    s.g.select(std::vector<int>{0}, false);
    s.g.selection().setLead(0);
    // The band is set on the view itself, past the gallery's own select, so the lead stays behind
    // on 0 as the case needs.
    s.g.view->setSelection({3, 4, 5, 6, 7});
    EXPECT_TRUE(s.press(c.key));
    EXPECT_EQ(s.g.selected(), c.want) << "key " << std::hex << c.key;
  }
}

TEST(Gallery, FixedKeysAndKeysLeftToOthers) {
  Shown s;
  int renamed = 0, rail = 0, look = 0;
  s.g.pane.renameSelection = [&] { ++renamed; };
  s.g.pane.focusRail = [&] { ++rail; };
  s.g.pane.toggleQuickLook = [&] { ++look; };
  EXPECT_TRUE(s.press(Qt::Key_Down)) << "navigation keys are taken even with no items";
  // Typed text is different from navigation keys: with no items there is nothing to find, so the
  // letter is left to others.
  EXPECT_FALSE(s.press(Qt::Key_A, Qt::NoModifier, "a"));
  s.g.fill(s.known(s.names(5)), std::nullopt, false, nullptr, false);
  EXPECT_FALSE(s.press(Qt::Key_A, Qt::ControlModifier, "a")) << "Ctrl-A is the menu's";
  EXPECT_FALSE(s.press(Qt::Key_Right, Qt::MetaModifier));
  EXPECT_FALSE(s.press(Qt::Key_PageDown));
  EXPECT_TRUE(s.press(Qt::Key_Return, Qt::NoModifier, "\r"));
  EXPECT_TRUE(s.press(Qt::Key_Tab, Qt::NoModifier, "\t"));
  EXPECT_TRUE(s.press(Qt::Key_Space, Qt::NoModifier, " "));
  EXPECT_EQ(renamed, 1);
  EXPECT_EQ(rail, 1);
  EXPECT_EQ(look, 1);
  s.g.select({1, 2}, false);
  // The select above may have told the pane already, so counting starts here.
  s.picked = 0;
  EXPECT_TRUE(s.press(Qt::Key_Escape));
  EXPECT_TRUE(s.g.selected().empty());
  EXPECT_EQ(s.picked, 1) << "clearing tells the pane";
  // With the pane gone nothing is told.
  s.g.browser = nullptr;
  // The key still counts as taken although nobody is told, so it does not travel on to another
  // handler.
  EXPECT_TRUE(s.press(Qt::Key_Return, Qt::NoModifier, "\r"));
  EXPECT_EQ(renamed, 1);
}

TEST(Gallery, TypingSelectsByNameWithoutCaseOrAccents) {
  Shown s;
  // Both é and À have to match their plain letters. The order matters as well, since the first
  // name in the list that starts with the typed text wins.
  s.g.fill(s.known({"apple.jpg", "Bébé.jpg", "BÀN.jpg", "bank.jpg", "cat.jpg"}), std::nullopt, false, nullptr, false);
  auto type = [&](const QString& text) { return s.press(Qt::Key_unknown, Qt::NoModifier, text); };
  EXPECT_TRUE(type("b"));
  EXPECT_EQ(s.g.selected(), (std::vector<int>{1}));
  EXPECT_TRUE(type("a"));
  EXPECT_EQ(s.g.selected(), (std::vector<int>{2})) << "\"ba\" matches BÀN first";
  EXPECT_TRUE(type("n"));
  EXPECT_TRUE(type("k"));
  EXPECT_EQ(s.g.selected(), (std::vector<int>{3}));
  // The text is now "bankz", which no name starts with, and the selection stays on bank.jpg
  // instead of being cleared.
  EXPECT_TRUE(type("z")) << "no match still answers true";
  EXPECT_EQ(s.g.selected(), (std::vector<int>{3}));
  // After a pause a new text starts.
  s.g.typedAt = QDateTime::currentDateTimeUtc().addMSecs(-950);
  EXPECT_TRUE(type("c"));
  EXPECT_EQ(s.g.selected(), (std::vector<int>{4}));
  EXPECT_EQ(s.g.selection().lead(), 4);
  s.g.typedAt = QDateTime::currentDateTimeUtc().addMSecs(-800);
  EXPECT_TRUE(type("x"));
  EXPECT_EQ(s.g.typed, QStringLiteral("cx")) << "within 0.9 s the text grows";
  // The delete character arrives as text too, but it cannot be part of a name, so it is refused.
  EXPECT_FALSE(type(QString(QChar(0x7f))));
}

TEST(Gallery, ASpaceInsideATypedNameContinuesItAndAloneTogglesQuickLook) {
  Shown s;
  int look = 0;
  s.g.pane.toggleQuickLook = [&] { ++look; };
  s.g.fill(s.known({"film.jpg", "film 319.jpg", "filmstrip.jpg"}), std::nullopt, false, nullptr, false);
  // All four letters land on film.jpg, the first of three names that start with them. They have to
  // follow each other within 0.9 s, or the space below would not continue the text.
  for (const char* letter : {"f", "i", "l", "m"}) s.press(Qt::Key_unknown, Qt::NoModifier, letter);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{0}));
  EXPECT_TRUE(s.press(Qt::Key_Space, Qt::NoModifier, " "));
  EXPECT_EQ(look, 0);
  EXPECT_EQ(s.g.typed, QStringLiteral("film "));
  // Only "film 319.jpg" starts with "film" and a space, so the selection moves on from film.jpg.
  EXPECT_EQ(s.g.selected(), (std::vector<int>{1}));
  for (const char* digit : {"3", "1", "9"}) s.press(Qt::Key_unknown, Qt::NoModifier, digit);
  EXPECT_EQ(s.g.selected(), (std::vector<int>{1}));
  // After the pause the space is Quick Look's again and the name is not grown.
  s.g.typedAt = QDateTime::currentDateTimeUtc().addMSecs(-950);
  EXPECT_TRUE(s.press(Qt::Key_Space, Qt::NoModifier, " "));
  EXPECT_EQ(look, 1);
  EXPECT_EQ(s.g.typed, QStringLiteral("film 319"));
}

TEST(Gallery, TheToastIsLaidOutAtItsTextsWidth) {
  Shown s;
  const QString text = QStringLiteral("Hidden files are shown");
  for (bool busy : {false, true}) {
    s.g.toast->show(text, busy);
    // The width reaches its goal only after some time, so the test waits until it is within 2
    // points of wide and measures after that.
    ASSERT_TRUE(waitFor([&] { return std::abs(s.g.toast->width() - s.g.toast->wide) < 2; }))
        << "busy " << busy << ": " << s.g.toast->width() << " wide, wants " << s.g.toast->wide;
    EXPECT_GT(s.g.toast->width(), Theme::width(text, Theme::font(14)) + 30);
    EXPECT_NEAR(s.g.toast->geometry().center().x(), s.g.width() / 2, 1);
  }
  // Showing no text hides the toast at once, without a wait.
  s.g.toast->show(std::nullopt, false);
  EXPECT_FALSE(s.g.toast->isVisible());
}

TEST(Gallery, SelectByPathsAndOpen) {
  Shown s;
  const auto items = s.known(s.names(40));
  s.g.fill(items, std::nullopt, false, nullptr, false);
  EXPECT_FALSE(s.g.select(QSet<QString>{QStringLiteral("/nowhere")}));
  // The set has no order of its own. The selection comes out sorted by place in the list, so item
  // 2 stands before item 35.
  EXPECT_TRUE(s.g.select(QSet<QString>{items[35].path(), items[2].path()}));
  EXPECT_EQ(s.g.selected(), (std::vector<int>{2, 35}));
  ASSERT_EQ(s.g.selectedItems().size(), 2u);
  EXPECT_EQ(s.g.selectedItems()[1].path(), items[35].path());
  s.g.open(7);
  // There are only 40 items, so this index is past the end and the call is ignored, which leaves
  // one entry in opened.
  s.g.open(400);
  ASSERT_EQ(s.opened.size(), 1u);
  EXPECT_EQ(s.opened[0][0].path(), items[7].path());
}

TEST(Gallery, TheScreensScrolledToHaveTheirPicturesMadeBeforeTheyShow) {
  Shown s;
  // Every fifth item has no facts yet: it is made only once shown, so its tile reports the
  // shape its thumbnail has.
  const QStringList names = s.names(240);
  std::vector<Item> items;
  for (int i = 0; i < names.size(); ++i)
    items.push_back(i % 5 == 4 ? s.folder.item(names[i]) : s.known({names[i]}).front());
  s.g.fill(items, std::nullopt, false, nullptr, false);
  const int page = s.g.view->viewport()->height();
  struct Case {
    const char* name;
    int from;  // where the scrolling starts; it moves one point towards `to` first
    int to;
  } cases[] = {{"down", 0, 2 * page}, {"up", 8 * page, 6 * page}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.g.view->scrollTo(c.from);
    // One point is enough to tell the gallery which way the user is going, and so on which side
    // pictures have to be made ahead.
    s.g.view->scrollTo(c.from + (c.to > c.from ? 1 : -1));
    // The pictures made ahead have to be finished before the jump, or the check after it would
    // depend on how fast the queue is.
    s.engine.thumbs->queue(Thumbs::Queue::fast)->waitForDone();
    std::set<int> before;
    // Tiles on screen already are left out later, as their pictures say nothing about work done
    // ahead.
    for (const auto& [i, t] : s.g.view->visible()) before.insert(i);
    s.g.view->scrollTo(c.to);
    // No event has run since the scroll: what shows finished was made ahead.
    std::vector<int> fresh;
    for (const auto& [i, t] : s.g.view->visible()) {
      if (before.count(i)) continue;
      fresh.push_back(i);
      EXPECT_EQ(t->finished(), i % 5 != 4) << i;
    }
    EXPECT_GT(fresh.size(), 6u);
    // Now events may run. Tiles without facts get their pictures, and the shape of each is stored
    // under the item's path.
    EXPECT_TRUE(waitFor([&] {
      for (int i : fresh)
        if (i % 5 == 4 && !s.g.shapes.contains(s.g.items()[size_t(i)].path())) return false;
      return true;
    }));
  }
}

// The gallery is idle only once the facts of its fill are in and every tile on screen has its
// picture, also when a thumbnail fails, and the end of the last piece of work is told.
TEST(Gallery, IsIdleOnceItsFactsAndTheTilesOnScreenHaveTheirPictures) {
  Shown s;
  bool endedIdle = false;
  // The state is read inside the callback, so endedIdle shows whether the gallery was already idle
  // when it told the pane, not at some later time.
  s.g.pane.ended = [&] { endedIdle = s.g.idle(); };
  {
    // The set of failing names belongs to the engine, so it is changed under the engine's mutex.
    std::lock_guard g(s.engine.mutex);
    s.engine.failing.insert(QStringLiteral("broken.jpg"));
  }
  s.facts.set(QStringLiteral("a.jpg"), 600, 300);
  s.facts.hold = true;
  s.engine.hold = true;
  s.g.fill(s.folder.items({"a.jpg", "broken.jpg"}), std::nullopt, false, nullptr, false);
  EXPECT_FALSE(s.g.idle());
  s.facts.release();
  ASSERT_TRUE(waitFor([&] { return s.g.info(s.g.items()[0]).has_value(); }));
  // The facts reshaped the rows; the pictures are still held.
  ASSERT_TRUE(Queues::userInitiated()->waitForDone(30000));
  QCoreApplication::processEvents();
  // The facts alone are not enough: both tiles are on screen without a picture, so the gallery
  // still counts as busy and no end has been told.
  EXPECT_FALSE(s.g.idle());
  EXPECT_FALSE(endedIdle);
  s.engine.hold = false;
  s.engine.go.release(100);
  ASSERT_TRUE(waitFor([&] { return endedIdle; }));
  ASSERT_EQ(s.g.view->visible().size(), 2u);
  for (const auto& [i, t] : s.g.view->visible()) {
    EXPECT_TRUE(t->finished()) << i;
    // Item 1 is broken.jpg. A failed picture counts as finished too, otherwise the gallery would
    // never become idle.
    EXPECT_EQ(t->failed(), i == 1) << i;
  }
}

TEST(Gallery, OnlyVisibleTilesHaveWidgetsAndTheyAreReused) {
  Shown s;
  s.g.fill(s.known(s.names(3000)), std::nullopt, false, nullptr, false);
  const size_t first = s.g.view->visible().size();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 40u);
  for (int y = 0; y < 50000; y += 700) s.g.view->scrollTo(y);
  EXPECT_LT(s.g.view->visible().size(), 40u);
  // Spare tiles are children of the viewport as well, so this counts more than the visible ones.
  // The loop passes hundreds of items, and a new widget for each would go far beyond 80.
  EXPECT_LT(s.g.view->viewport()->findChildren<TileView*>().size(), 80);
  for (const auto& [i, t] : s.g.view->visible()) {
    ASSERT_TRUE(t->item().has_value());
    EXPECT_EQ(t->item()->path(), s.g.items()[size_t(i)].path());
    // The grid gives places in the whole content and a tile has its place in the viewport, so the
    // scroll position is taken off. A reused tile that was not moved would show up here.
    EXPECT_EQ(t->frame(), s.g.grid.attr(i)->translated(0, -s.top()));
  }
}
