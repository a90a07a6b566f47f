// Thumbnails made from real files, the disk cache and its trim.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QThreadPool>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "Fixtures.h"
#include "files/Disk.h"
#include "platform/Fs.h"
#include "thumbs/Pictures.h"
#include "thumbs/Thumbs.h"
#include "thumbs/Video.h"
#include "media/Vips.h"

namespace {

Item item(const QString& path) {
  auto i = Item::init(path);
  if (!i) qFatal("no item for %s", qPrintable(path));
  return *i;
}

// An engine with a cache folder of its own; `diskAfter` 0 writes every render to disk.
struct Engine {
  QString dir;
  std::unique_ptr<Thumbs> thumbs;
  explicit Engine(const QString& name, double diskAfter = 0) {
    dir = fixtures::path("cache-" + name);
    Thumbs::Options o;
    o.dir = dir;
    o.diskAfter = diskAfter;
    o.pruneDelayMs = 3600 * 1000;
    thumbs = std::make_unique<Thumbs>(o);
  }
  QStringList files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }
};

QByteArray head(const QString& file, int n) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

}  // namespace

TEST(Render, PicturesAreUprightAndFitTheBucket) {
  Engine e("upright");
  const QString file = fixtures::jpeg("turned.jpg", 800, 600, 6);
  auto t = e.thumbs->make(item(file), 520);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->longest, 520);
  EXPECT_EQ(t->image.size(), QSize(390, 520));
  // Stored left half red; a quarter turn clockwise puts it on top.
  EXPECT_TRUE(isRed(fixtures::average(t->image, {0.2, 0.1, 0.6, 0.3})));
  EXPECT_TRUE(isBlue(fixtures::average(t->image, {0.2, 0.7, 0.6, 0.2})));
  EXPECT_FALSE(t->ground);

  // Never enlarged beyond the picture's own size.
  auto small = e.thumbs->make(item(fixtures::jpeg("small.jpg", 40, 30, 1)), 2080);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->image.size(), QSize(40, 30));
  EXPECT_EQ(small->longest, 2080);
}

TEST(Render, CameraRawFilesWithoutAPreviewAreDecodedUpright) {
  Engine e("raw");
  auto t = e.thumbs->make(item(fixtures::dng("raw.dng", 6)), 520);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->image.size(), QSize(30, 40));
  EXPECT_TRUE(isRed(fixtures::average(t->image, {0.2, 0.1, 0.6, 0.3})));
  EXPECT_TRUE(isBlue(fixtures::average(t->image, {0.2, 0.7, 0.6, 0.2})));
}

TEST(Render, CameraRawPreviewsAreTurnedUprightOnce) {
  // The camera's JPEG preview, stored unturned (left half red, right half blue) and large
  // enough to live in its own memory mapping, so reading it after it was freed would fault.
  QImage stored(600, 400, QImage::Format_RGB888);
  std::mt19937 noise(7);
  for (int y = 0; y < stored.height(); ++y)
    for (int x = 0; x < stored.width(); ++x) {
      const int n = int(noise() % 40);
      stored.setPixelColor(x, y, x < 300 ? QColor(215 + n, n, n) : QColor(n, n, 215 + n));
    }
  QByteArray preview;
  QBuffer buffer(&preview);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(stored.save(&buffer, "JPEG", 100));
  ASSERT_GT(preview.size(), 64 * 1024);
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);

  // The same preview with an Exif block of its own that names no orientation: it then
  // follows the raw file's (without one, LibRaw writes the raw file's into the preview).
  const QByteArray exif("\xff\xe1\x00\x14"
                        "Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0",
                        22);
  const QByteArray ownExif = preview.left(2) + exif + preview.mid(2);

  Engine e("raw-preview");
  struct Case {
    int orientation;
    bool exif;
    QSize size;
  };
  for (const Case& c : {Case{1, false, {520, 347}}, Case{6, false, {347, 520}}, Case{6, true, {347, 520}}}) {
    const int orientation = c.orientation;
    const QString file =
        fixtures::dng(QString("preview%1%2.dng").arg(orientation).arg(c.exif), orientation, c.exif ? ownExif : preview);
    auto t = e.thumbs->make(item(file), 520);
    ASSERT_TRUE(t) << orientation << c.exif;
    EXPECT_EQ(t->image.size(), c.size) << orientation << c.exif;
    if (orientation == 1) {
      EXPECT_TRUE(isRed(fixtures::average(t->image, {0.1, 0.2, 0.3, 0.6})));
      EXPECT_TRUE(isBlue(fixtures::average(t->image, {0.6, 0.2, 0.3, 0.6})));
    } else {  // a quarter turn clockwise puts the left half on top
      EXPECT_TRUE(isRed(fixtures::average(t->image, {0.2, 0.1, 0.6, 0.3})));
      EXPECT_TRUE(isBlue(fixtures::average(t->image, {0.2, 0.7, 0.6, 0.2})));
    }
  }
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

