// The Quick Look window: what it shows for each kind of file, online-only items shown from
// memory only, and how it follows its controlling pane.
#include "browser/QuickLook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "browser/Preview.h"
#include "thumbs/Thumbs.h"
#include "views/Gallery.h"
#include "common/Wait.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

struct Files {
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }

  QString jpeg(const QString& name, int w, int h) const {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    EXPECT_TRUE(img.save(path(name), "JPEG"));
    return path(name);
  }
  QString pdf(const QString& name) const {
    QPdfWriter writer(path(name));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    p.fillRect(QRect(0, 0, 200, 200), Qt::blue);
    writer.newPage();
    p.end();
    return path(name);
  }
  // One page a colour.
  QString pages(const QString& name, const std::vector<QColor>& colours) const {
    QPdfWriter writer(path(name));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    for (size_t i = 0; i < colours.size(); ++i) {
      if (i) writer.newPage();
      p.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), colours[i]);
    }
    p.end();
    return path(name);
  }
  // A second of a blue picture with a tone, or an empty string when ffmpeg cannot make one.
  QString video(const QString& name) const {
    QProcess ff;
    ff.start("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=320x240:d=2", "-f", "lavfi",
                                 "-i", "sine=frequency=440:duration=2", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                                 "-c:a", "aac", "-shortest", path(name)});
    if (!ff.waitForFinished(30000) || ff.exitCode() != 0) return {};
    return path(name);
  }
  QString text(const QString& name, const QByteArray& content) const {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path(name);
  }
  static void markOnline(const QString& p) {
    ASSERT_EQ(::setxattr(QFile::encodeName(p).constData(), "user.dataless", "1", 1, 0), 0);
  }
  static bool online(const QString& p) {
    return ::getxattr(QFile::encodeName(p).constData(), "user.dataless", nullptr, 0) >= 0;
  }
};

Thumb thumb(int longest, QColor colour) {
  QImage img(longest, longest * 2 / 3, QImage::Format_RGB32);
  img.fill(colour);
  return Thumb{img, std::nullopt, longest};
}

QStringList onlinePreviewFiles() { return QDir(QDir::tempPath()).entryList({"redave-rodaza-online-*"}, QDir::Files); }

}  // namespace

TEST(QuickLookItem, OwnFileOrMemoryOnly) {
  Files files;
  QTemporaryDir cache;
  Thumbs::Options options;
  options.dir = cache.path();
  options.pruneDelayMs = -1;
  Thumbs engine(options);

  const auto plain = Item::init(files.jpeg("plain.jpg", 40, 30));
  ASSERT_TRUE(plain);
  const QuickLook::Look own = QuickLook::Look::make(*plain, engine);
  EXPECT_EQ(own.previewItemURL, plain->path());
  EXPECT_EQ(own.previewItemTitle, "plain.jpg");
  EXPECT_FALSE(own.picture);

  const QString cloudPath = files.jpeg("cloud.jpg", 40, 30);
  Files::markOnline(cloudPath);
  const auto cloud = Item::init(cloudPath);
  ASSERT_TRUE(cloud && cloud->online);
  const QStringList before = onlinePreviewFiles();

  // Nothing in memory: the title alone.
  const QuickLook::Look bare = QuickLook::Look::make(*cloud, engine);
  EXPECT_EQ(bare.previewItemTitle, "cloud.jpg" + QuickLook::onlineSuffix());
  EXPECT_FALSE(bare.previewItemURL);
  EXPECT_FALSE(bare.picture);

  // No 520 thumbnail, but a 1040 one: that is shown.
  engine.keep(Thumbs::key(*cloud, 1040), thumb(1040, Qt::green));
  const QuickLook::Look small = QuickLook::Look::make(*cloud, engine);
  ASSERT_TRUE(small.picture);
  EXPECT_EQ(small.picture->width(), 1040);
  EXPECT_FALSE(small.previewItemURL);

  // The flag is tested again when the item says it is local.
  Item stale = *cloud;
  stale.online = false;
  EXPECT_EQ(QuickLook::Look::make(stale, engine).previewItemTitle, "cloud.jpg" + QuickLook::onlineSuffix());

  EXPECT_TRUE(Files::online(cloudPath));    // nothing was downloaded
  EXPECT_EQ(onlinePreviewFiles(), before);  // and nothing written where others could swap it
}

