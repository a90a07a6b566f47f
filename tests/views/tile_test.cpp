#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>
#include <semaphore>

#include "gallery_fixture.h"
#include "kit/NameField.h"
#include "kit/Theme.h"
#include "views/Badge.h"
#include "views/MoreButton.h"
#include "views/ScrubBar.h"
#include "views/TileView.h"

using namespace gallery_fixture;

namespace {

// A ground for tiles, painted like the gallery's, that paints its tiles as the gallery does.
class Host : public QWidget {
public:
  Host() { resize(700, 330); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::bg().in(this));
    for (TileView* t : findChildren<TileView*>(Qt::FindDirectChildrenOnly)) t->paint(p);
  }
};

struct Tiles {
  Engine engine;
  Folder folder;
  Host host;
  TileView::Scrubbers scrubbers = TileView::videoFrames;  // what tiles made from now on scrub through
  Tiles() { host.show(); }
  // A tile with a 300 x 200 picture area at (x, 20).
  TileView* tile(int x = 20, int w = 300, int h = 200) {
    auto* t = new TileView(&host, engine.tiles(scrubbers));
    t->setFrame(QRect(x, 20, w, h + TileView::caption));
    t->setVisible(true);
    return t;
  }
  MediaInfo facts(double w, double h, std::optional<double> duration = {}) {
    MediaInfo m;
    m.width = w;
    m.height = h;
    m.duration = duration;
    return m;
  }
};

QImage grabbed(QWidget& w, const QString& name) {
  const QImage img = w.grab().toImage();
  const QString dir = qEnvironmentVariable("KIT_GRABS");
  if (!dir.isEmpty()) img.save(dir + "/" + name + ".png");
  return img;
}

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A frame source whose frame for a moment is a grey of that many seconds.
std::unique_ptr<Scrubber> greys(const Item&, double length, double) {
  return std::make_unique<Scrubber>(length, [](double seconds) -> std::optional<QImage> {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(int(seconds) % 256, int(seconds) % 256, int(seconds) % 256));
    return image;
  });
}

}  // namespace

TEST(Tile, LooksInBothAppearances) {
  for (Theme::Look look : {Theme::Look::light, Theme::Look::dark}) {
    Theme::setLook(look);
    Tiles s;
    s.engine.failing.insert(QStringLiteral("broken.jpg"));
    s.host.resize(1400, 330);

    TileView* picture = s.tile(20, 300, 200);
    Item tagged = s.folder.item(QStringLiteral("a rather long name of a picture.jpg"));
    tagged.tags = QStringList{"Red", "Blue", "No colour", "Green", "Purple"};
    picture->show(tagged, s.facts(3000, 2000), std::nullopt);
    picture->setSelected(true);

    TileView* broken = s.tile(340, 300, 200);
    broken->show(s.folder.item(QStringLiteral("broken.jpg")), std::nullopt, std::nullopt);

    TileView* video = s.tile(660, 300, 200);
    video->show(s.folder.item(QStringLiteral("clip.mp4")), s.facts(1920, 1080, 75.0), std::nullopt);

    TileView* online = s.tile(980, 300, 200);
    Item far = s.folder.item(QStringLiteral("far.jpg"));
    far.online = true;
    online->show(far, s.facts(600, 400), std::nullopt);

    ASSERT_TRUE(waitFor([&] {
      return picture->finished() && broken->failed() && broken->finished() && video->finished() && online->finished();
    }));
    const std::string name = look == Theme::Look::dark ? "tiles-dark" : "tiles-light";
    const QImage img = grabbed(s.host, QString::fromStdString(name));
    const QColor ground = Theme::bg().in(&s.host);
    const QColor accent = Theme::accent();
    // The ring 4.5 points left of the selected picture, none beside the others.
    EXPECT_LT(distance(img.pixelColor(20 - 5, 120), accent), 60) << name;
    EXPECT_LT(distance(img.pixelColor(340 - 5, 120), ground), 10) << name;
    // Only coloured tags get dots, and only three of them.
    EXPECT_EQ(picture->names()->tags.size(), 4u);
    // The failed picture shows the type icon in a square of 0.45 x 200 = 90 points.
    EXPECT_EQ(broken->pictureRect(), QRectF(105, 55, 90, 90));
    // A video shows its length; an online-only file its cloud.
    EXPECT_TRUE(video->badge()->visible);
    EXPECT_EQ(video->badge()->text, QStringLiteral("1:15"));
    EXPECT_FALSE(picture->badge()->visible);
    EXPECT_TRUE(online->cloud()->visible);
    EXPECT_FALSE(picture->cloud()->visible);
    EXPECT_EQ(video->accessibleName(), QStringLiteral("clip.mp4, video, 1:15"));
    EXPECT_EQ(online->accessibleName(), QStringLiteral("far.jpg, online only"));
  }
  Theme::setLook(Theme::Look::light);
}