TEST(Render, OddColourModelsComeOutAsSrgb) {
  Engine e("colour");
  auto cmyk = e.thumbs->make(item(fixtures::cmykJpeg("cyan.jpg")), 520);
  ASSERT_TRUE(cmyk);
  const QColor c = fixtures::average(cmyk->image, {0, 0, 1, 1});
  EXPECT_LT(c.red(), 80) << c.name().toStdString();
  EXPECT_GT(c.green(), 120) << c.name().toStdString();
  EXPECT_GT(c.blue(), 180) << c.name().toStdString();

  // Stored red under a profile whose first primary is blue: shown blue.
  auto tagged = e.thumbs->make(item(fixtures::swappedProfileJpeg("tagged.jpg")), 520);
  ASSERT_TRUE(tagged);
  EXPECT_TRUE(isBlue(tagged->image.pixelColor(20, 15))) << tagged->image.pixelColor(20, 15).name().toStdString();

  auto deep = e.thumbs->make(item(fixtures::tiff16("deep.tif")), 520);
  ASSERT_TRUE(deep);
  EXPECT_NE(deep->image.format(), QImage::Format_RGBA64);
  EXPECT_EQ(deep->image.depth(), 32);
  EXPECT_TRUE(isRed(deep->image.pixelColor(5, 5)));
}

TEST(Render, HeifPicturesUseTheirPrimaryImage) {
  Engine e("heif");
  int made = 0;
  for (bool av1 : {false, true}) {
    auto file = fixtures::heif(av1 ? "t.avif" : "t.heic", av1);
    if (!file) continue;
    ++made;
    auto t = e.thumbs->make(item(*file), 520);
    ASSERT_TRUE(t) << file->toStdString();
    EXPECT_EQ(t->image.size(), QSize(64, 48));
    EXPECT_TRUE(isRed(t->image.pixelColor(30, 20))) << file->toStdString();
  }
  if (made == 0) GTEST_SKIP() << "this machine writes neither HEIC nor AVIF";
}

TEST(Render, TransparentPicturesGetAGroundAndAPngCacheFile) {
  Engine e("alpha");
  QImage art(200, 100, QImage::Format_RGBA8888);
  art.fill(Qt::transparent);
  QPainter(&art).fillRect(20, 20, 60, 60, Qt::white);
  const Item pngItem = item(fixtures::png("art.png", art));
  auto t = e.thumbs->make(pngItem, 520);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->ground, Draw::Ground::dark);
  EXPECT_EQ(head(e.thumbs->cacheFile(pngItem, 520), 8), QByteArray("\x89PNG\r\n\x1a\n"));

  const Item photo = item(fixtures::jpeg("photo.jpg", 300, 200, 1));
  ASSERT_TRUE(e.thumbs->make(photo, 520));
  EXPECT_EQ(head(e.thumbs->cacheFile(photo, 520), 3), QByteArray("\xff\xd8\xff"));
}