TEST(QuickLookRender, EachKindOfFile) {
  Files files;
  const QString big = files.jpeg("big.jpg", 3000, 2000);
  QuickLook::Preview p = QuickLook::render(big, 1200);
  ASSERT_TRUE(p.picture);
  EXPECT_EQ(std::max(p.picture->width(), p.picture->height()), 1200);
  EXPECT_FALSE(p.text);

  // Never enlarged past the file's own size.
  p = QuickLook::render(files.jpeg("small.jpg", 300, 200), 1200);
  ASSERT_TRUE(p.picture);
  EXPECT_LE(p.picture->width(), 300);

  p = QuickLook::render(files.pdf("two pages.pdf"), 800);
  ASSERT_TRUE(p.picture);
  EXPECT_EQ(std::max(p.picture->width(), p.picture->height()), 800);
  EXPECT_GT(p.picture->height(), p.picture->width());  // A4, upright

  p = QuickLook::render(files.text("notes.txt", "first line\nsecond line\n"), 800);
  ASSERT_TRUE(p.text);
  EXPECT_EQ(*p.text, "first line\nsecond line\n");
  EXPECT_FALSE(p.picture);

  // A FIFO with a text name is never opened, so the worker never blocks on it.
  const QString fifo = files.path("pipe.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  p = QuickLook::render(fifo, 800);
  EXPECT_FALSE(p.text);

  // An online-only file is not read, even when asked directly.
  const QString cloud = files.jpeg("cloud.jpg", 400, 300);
  Files::markOnline(cloud);
  p = QuickLook::render(cloud, 800);
  EXPECT_FALSE(p.picture);
  EXPECT_TRUE(Files::online(cloud));

  EXPECT_FALSE(QuickLook::render(files.path("missing.jpg"), 800).picture);
}

TEST(QuickLookRender, AVideoFrame) {
  Files files;
  const QString clip = files.path("clip.mp4");
  QProcess ff;
  ff.start("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=320x240:d=1", "-pix_fmt",
                               "yuv420p", "-c:v", "libx264", clip});
  if (!ff.waitForFinished(30000) || ff.exitCode() != 0) GTEST_SKIP() << "ffmpeg cannot make a video here";
  const QuickLook::Preview p = QuickLook::render(clip, 1000);
  ASSERT_TRUE(p.picture);
  EXPECT_EQ(p.picture->size(), QSize(320, 240));
  EXPECT_TRUE(p.playable);

  // The player never gets a FIFO, which would block whoever opens it.
  const QString fifo = files.path("pipe.mp4");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(QuickLook::render(fifo, 1000).playable);
}

namespace {

// A stand-in pane: a list of items it serves, the keys it takes and what it was asked.
struct Pane : QObject {
  std::vector<Item> items;
  bool takesKeys = false;
  int keys = 0;
  bool loaded = false;  // the window told it had loaded, and was no longer loading then
  QuickLook::Control control() {
    QuickLook::Control c;
    c.owner = this;
    c.loaded = [this] { loaded = !QuickLook::shared()->loading(); };
    c.numberOfPreviewItems = [this] { return int(items.size()); };
    c.previewItemAt = [this](int i) -> std::optional<QuickLook::Look> {
      if (i < 0 || i >= int(items.size())) return std::nullopt;
      return QuickLook::Look::make(items[size_t(i)]);
    };
    c.handle = [this](QKeyEvent*) {
      ++keys;
      return takesKeys;
    };
    return c;
  }
};

void key(QWidget* w, int k) {
  QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(QuickLookWindow, FollowsItsPane) {
  Files files;
  Pane pane;
  pane.items = {*Item::init(files.jpeg("a.jpg", 600, 400)), *Item::init(files.text("b.txt", "hello"))};
  QuickLook* look = QuickLook::shared();
  EXPECT_EQ(QuickLook::shared(), look);
  look->setControl(pane.control());
  int paints = 0;
  look->painted = [&] { ++paints; };
  look->makeKeyAndOrderFront();
  EXPECT_TRUE(look->isVisible());
  EXPECT_EQ(look->shownTitle(), "a.jpg");
  // Loading until the picture is in, and it says when it is.
  EXPECT_TRUE(look->loading());
  ASSERT_TRUE(waitFor([&] { return pane.loaded; }));
  EXPECT_EQ(look->shownPicture().size(), QSize(600, 400));
  ASSERT_TRUE(waitFor([&] { return paints > 0; }));

  // The pane takes the arrows first; what it leaves moves through the items.
  pane.takesKeys = true;
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->currentIndex(), 0);
  pane.takesKeys = false;
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->currentIndex(), 1);
  EXPECT_EQ(look->shownTitle(), "b.txt");
  pane.loaded = false;
  EXPECT_TRUE(look->loading());
  ASSERT_TRUE(waitFor([&] { return pane.loaded; }));
  ASSERT_TRUE(look->shownText().has_value());
  EXPECT_EQ(*look->shownText(), "hello");
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->currentIndex(), 1);
  EXPECT_EQ(pane.keys, 3);

  // A selection that shrinks while shown: the index follows it.
  pane.items.resize(1);
  look->reloadData();
  EXPECT_EQ(look->currentIndex(), 0);
  EXPECT_EQ(look->shownTitle(), "a.jpg");

  key(look, Qt::Key_Escape);
  EXPECT_FALSE(look->isVisible());
  look->painted = nullptr;  // the window outlives this test, its counter does not
}