TEST(Tile, PictureRectangles) {
  Tiles s;
  struct Case {
    const char* name;
    QSize thumb;
    MediaInfo facts;
    bool vector;
    QRectF want;
  } cases[] = {
      // Smaller than the area: one point per pixel, centred.
      {"small.jpg", {100, 50}, s.facts(100, 50), false, QRectF(100, 75, 100, 50)},
      // The facts' size counts too: a 1000-pixel picture with a small thumbnail fills.
      {"big.jpg", {100, 50}, s.facts(1000, 500), false, QRectF(0, 0, 300, 200)},
      {"drawing.svg", {100, 50}, s.facts(100, 50), true, QRectF(0, 0, 300, 200)},
      {"movie.mp4", {100, 50}, s.facts(100, 50, 3.0), false, QRectF(0, 0, 300, 200)},
  };
  for (Case& c : cases) {
    s.engine.sizes.insert(c.name, c.thumb);
    c.facts.vector = c.vector;
    TileView* t = s.tile();
    t->show(s.folder.item(c.name), c.facts, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return t->image().has_value(); })) << c.name;
    EXPECT_EQ(t->pictureRect(), c.want) << c.name;
    delete t;
  }
  // Files that are not media sit inset in their box.
  TileView* t = s.tile();
  t->show(s.folder.item("notes.txt"), std::nullopt, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
  EXPECT_EQ(t->pictureRect(), QRectF(22, 20, 256, 160));
}

TEST(Tile, TheBoxIsCutRoundAtItsFourCorners) {
  Tiles s;
  // A wide thumbnail leaves the box's own ground showing above and below it.
  s.engine.sizes.insert(QStringLiteral("wide.jpg"), QSize(450, 200));
  struct Case {
    const char* name;
    MediaInfo facts;
  } cases[] = {{"fills.jpg", s.facts(3000, 2000)}, {"wide.jpg", s.facts(4500, 2000)}};
  for (const Case& c : cases) {
    TileView* t = s.tile();  // the box is 300 x 200 at (20, 20)
    t->show(s.folder.item(c.name), c.facts, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return t->finished(); })) << c.name;
    const QImage img = grabbed(s.host, QStringLiteral("corners-") + c.name);
    const QColor ground = Theme::bg().in(&s.host);
    for (const QPoint corner : {QPoint(20, 20), QPoint(319, 20), QPoint(20, 219), QPoint(319, 219)}) {
      SCOPED_TRACE(testing::Message() << c.name << " corner " << corner.x() << "," << corner.y());
      // The corner's own pixel shows the ground; four points along either edge the box is whole.
      const int dx = corner.x() < 100 ? 4 : -4, dy = corner.y() < 100 ? 4 : -4;
      EXPECT_LT(distance(img.pixelColor(corner), ground), 10);
      EXPECT_GT(distance(img.pixelColor(corner + QPoint(dx, 0)), ground), 20);
      EXPECT_GT(distance(img.pixelColor(corner + QPoint(0, dy)), ground), 20);
    }
    delete t;
  }
}