TEST(Render, CacheFilesAreNamedByTheDigestOfTheKey) {
  Engine e("names");
  const Item photo = item(fixtures::jpeg("named.jpg", 300, 200, 1));
  ASSERT_TRUE(e.thumbs->make(photo, 1040));
  const QStringList files = e.files();
  ASSERT_EQ(files.size(), 1);  // no temporary file left behind
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}\\.img$").match(files[0]).hasMatch());
  const QByteArray key = (photo.path() + "|" + QString::number(photo.modified.toMSecsSinceEpoch()) + "|" +
                          QString::number(photo.size) + "|1040")
                             .toUtf8();
  EXPECT_EQ(files[0], QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex() + ".img");
  EXPECT_EQ(e.thumbs->cacheFile(photo, 1040), e.dir + "/" + files[0]);
  EXPECT_NE(e.thumbs->cacheFile(photo, 520), e.thumbs->cacheFile(photo, 1040));
}

// A queued load hands its picture over before writing the cache file; the file still follows.
TEST(Render, LoadsWriteTheCacheFileAfterHandingThePictureOver) {
  Engine e("loaded");
  const Item photo = item(fixtures::jpeg("loaded.jpg", 300, 200, 1));
  std::optional<Thumb> got;
  bool done = false;
  e.thumbs->load(photo, 520, [&](std::optional<Thumb> t) {
    got = std::move(t);
    done = true;
  });
  ASSERT_TRUE(fixtures::waitFor([&] { return done; }));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->image.size(), QSize(300, 200));
  e.thumbs->queue(Thumbs::Queue::fast)->waitForDone();
  EXPECT_EQ(e.files(), QStringList{QFileInfo(e.thumbs->cacheFile(photo, 520)).fileName()});
  EXPECT_EQ(head(e.thumbs->cacheFile(photo, 520), 3), QByteArray("\xff\xd8\xff"));
}

TEST(Render, FastRendersStayOutOfTheDiskCache) {
  Engine e("fast", 3600);
  ASSERT_TRUE(e.thumbs->make(item(fixtures::jpeg("quick.jpg", 100, 80, 1)), 520));
  EXPECT_TRUE(e.files().isEmpty());
}

TEST(Render, TheDiskCacheIsReadFirstAndMissesWhenTheFileChanges) {
  Engine e("reuse");
  const QString file = fixtures::jpeg("reuse.jpg", 300, 200, 1);
  const Item before = item(file);
  // A foreign picture under the cache name is what comes back: the cache was read.
  QImage green(30, 20, QImage::Format_RGB888);
  green.fill(Qt::green);
  QDir().mkpath(e.dir);
  ASSERT_TRUE(green.save(e.thumbs->cacheFile(before, 520), "PNG"));
  auto cached = e.thumbs->make(before, 520);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->image.size(), QSize(30, 20));

  // A new modification time is a new key, so the picture itself is rendered.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1800000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
  const Item after = item(file);
  ASSERT_NE(e.thumbs->cacheFile(before, 520), e.thumbs->cacheFile(after, 520));
  auto fresh = e.thumbs->make(after, 520);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->image.size(), QSize(300, 200));

  // Garbage under a cache name is ignored and replaced.
  QFile junk(e.thumbs->cacheFile(after, 1040));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  auto again = e.thumbs->make(after, 1040);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->image.size(), QSize(300, 200));
  EXPECT_EQ(head(e.thumbs->cacheFile(after, 1040), 3), QByteArray("\xff\xd8\xff"));
}

TEST(Render, DocumentsAndVectorPictures) {
  Engine e("docs");
  // A PDF page on white paper, turned by its rotation, never with a ground.
  const QString pdf = fixtures::pdf("turned.pdf", {{200, 100, 90}});
  auto page = e.thumbs->make(item(pdf), 520);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->image.size(), QSize(260, 520));
  EXPECT_FALSE(page->ground);
  EXPECT_EQ(page->image.pixelColor(200, 400).alpha(), 255);
  EXPECT_EQ(head(e.thumbs->cacheFile(item(pdf), 520), 3), QByteArray("\xff\xd8\xff"));

  // The same document as Illustrator artwork is drawn on transparency.
  QFile::copy(pdf, fixtures::path("turned.ai"));
  auto art = e.thumbs->make(item(fixtures::path("turned.ai")), 520);
  ASSERT_TRUE(art);
  EXPECT_EQ(art->image.pixelColor(200, 400).alpha(), 0);
  EXPECT_EQ(art->ground, Draw::Ground::light);

  // An SVG asked for at 2080 is rasterised at 1600.
  const QString svg = fixtures::text("logo.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                                                 "<rect width='40' height='20' fill='#0000ff'/></svg>");
  auto vector = e.thumbs->make(item(svg), 2080);
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->image.size(), QSize(1600, 800));
  EXPECT_EQ(vector->longest, 2080);
}