TEST(QuickLookWindow, ForgetsAPaneThatIsGone) {
  QuickLook* look = QuickLook::shared();
  {
    Files files;
    Pane pane;
    pane.items = {*Item::init(files.jpeg("a.jpg", 60, 40))};
    look->setControl(pane.control());
    look->reloadData();
    EXPECT_EQ(look->shownTitle(), "a.jpg");
  }
  look->reloadData();
  EXPECT_EQ(look->controller(), nullptr);
  EXPECT_EQ(look->shownTitle(), "");
  key(look, Qt::Key_Right);  // no pane to ask
  look->orderOut();
}

namespace {

QColor middle(const QImage& image) {
  return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

void wheel(QWidget* w, int delta) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(QuickLookWindow, PagesThroughADocument) {
  Files files;
  Pane pane;
  pane.items = {*Item::init(files.pages("three.pdf", {Qt::red, Qt::green, Qt::blue})),
                *Item::init(files.jpeg("after.jpg", 60, 40))};
  QuickLook* look = QuickLook::shared();
  look->setControl(pane.control());
  look->makeKeyAndOrderFront();
  auto showing = [&](int page, QColor colour) {
    return waitFor([&] { return look->shownPage() == page && middle(look->shownPicture()) == colour; });
  };
  ASSERT_TRUE(showing(0, Qt::red));
  EXPECT_EQ(look->shownPages(), 3);

  struct Step {
    const char* what;
    std::function<void()> act;
    int page;
    QColor colour;
  };
  const Step steps[] = {
      {"Page Down", [&] { key(look, Qt::Key_PageDown); }, 1, Qt::green},
      {"a notch of the wheel down", [&] { wheel(look, -120); }, 2, Qt::blue},
      {"Page Down on the last page", [&] { key(look, Qt::Key_PageDown); }, 2, Qt::blue},
      {"Page Up", [&] { key(look, Qt::Key_PageUp); }, 1, Qt::green},
      {"half a notch up", [&] { wheel(look, 60); }, 1, Qt::green},
      {"the other half", [&] { wheel(look, 60); }, 0, Qt::red},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_TRUE(showing(s.page, s.colour)) << s.what;
  }

  // The next item starts with no pages; Page Down there does nothing.
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->shownTitle(), "after.jpg");
  EXPECT_EQ(look->shownPages(), 0);
  key(look, Qt::Key_PageDown);
  EXPECT_EQ(look->shownPage(), 0);
  look->orderOut();
}

TEST(QuickLookWindow, PlaysAVideoAndStopsWhenHidden) {
  Files files;
  const QString clip = files.video("clip.mp4");
  if (clip.isEmpty()) GTEST_SKIP() << "ffmpeg cannot make a video here";
  const QString broken = files.text("broken.mp4", QByteArray(4096, 'x'));
  Pane pane;
  pane.items = {*Item::init(clip), *Item::init(broken), *Item::init(files.jpeg("still.jpg", 60, 40))};
  // The media libraries come in with the first video, not before.
  auto mapped = [] {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
  };
  EXPECT_FALSE(mapped());
  QuickLook* look = QuickLook::shared();
  look->setControl(pane.control());
  look->makeKeyAndOrderFront();
  ASSERT_TRUE(waitFor([&] { return look->playing(); }, 20000));
  EXPECT_TRUE(mapped());

  // What cannot be played is not shown as playing, and the window goes on to the next item.
  key(look, Qt::Key_Right);
  EXPECT_FALSE(look->playing());
  EXPECT_EQ(look->shownTitle(), "broken.mp4");
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->shownTitle(), "still.jpg");
  ASSERT_TRUE(waitFor([&] { return !look->shownPicture().isNull(); }));
  EXPECT_FALSE(look->playing());