TEST(Tile, AReusedTileDropsTheLoadOfItsOldItem) {
  Tiles s;
  s.engine.sizes.insert("first.jpg", QSize(300, 100));
  s.engine.sizes.insert("second.jpg", QSize(100, 300));
  s.engine.hold = true;
  TileView* t = s.tile();
  t->show(s.folder.item("first.jpg"), std::nullopt, std::nullopt);
  ASSERT_TRUE(t->loading());
  ASSERT_TRUE(waitFor([&] { return s.engine.renders == 1; }));
  std::vector<double> shapes;
  t->gotShape = [&](const Item&, double ratio) { shapes.push_back(ratio); };
  t->prepareForReuse();
  EXPECT_FALSE(t->loading());
  t->show(s.folder.item("second.jpg"), std::nullopt, std::nullopt);
  s.engine.hold = false;
  s.engine.go.release(10);
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
  // Both loads have come back, and what they posted is delivered.
  ASSERT_TRUE(waitFor([&] { return s.engine.renders >= 2 && s.engine.idle(); }));
  QApplication::processEvents();
  EXPECT_EQ(t->image()->size(), QSize(100, 300)) << "the first item's picture never shows";
  EXPECT_EQ(t->item()->name, QStringLiteral("second.jpg"));
  // Reuse also cleared gotShape's owner closure; the new shape arrives through it.
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_NEAR(shapes[0], 1.0 / 3, 1e-9);
}