TEST(Render, VideosGiveAnUprightStillFrame) {
  auto file = fixtures::video("clip.mp4", 64, 32, 90, 1.0);
  if (!file) GTEST_SKIP() << "ffmpeg cannot make an H.264 video here";
  Engine e("video");
  auto t = e.thumbs->make(item(*file), 520);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->image.size(), QSize(32, 64));
  // Left half blue, right half red; the display matrix turns it a quarter counter-clockwise
  // (as ffmpeg's own autorotation shows it): red on top.
  EXPECT_TRUE(isRed(fixtures::average(t->image, {0.2, 0.1, 0.6, 0.3})));
  EXPECT_TRUE(isBlue(fixtures::average(t->image, {0.2, 0.7, 0.6, 0.2})));

  auto fitted = Thumbs::frame(*file, 16);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->size(), QSize(8, 16));
}

TEST(Render, StillFrameTimeFollowsTheDuration) {
  EXPECT_DOUBLE_EQ(Video::stillTime(4.0), 0.8);
  EXPECT_DOUBLE_EQ(Video::stillTime(60.0), 3.0);
  EXPECT_DOUBLE_EQ(Video::stillTime(std::nullopt), 0.0);
}

// A FIFO under a picture, video, document or text name is never opened, by the readers here
// nor by a thumbnailer child: it would hold the worker until something wrote into it.
TEST(Render, NonRegularFilesAreNeverOpened) {
  Engine e("fifo");
  for (const char* name : {"x.jpg", "x.mp4", "x.pdf", "x.svg", "x.txt"}) {
    const QString file = fixtures::fifo(name);
    std::optional<Thumb> made;
    EXPECT_EQ(fixtures::readersOf(file, [&] { made = e.thumbs->make(item(file), 520); }), 0) << name;
    EXPECT_FALSE(made) << name;
  }
  EXPECT_TRUE(e.files().isEmpty());
}

TEST(Render, OnlineOnlyFilesAreNeverOpened) {
  Engine e("online");
  const QString file = fixtures::jpeg("remote.jpg", 300, 200, 1);
  fixtures::markOnline(file);
  const Item cloud = item(file);
  ASSERT_TRUE(cloud.online);
  EXPECT_FALSE(e.thumbs->make(cloud, 520));
  EXPECT_TRUE(e.files().isEmpty());
  // Inside a thumbnail job downloads are off, so the readers refuse the placeholder too,
  // also those that read on threads of their own.
  EXPECT_FALSE(Disk::withoutDownloading([&] { return Thumbs::quickLook(file, 520); }));
  auto clip = fixtures::video("remote.mp4", 64, 32, 0, 1.0);
  if (!clip) return;
  fixtures::markOnline(*clip);
  EXPECT_TRUE(Thumbs::frame(*clip, 64));  // a direct read outside any job
  EXPECT_FALSE(Disk::withoutDownloading([&] { return Thumbs::frame(*clip, 64); }));
}

TEST(Render, OnlineOnlyDropboxFilesShowTheDesktopsKeptPreview) {
  // A Dropbox folder in a home of our own, with a placeholder and the preview the desktop made.
  const QString home = fixtures::path("home");
  const QString box = home + "/Dropbox";
  QDir().mkpath(box);
  Disk::resetForTests({}, home);
  const QString file = fixtures::jpeg("dropped.jpg", 300, 200, 1);
  const QString placed = box + "/dropped.jpg";
  ASSERT_TRUE(QFile::rename(file, placed));
  fixtures::markOnline(placed);
  const Item cloud = item(placed);
  QImage preview(120, 80, QImage::Format_RGB888);
  preview.fill(Qt::yellow);
  fixtures::sharedThumbnail(placed, "x-large", preview);

  Engine e("dropbox");
  ASSERT_TRUE(Disk::dropbox());
  ASSERT_EQ(*Disk::dropbox(), QFileInfo(box).canonicalFilePath());
  auto t = e.thumbs->make(cloud, 2080);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->image.size(), QSize(120, 80));
  EXPECT_EQ(t->longest, 2080);
  EXPECT_TRUE(e.files().isEmpty());  // never written to the disk cache

  // The same placeholder outside the Dropbox folder gets nothing.
  Disk::resetForTests({}, fixtures::path("elsewhere"));
  EXPECT_FALSE(e.thumbs->make(cloud, 2080));
}