  // Hidden, it plays no more; shown again on the video, it plays again.
  look->setCurrentIndex(0);
  ASSERT_TRUE(waitFor([&] { return look->playing(); }, 20000));
  look->orderOut();
  EXPECT_FALSE(look->playing());
  look->makeKeyAndOrderFront();
  EXPECT_TRUE(waitFor([&] { return look->playing(); }, 20000));
  look->orderOut();
}

TEST(QuickLookPreview, ArrowsGoWhereTheSelectionLivesAndOnlyForOneItem) {
  Files files;
  const std::optional<Item> a = Item::init(files.jpeg("a.jpg", 40, 30));
  const std::optional<Item> b = Item::init(files.jpeg("b.jpg", 40, 30));
  ASSERT_TRUE(a && b);
  Gallery gallery;
  std::vector<Item> chosen;
  bool inGallery = false;
  int fileKeys = 0;
  Preview::Pane pane;
  pane.selection = [&] { return chosen; };
  pane.chosenInGallery = [&] { return inGallery; };
  pane.fileKey = [&](QKeyEvent*) {
    ++fileKeys;
    return true;
  };
  pane.window = [] { return nullptr; };
  Preview preview(gallery, pane);
  struct Case {
    const char* what;
    bool inGallery;
    int selected;
    QEvent::Type type;
    int key;
    bool used;  // the file list took the key
  };
  const Case cases[] = {
      {"down in the list", false, 1, QEvent::KeyPress, Qt::Key_Down, true},
      {"up in the list", false, 1, QEvent::KeyPress, Qt::Key_Up, true},
      {"left in the list", false, 1, QEvent::KeyPress, Qt::Key_Left, false},
      {"right in the list", false, 1, QEvent::KeyPress, Qt::Key_Right, false},
      {"two chosen", false, 2, QEvent::KeyPress, Qt::Key_Down, false},
      {"a release", false, 1, QEvent::KeyRelease, Qt::Key_Down, false},
      {"space in the list", false, 1, QEvent::KeyPress, Qt::Key_Space, false},
      {"down in the gallery", true, 1, QEvent::KeyPress, Qt::Key_Down, false},
  };
  for (const Case& c : cases) {
    inGallery = c.inGallery;
    chosen = c.selected == 1 ? std::vector<Item>{*a} : std::vector<Item>{*a, *b};
    fileKeys = 0;
    QKeyEvent e(c.type, c.key, Qt::NoModifier);
    const bool answer = preview.previewKey(&e);
    EXPECT_EQ(fileKeys, c.used ? 1 : 0) << c.what;
    if (!c.inGallery) {
      EXPECT_EQ(answer, c.used) << c.what;
    }
  }
  // The selection at an index, none outside it; no zoom origin for a pane in no window.
  chosen = {*a, *b};
  EXPECT_EQ(preview.numberOfPreviewItems(), 2);
  ASSERT_TRUE(preview.previewItem(1));
  EXPECT_EQ(preview.previewItem(1)->previewItemTitle, "b.jpg");
  EXPECT_FALSE(preview.previewItem(2));
  EXPECT_FALSE(preview.previewItem(-1));
  inGallery = true;
  EXPECT_TRUE(preview.sourceFrameOnScreen(0).isEmpty());
}