TEST(Tile, TheSameFileKeepsItsPictureAndAChangedFileStartsAgain) {
  Tiles s;
  TileView* t = s.tile();
  Item item = s.folder.item("same.jpg");
  t->show(item, std::nullopt, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
  const int renders = s.engine.renders;
  t->show(item, s.facts(450, 300), std::nullopt);
  EXPECT_TRUE(t->image().has_value());
  EXPECT_EQ(s.engine.renders, renders);
  item.modified = item.modified.addSecs(5);  // another key
  s.engine.hold = true;
  t->show(item, s.facts(450, 300), std::nullopt);
  EXPECT_FALSE(t->image().has_value()) << "a changed file resets the picture";
  s.engine.hold = false;
  s.engine.go.release(10);
}

TEST(Tile, AReusedTileCancelsItsQueuedRequestSoThatPictureIsNeverRendered) {
  Tiles s;
  const Item queued = s.folder.item("queued.jpg");
  QThreadPool* queue = s.engine.thumbs->queue(Thumbs::route(queued));
  const int workers = queue->maxThreadCount();
  // Every worker of the queue renders a held picture, so what is asked next waits its turn.
  s.engine.hold = true;
  for (int i = 0; i < workers; ++i)
    s.tile(20, 300, 200)->show(s.folder.item(QStringLiteral("busy%1.jpg").arg(i)), s.facts(450, 300), std::nullopt);
  ASSERT_TRUE(waitFor([&] { return s.engine.renders.load() == workers; }));
  TileView* t = s.tile(340, 300, 200);
  t->show(queued, s.facts(450, 300), std::nullopt);
  t->show(s.folder.item("shown.jpg"), s.facts(450, 300), std::nullopt);  // reused while it waits
  s.engine.hold = false;
  s.engine.go.release(1000);
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
  queue->waitForDone();
  std::lock_guard g(s.engine.mutex);
  EXPECT_TRUE(s.engine.rendered.contains("shown.jpg"));
  EXPECT_FALSE(s.engine.rendered.contains("queued.jpg"));
}

TEST(Tile, ANarrowTileAsksForNothingUntilWidened) {
  Tiles s;
  auto* t = new TileView(&s.host, s.engine.tiles());
  t->setFrame(QRect(0, 0, 4, 100));
  t->show(s.folder.item("narrow.jpg"), std::nullopt, std::nullopt);
  EXPECT_FALSE(t->loading());
  EXPECT_EQ(t->step(), 0);
  t->setFrame(QRect(0, 0, 600, 624));
  EXPECT_EQ(t->step(), 1040) << "624 points on a screen of one pixel per point";
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
}

TEST(Tile, AFailedPictureShowsTheTypeIconUntilAThumbnailComes) {
  Tiles s;
  s.engine.failing.insert("odd.jpg");
  TileView* t = s.tile(20, 100, 60);
  t->show(s.folder.item("odd.jpg"), std::nullopt, std::nullopt);
  // The icon is read and scaled on a worker.
  ASSERT_TRUE(waitFor([&] { return t->failed() && !t->contents().isNull(); }));
  EXPECT_EQ(t->pictureRect().size(), QSizeF(32, 32)) << "never smaller than 32";
  s.engine.failing.clear();
  t->setFrame(QRect(20, 20, 700, 524));  // a larger bucket asks again
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
  EXPECT_FALSE(t->failed());
}

// A tile is busy while its picture or a scrubbed frame is on its way, and ends each piece of
// that work by saying so, whatever it gave: a failed thumbnail ends in the type icon, a
// frame that cannot be made in the thumbnail still shown.
TEST(Tile, IsBusyUntilItsPictureOrFrameIsInAndSaysWhenWorkEnds) {
  Tiles s;
  // Frames wait for the test; a frame past the middle cannot be made.
  auto go = std::make_shared<std::counting_semaphore<100>>(0);
  s.scrubbers = [go](const Item&, double length, double) {
    return std::make_unique<Scrubber>(length, [go](double seconds) -> std::optional<QImage> {
      go->acquire();
      if (seconds > 40) return std::nullopt;
      QImage image(64, 36, QImage::Format_RGB32);
      image.fill(Qt::gray);
      return image;
    });
  };
  {
    std::lock_guard g(s.engine.mutex);
    s.engine.failing.insert(QStringLiteral("broken.jpg"));
  }
  s.engine.hold = true;
  struct Case {
    const char* name;
    double scrubTo;  // < 0: no scrubbing
    bool framed;     // a scrubbed frame shows afterwards
  } cases[] = {{"broken.jpg", -1, false}, {"clip.mp4", 0.25, true}, {"late.mp4", 0.75, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileView* t = s.tile();
    int ended = 0;
    bool endedIdle = false;  // the last end left the tile idle
    t->ended = [&] {
      ++ended;
      endedIdle = !t->busy();
    };
    t->show(s.folder.item(c.name), s.facts(1920, 1080, 80.0), std::nullopt);
    EXPECT_TRUE(t->busy());
    s.engine.go.release();
    ASSERT_TRUE(waitFor([&] { return endedIdle; }));
    EXPECT_FALSE(t->busy());
    EXPECT_EQ(t->failed(), c.scrubTo < 0);
    EXPECT_TRUE(t->finished()) << "the box shows its finished picture, a type icon's too";
    if (c.scrubTo >= 0) {
      const QImage thumb = t->contents();
      endedIdle = false;
      t->scrub(c.scrubTo);
      EXPECT_TRUE(t->busy());
      go->release();
      ASSERT_TRUE(waitFor([&] { return endedIdle; }));
      EXPECT_EQ(t->contents() != thumb, c.framed);
    }
    EXPECT_GT(ended, 0);
    delete t;
  }
}

TEST(Tile, ScrubbingShowsFramesAndLeavingRestoresTheThumbnail) {
  Tiles s;
  s.scrubbers = greys;
  TileView* t = s.tile();
  t->show(s.folder.item("clip.mp4"), s.facts(1920, 1080, 80.0), std::nullopt);
  ASSERT_TRUE(waitFor([&] { return t->image().has_value(); }));
  const QImage thumb = *t->image();

  const struct {
    double fraction, part;
    int grey;  // the frame's second: slot trunc(f * 79) of 80 over 80 s
  } cases[] = {
      {1.0, 1.0, 79}, {0.0, 0.0, 0},  {-0.5, 0.0, 0},
      {2.0, 1.0, 79}, {0.5, 0.5, 39}, {std::numeric_limits<double>::quiet_NaN(), 0.0, 0},
  };
  for (auto c : cases) {
    t->scrub(c.fraction);
    EXPECT_TRUE(t->bar()->visible);
    EXPECT_FALSE(t->badge()->visible);
    EXPECT_DOUBLE_EQ(t->bar()->part, c.part) << c.fraction;
    EXPECT_DOUBLE_EQ(t->bar()->length, 80.0);
    ASSERT_TRUE(waitFor([&] { return t->contents().pixelColor(0, 0).red() == c.grey; })) << c.fraction;
  }
  // Made frames come back at once.
  t->scrub(1.0);
  EXPECT_EQ(t->contents().pixelColor(0, 0).red(), 79);
  t->endScrub();
  EXPECT_FALSE(t->scrubbing());
  EXPECT_FALSE(t->bar()->visible);
  EXPECT_TRUE(t->badge()->visible);
  EXPECT_EQ(t->contents(), thumb);
}

TEST(Tile, SomeVideosNeverScrub) {
  Tiles s;
  s.scrubbers = greys;
  Item far = s.folder.item("far.mp4");
  far.online = true;
  const struct {
    Item item;
    std::optional<MediaInfo> facts;
  } cases[] = {
      {far, s.facts(100, 100, 10.0)},
      {s.folder.item("unknown.mp4"), std::nullopt},
      {s.folder.item("still.mp4"), s.facts(100, 100, 0.0)},
      {s.folder.item("picture.jpg"), s.facts(100, 100, 10.0)},
  };
  for (const auto& c : cases) {
    TileView* t = s.tile();
    t->show(c.item, c.facts, std::nullopt);
    t->scrub(0.5);
    EXPECT_FALSE(t->scrubbing()) << c.item.name.toStdString();
    EXPECT_FALSE(t->bar()->visible);
    delete t;
  }
}

TEST(Tile, ThePointerScrubsButNotNearTheMoreButton) {
  Tiles s;
  s.scrubbers = greys;
  TileView* t = s.tile();
  t->show(s.folder.item("clip.mp4"), s.facts(1920, 1080, 80.0), std::nullopt);
  t->move(QPointF(150, 100));
  EXPECT_TRUE(t->scrubbing());
  EXPECT_TRUE(t->more()->isVisible());
  EXPECT_DOUBLE_EQ(t->bar()->part, 0.5);
  // The more button sits at (262, 8, 30, 26); 6 points around it do not scrub.
  t->move(QPointF(258, 20));
  EXPECT_FALSE(t->scrubbing());
  t->move(QPointF(150, 100));
  EXPECT_TRUE(t->scrubbing());
  t->move(QPointF(150, 210));  // the name line, outside the picture
  EXPECT_FALSE(t->scrubbing());
  EXPECT_FALSE(t->more()->isVisible());
}

TEST(Tile, RenamingInPlace) {
  Tiles s;
  TileView* t = s.tile();
  t->show(s.folder.item("holiday.photo.jpg"), std::nullopt, std::nullopt);
  const struct {
    int key;  // 0: focus leaves the field
    std::optional<QString> want;
  } cases[] = {{Qt::Key_Escape, std::nullopt}, {Qt::Key_Return, "beach.jpg"}, {0, "beach.jpg"}};
  for (const auto& c : cases) {
    std::vector<std::optional<QString>> got;
    t->edit([&](std::optional<QString> text) { got.push_back(text); });
    ASSERT_NE(t->editor(), nullptr);
    EXPECT_FALSE(t->names()->visible);
    EXPECT_EQ(t->editor()->selectedText(), QStringLiteral("holiday.photo")) << "the base is selected";
    t->editor()->setText("beach.jpg");
    if (c.key) {
      QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(t->editor(), &e);
    } else {
      QFocusEvent e(QEvent::FocusOut);
      QApplication::sendEvent(t->editor(), &e);
      ASSERT_TRUE(waitFor([&] { return !got.empty(); }));
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.want);
    EXPECT_EQ(t->editor(), nullptr);
    EXPECT_TRUE(t->names()->visible);
  }
}

namespace {

// Pointer events for a more button at (10, 10) of its window.
struct Pointer {
  MoreButton* b;
  QPointF global{15, 15};
  void enter() {
    QEnterEvent e(QPointF(5, 5), global, global);
    QApplication::sendEvent(b, &e);
  }
  // A move to another point of the screen, or to the same one (no motion).
  void move(bool motion = true) {
    if (motion) global += QPointF(1, 0);
    QMouseEvent e(QEvent::MouseMove, b->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
  void leave() {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(b, &e);
  }
  void press() {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
};

}  // namespace

TEST(MoreButton, OpensAfterThePointerRestsOnItOrOnAClick) {
  Tiles s;
  ASSERT_TRUE(waitFor([&] { return s.host.isActiveWindow(); }));
  auto* b = new MoreButton(&s.host);
  b->setGeometry(10, 10, 30, 26);
  b->show();
  int opened = 0;
  b->press = [&](MoreButton*) { ++opened; };
  Pointer at{b};

  // Whether an opening is pending is the timer's state, so no step here races the rest.
  at.enter();
  at.move();
  EXPECT_TRUE(b->wait->isActive()) << "a rest starts";
  at.leave();
  EXPECT_FALSE(b->wait->isActive()) << "leaving before 0.35 s opens nothing";
  EXPECT_EQ(opened, 0);

  at.enter();
  at.move();
  ASSERT_TRUE(waitFor([&] { return opened == 1; })) << "resting opens";
  EXPECT_FALSE(b->wait->isActive()) << "once";
  EXPECT_FALSE(b->hover);

  at.leave();
  at.enter();
  at.move();
  at.press();
  EXPECT_EQ(opened, 2) << "a click opens at once";
  EXPECT_FALSE(b->wait->isActive()) << "and cancels the pending opening";

  at.leave();
  at.enter();
  at.move();
  b->hide();
  EXPECT_FALSE(b->wait->isActive()) << "a hidden button never opens by hovering";
  EXPECT_EQ(opened, 2);
}

TEST(MoreButton, ARestCountsOnlyFromThePointersOwnMotionInTheActiveWindow) {
  Tiles s;
  ASSERT_TRUE(waitFor([&] { return s.host.isActiveWindow(); }));
  auto* b = new MoreButton(&s.host);
  b->setGeometry(10, 10, 30, 26);
  int opened = 0;
  b->press = [&](MoreButton*) { ++opened; };
  Pointer at{b, QCursor::pos()};

  // The button appears under a pointer that does not move (the tiles scrolled beneath it):
  // entering, or a move event at the same place, is no rest.
  b->show();
  at.enter();
  EXPECT_FALSE(b->wait->isActive());
  at.move(false);
  EXPECT_FALSE(b->wait->isActive());
  EXPECT_EQ(opened, 0);
  at.move();
  ASSERT_TRUE(waitFor([&] { return opened == 1; })) << "the pointer's own motion starts the rest";

  // In a window in the background the pointer rests in vain.
  QWidget front;
  front.resize(100, 100);
  front.show();
  front.activateWindow();
  ASSERT_TRUE(waitFor([&] { return front.isActiveWindow() && !s.host.isActiveWindow(); }));
  at.leave();
  at.enter();
  at.move();
  EXPECT_FALSE(b->wait->isActive());
  EXPECT_EQ(opened, 1);
}

TEST(ScrubBar, TimesOnlyWhenWideAndProgressAtLeastFourPoints) {
  auto painted = [](double width) {
    QImage img(int(width), 68, QImage::Format_RGB32);
    img.fill(Qt::black);
    ScrubBar bar;
    bar.frame = QRectF(0, 0, width, 68);
    bar.length = 75;
    bar.part = 0;
    bar.visible = true;
    QPainter p(&img);
    bar.paint(p);
    return img;
  };
  auto whiteIn = [](const QImage& img, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (img.pixelColor(x, y).lightness() > 240) ++n;
    return n;
  };
  const QImage w = painted(200);
  const QImage n = painted(90);
  EXPECT_GT(whiteIn(w, QRect(10, 32, 60, 16)), 10) << "the current time";
  EXPECT_GT(whiteIn(w, QRect(140, 32, 50, 16)), 10) << "the total time";
  EXPECT_EQ(whiteIn(n, QRect(0, 32, 90, 16)), 0);
  // The progress pill at part 0 is 4 points of white at x 10.
  EXPECT_GT(w.pixelColor(12, 56).lightness(), 230);
  EXPECT_LT(w.pixelColor(20, 56).lightness(), 200);
}