TEST(Render, DocumentsNoReaderHandlesGoToTheDesktopThumbnailers) {
  Engine e("other");
  // PNG content under a name no reader here claims: the desktop's thumbnailer knows it.
  QImage picture(300, 150, QImage::Format_RGB888);
  picture.fill(Qt::red);
  const QString data = fixtures::path("data.bin");
  ASSERT_TRUE(picture.save(data, "PNG"));
  auto t = e.thumbs->make(item(data), 520);
  if (!QFile::exists("/usr/share/thumbnailers/gdk-pixbuf-thumbnailer.thumbnailer"))
    GTEST_SKIP() << "no desktop thumbnailer installed";
  ASSERT_TRUE(t);
  EXPECT_EQ(std::max(t->image.width(), t->image.height()), 520);  // asked at the bucket size
  EXPECT_FALSE(t->ground);                                        // not media

  // The thumbnailer reads a file whose name is not UTF-8 too.
  const QByteArray raw = Fs::encodeName(fixtures::dir()) + "/dat\xe9.bin";
  ASSERT_EQ(::link(Fs::encodeName(data).constData(), raw.constData()), 0);
  auto latin = e.thumbs->make(item(Fs::decodeName(raw)), 520);
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->image.size(), t->image.size());

  EXPECT_FALSE(e.thumbs->make(item(fixtures::text("notes.txt", "hello")), 520));
}

namespace {

void file(const QString& dir, const QString& name, qint64 size, std::int64_t used) {
  QFile f(dir + "/" + name);
  if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) qFatal("prune fixture");
  f.close();
  const struct timespec times[2] = {{used, 0}, {used, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(f.fileName()).constData(), times, 0);
}

}  // namespace

TEST(Render, PruneRemovesLeastRecentlyUsedUntilBelowThreeQuarters) {
  struct Case {
    const char* name;
    std::vector<std::pair<qint64, std::int64_t>> files;  // size, last use
    qint64 limit;
    std::vector<int> kept;  // indices of files left
  };
  const Case cases[] = {
      // 1600 over a limit of 1500: the oldest go until the total is below 1125.
      {"over", {{400, 300}, {400, 100}, {400, 400}, {400, 200}}, 1500, {0, 2}},
      {"exactly at the limit", {{500, 100}, {500, 200}, {500, 300}}, 1500, {0, 1, 2}},
      {"one big old file", {{1200, 100}, {100, 200}, {100, 300}}, 1000, {1, 2}},
      // Equal use times keep the listing order; the walk stops once below the target.
      {"under the target after one", {{600, 100}, {100, 500}, {500, 400}}, 1000, {1, 2}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString dir = fixtures::path(QString("prune%1").arg(n++));
    QDir().mkpath(dir);
    for (size_t i = 0; i < c.files.size(); ++i)
      file(dir, QString("f%1.img").arg(i), c.files[i].first, c.files[i].second);
    Thumbs::prune(dir, c.limit);
    QStringList want;
    for (int k : c.kept) want << QString("f%1.img").arg(k);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), want) << c.name;
  }
  Thumbs::prune(fixtures::path("no-such-folder"), 10);  // nothing to do, nothing thrown
}

TEST(Render, TheEngineTrimsItsCacheAfterTheDelay) {
  const QString dir = fixtures::path("trimmed");
  QDir().mkpath(dir);
  file(dir, "old.img", 800, 100);
  file(dir, "new.img", 300, 200);
  Thumbs::Options o;
  o.dir = dir;
  o.pruneDelayMs = 50;
  o.pruneLimit = 1000;
  Thumbs engine(o);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);  // not before the delay
  ASSERT_TRUE(fixtures::waitFor([&] { return !QFile::exists(dir + "/old.img"); }));
  EXPECT_TRUE(QFile::exists(dir + "/new.img"));
}

