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

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "thumbs/Thumbs.h"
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

QStringList onlinePreviewFiles() {
  return QDir(QDir::tempPath()).entryList({"redave-rodaza-online-*"}, QDir::Files);
}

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

  EXPECT_TRUE(Files::online(cloudPath));  // nothing was downloaded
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
}

namespace {

// A stand-in pane: a list of items it serves, the keys it takes and what it was asked.
struct Pane : QObject {
  std::vector<Item> items;
  bool takesKeys = false;
  int keys = 0;
  QuickLook::Control control() {
    QuickLook::Control c;
    c.owner = this;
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
  ASSERT_TRUE(waitFor([&] { return paints > 0; }));
  EXPECT_EQ(look->shownPicture().size(), QSize(600, 400));

  // The pane takes the arrows first; what it leaves moves through the items.
  pane.takesKeys = true;
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->currentIndex(), 0);
  pane.takesKeys = false;
  key(look, Qt::Key_Right);
  EXPECT_EQ(look->currentIndex(), 1);
  EXPECT_EQ(look->shownTitle(), "b.txt");
  ASSERT_TRUE(waitFor([&] { return look->shownText().has_value(); }));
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