TEST(Render, TheSharedEngineUsesTheUsersCacheFolder) {
  EXPECT_EQ(Thumbs::shared().dir(), qEnvironmentVariable("XDG_CACHE_HOME") + "/com.rediza.zaruruz/thumbs");
  EXPECT_TRUE(QFileInfo(Thumbs::shared().dir()).isDir());
  const QFile::Permissions p = QFileInfo(Thumbs::shared().dir()).permissions();
  EXPECT_TRUE(p.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                    QFile::ExeOther));
  EXPECT_EQ(&Thumbs::shared(), &Thumbs::shared());
}

TEST(Render, PhotoshopFilesAloneReachTheImageMagickReader) {
  const QString psd = fixtures::path("layers.psd");
  QProcess im;
  im.start("/usr/bin/convert", {"-size", "40x30", "xc:red", psd});
  if (!im.waitForFinished(20000) || im.exitCode() != 0 || !QFile::exists(psd))
    GTEST_SKIP() << "ImageMagick cannot write a PSD here";
  Engine e("psd");
  auto t = e.thumbs->make(item(psd), 520);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->image.size(), QSize(40, 30));
  EXPECT_TRUE(isRed(t->image.pixelColor(20, 15)));

  // The same content under a picture name is not handed to ImageMagick.
  const QString disguised = fixtures::path("layers-as.jpg");
  QFile::copy(psd, disguised);
  EXPECT_FALSE(Pictures::thumbnail(disguised, "jpg", 520));
  EXPECT_FALSE(Pictures::header(disguised, "jpg"));
}

// A Photoshop file cut short, as one emptied or halved while it is read leaves it, gives no
// thumbnail and never a crash, wherever the cut falls.
TEST(Render, PhotoshopFilesCutShortGiveNoThumbnail) {
  for (const char* compression : {"none", "RLE"}) {
    const QString whole = fixtures::path(QStringLiteral("whole-%1.psd").arg(compression));
    QProcess im;
    im.start("/usr/bin/convert", {"-size", "300x200", "plasma:", "-compress", compression, whole});
    if (!im.waitForFinished(20000) || im.exitCode() != 0 || !QFile::exists(whole))
      GTEST_SKIP() << "ImageMagick cannot write a PSD here";
    const QByteArray bytes = head(whole, 1 << 30);
    ASSERT_TRUE(Pictures::thumbnail(whole, "psd", 520)) << compression;
    const QString cut = fixtures::path("cut.psd");
    for (qsizetype length = 0; length < bytes.size(); length += std::max<qsizetype>(1, bytes.size() / 97)) {
      QFile f(cut);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(bytes.left(length));
      f.close();
      EXPECT_FALSE(Pictures::thumbnail(cut, "psd", 520)) << compression << ": " << length << " of " << bytes.size();
    }
  }
}

TEST(Render, ApplicationBundlesShowTheDesktopsApplicationIcon) {
  const QString bundle = fixtures::path("Tool.app");
  QDir().mkpath(bundle + "/Contents");
  const Item app = item(bundle);
  ASSERT_EQ(app.kind, Kind::other);
  Engine e("app");
  auto t = e.thumbs->make(app, 1040);
  if (!QFile::exists("/usr/share/icons/Adwaita/512x512/mimetypes/application-x-executable.png"))
    GTEST_SKIP() << "no application icon in the icon theme";
  ASSERT_TRUE(t);
  EXPECT_EQ(t->image.size(), QSize(512, 512));
  EXPECT_FALSE(t->ground);
}

// Two pictures whose names differ only in a byte that is not UTF-8, of one size and one
// modification time: each keeps a cache file of its own and shows its own picture.
TEST(Render, NamesThatAreNotUtf8HaveCacheFilesOfTheirOwn) {
  Engine e("raw-names");
  std::vector<Item> items;
  for (const auto& [byte, colour] : {std::pair{'\xe9', Qt::red}, std::pair{'\xe8', Qt::blue}}) {
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(colour);
    const QString made = fixtures::path(QStringLiteral("plain-%1.bmp").arg(int(uchar(byte))));
    ASSERT_TRUE(image.save(made, "BMP"));
    const QByteArray raw = Fs::encodeName(fixtures::dir()) + "/caf" + byte + ".bmp";
    ASSERT_EQ(::rename(Fs::encodeName(made).constData(), raw.constData()), 0);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, raw.constData(), times, 0), 0);
    items.push_back(item(Fs::decodeName(raw)));
  }
  ASSERT_EQ(items[0].size, items[1].size);
  EXPECT_NE(e.thumbs->cacheFile(items[0], 520), e.thumbs->cacheFile(items[1], 520));
  ASSERT_TRUE(e.thumbs->make(items[0], 520));
  const auto second = e.thumbs->make(items[1], 520);
  ASSERT_TRUE(second);
  EXPECT_TRUE(isBlue(second->image.pixelColor(10, 10)));
  EXPECT_EQ(e.files().size(), 2);
}

namespace {

quint32 crc32(const QByteArray& bytes) {
  quint32 c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= uchar(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

QByteArray be32(quint32 v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(b, 4);
}

QByteArray chunk(const char* type, const QByteArray& data) {
  const QByteArray body = QByteArray(type, 4) + data;
  return be32(quint32(data.size())) + body + be32(crc32(body));
}

// A grey PNG of a few kilobytes whose header claims width × height pixels: a few real rows,
// then nothing.
QByteArray claimingPng(quint32 width, quint32 height) {
  const QByteArray ihdr = be32(width) + be32(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
  const QByteArray rows(4 * (qsizetype(width) + 1), '\0');
  const QByteArray idat = qCompress(rows, 9).mid(4);  // the zlib stream without Qt's length
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

}  // namespace

// A picture whose header claims ten billion pixels is refused from the header, before any
// decoding, so no worker is kept busy or fills the memory; its facts still read.
TEST(Render, PicturesClaimingTooManyPixelsAreRefusedFromTheHeader) {
  Engine e("claims");
  const QString path = fixtures::path("claims.png");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(claimingPng(100000, 100000));
  f.close();
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(e.thumbs->make(item(path), 520));
  EXPECT_FALSE(Pictures::thumbnail(path, "png", 2080));
  EXPECT_LT(clock.elapsed(), 10000);
  const auto header = Pictures::header(path, "png");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 100000);
  EXPECT_EQ(header->height, 100000);
}

// A picture that another program truncates while its thumbnail is made gives a failed
// thumbnail, never a crash: rounds in a child process, each cut short at another moment.
TEST(Render, PicturesTruncatedWhileReadNeverCrash) {
  const QByteArray busy = qgetenv("ZR_TRUNCATED_PICTURE");
  if (!busy.isEmpty()) {
    const QString path = QString::fromLocal8Bit(busy);
    const QByteArray whole = head(path + ".whole", 1 << 30);
    const QString ext = QFileInfo(path).suffix();
    std::mt19937 random(5);
    for (int round = 0; round < 12; ++round) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(whole);
      f.close();
      const int after = int(random() % 40);
      std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(after));
        ::truncate(QFile::encodeName(path).constData(), 2048);
      });
      Pictures::thumbnail(path, ext, 2080);
      cut.join();
    }
    return;
  }
  Vips::start();
  for (const char* name : {"busy.webp", "busy.png"}) {
    SCOPED_TRACE(name);
    const QString path = fixtures::path(name);
    VipsImage* noise = nullptr;
    ASSERT_EQ(vips_gaussnoise(&noise, 3000, 2000, nullptr), 0);
    VipsImage* bytes = nullptr;
    ASSERT_EQ(vips_cast_uchar(noise, &bytes, nullptr), 0);
    ASSERT_EQ(vips_image_write_to_file(
                  bytes, QFile::encodeName(path + ".whole." + QFileInfo(path).suffix()).constData(), nullptr),
              0);
    g_object_unref(bytes);
    g_object_unref(noise);
    ASSERT_TRUE(QFile::rename(path + ".whole." + QFileInfo(path).suffix(), path + ".whole"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_TRUNCATED_PICTURE", path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Render.PicturesTruncatedWhileReadNeverCrash"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
  }
}
