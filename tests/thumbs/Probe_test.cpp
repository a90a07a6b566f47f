/*
 * Checks what Probe::info reports about a file: size as shown, colour model, alpha, duration and
 * page count. Each probe starts from a fixture with known traits, which item() turns into an Item,
 * and the resulting MediaInfo is compared with the facts built into the fixture. Further tests
 * cover files that must not be opened, online-only files answered from shared thumbnails, and the
 * cache behind Probe::cached and Probe::remember. Fixture folder and cache are shared by the whole
 * process, so a new test needs file names of its own.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QUrl>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include "Fixtures.h"
#include "platform/Fs.h"
#include "files/Item.h"
#include "thumbs/Probe.h"

namespace {

// Stops the run when no Item can be made, since dereferencing the empty result would be undefined.
Item item(const QString& path) {
  auto i = Item::init(path);
  if (!i) qFatal("no item for %s", qPrintable(path));
  return *i;
}

}  // namespace

TEST(Probe, PicturesReportTheirShownSizeFromTheHeader) {
  struct Case {
    int orientation;
    double w, h;
  };
  // Orientation 3 is a half turn and keeps 40 x 30; 6 and 8 are quarter turns, so the sides change
  // places.
  for (const Case c : {Case{1, 40, 30}, Case{3, 40, 30}, Case{6, 30, 40}, Case{8, 30, 40}}) {
    const QString file = fixtures::jpeg(QString("o%1.jpg").arg(c.orientation), 40, 30, c.orientation);
    const MediaInfo m = Probe::info(item(file));
    EXPECT_EQ(m.width, c.w) << "orientation " << c.orientation;
    EXPECT_EQ(m.height, c.h) << "orientation " << c.orientation;
    EXPECT_EQ(m.colour, "RGB");
    // alpha is an optional, so this demands a known "no". EXPECT_FALSE(m.alpha), used for PDFs and
    // videos below, passes only when there is no value at all.
    EXPECT_EQ(m.alpha, false);
    EXPECT_FALSE(m.vector);
    EXPECT_FALSE(m.duration);
  }
}

TEST(Probe, CameraRawFilesReportTheirShownSize) {
  const MediaInfo m = Probe::info(item(fixtures::dng("turned.dng", 6)));
  EXPECT_EQ(m.width, 30);
  EXPECT_EQ(m.height, 40);
  EXPECT_EQ(m.colour, "RGB");
}

TEST(Probe, ColourModelsAndAlpha) {
  QImage clear(8, 6, QImage::Format_RGBA8888);
  clear.fill(Qt::transparent);
  QImage opaque(8, 6, QImage::Format_RGB888);
  opaque.fill(Qt::blue);
  QImage grey(8, 6, QImage::Format_Grayscale8);
  grey.fill(50);
  struct Case {
    QString file;
    QString colour;
    bool alpha;
  };
  // Each row can be confused with another: CMYK has four bands like RGB with alpha, but must
  // report no alpha, and 16-bit samples must still count as plain "RGB".
  const Case cases[] = {
      {fixtures::png("alpha.png", clear), "RGB", true}, {fixtures::png("opaque.png", opaque), "RGB", false},
      {fixtures::png("grey.png", grey), "Gray", false}, {fixtures::cmykJpeg("cmyk.jpg"), "CMYK", false},
      {fixtures::tiff16("deep.tif"), "RGB", false},
  };
  for (const Case& c : cases) {
    const MediaInfo m = Probe::info(item(c.file));
    EXPECT_EQ(m.colour, c.colour) << c.file.toStdString();
    EXPECT_EQ(m.alpha, c.alpha) << c.file.toStdString();
    EXPECT_GT(m.width, 0) << c.file.toStdString();
  }
}

TEST(Probe, HeifPicturesAreMeasured) {
  int made = 0;
  for (bool av1 : {false, true}) {
    auto file = fixtures::heif(av1 ? "red.avif" : "red.heic", av1);
    // One missing encoder is passed over; the test is skipped only when neither format could be
    // written.
    if (!file) continue;
    ++made;
    const MediaInfo m = Probe::info(item(*file));
    EXPECT_EQ(m.width, 64) << file->toStdString();
    EXPECT_EQ(m.height, 48) << file->toStdString();
  }
  if (made == 0) GTEST_SKIP() << "this machine writes neither HEIC nor AVIF";
}

TEST(Probe, PdfPagesAreMeasuredFromTheCropBoxTurnedByRotation) {
  const QString file = fixtures::pdf("three.pdf", {{200, 100, 90}, {50, 50, 0}, {50, 50, 0}});
  const MediaInfo m = Probe::info(item(file));
  // The first page alone gives the size: its 200 x 100 crop box turned by 90 degrees is 100 x 200.
  // The media box would have given 120 x 220, and the other pages 50 x 50.
  EXPECT_EQ(m.width, 100);
  EXPECT_EQ(m.height, 200);
  EXPECT_EQ(m.pages, 3);
  EXPECT_TRUE(m.vector);
  EXPECT_FALSE(m.colour);
  EXPECT_FALSE(m.alpha);

  // Illustrator files are PDF documents too.
  QFile::copy(file, fixtures::path("art.ai"));
  EXPECT_EQ(Probe::info(item(fixtures::path("art.ai"))).pages, 3);

  // A PDF that does not open has no facts, and no pages.
  const MediaInfo bad = Probe::info(item(fixtures::text("bad.pdf", "not a pdf")));
  EXPECT_EQ(bad, MediaInfo());
}

TEST(Probe, VectorPictures) {
  const MediaInfo svg =
      Probe::info(item(fixtures::text("p.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'/>")));
  EXPECT_EQ(svg, MediaInfo(30, 20, std::nullopt, "RGB", std::nullopt, true, std::nullopt));
  const MediaInfo broken = Probe::info(item(fixtures::text("broken.svg", "<svg")));
  // Unlike the broken PDF above, a broken SVG keeps the facts that do not depend on its content,
  // colour and vector, and loses only its size. With 0 x 0 there is no ratio.
  EXPECT_EQ(broken, MediaInfo(0, 0, std::nullopt, "RGB", std::nullopt, true, std::nullopt));
  EXPECT_FALSE(broken.ratio());
  // InDesign and EPS files are never opened: a FIFO under such a name answers at once.
  const MediaInfo eps = Probe::info(item(fixtures::fifo("pipe.eps")));
  EXPECT_EQ(eps, MediaInfo(0, 0, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt));
}

TEST(Probe, PortraitVideoReportsPortraitSizeAndDuration) {
  auto file = fixtures::video("portrait.mp4", 64, 32, 90, 1.0);
  if (!file) GTEST_SKIP() << "ffmpeg cannot make an H.264 video here";
  const MediaInfo m = Probe::info(item(*file));
  EXPECT_EQ(m.width, 32);
  EXPECT_EQ(m.height, 64);
  ASSERT_TRUE(m.duration);
  // The tolerance leaves room for one extra frame, which lasts 0.1 seconds at ten frames a second.
  EXPECT_NEAR(*m.duration, 1.0, 0.15);
  EXPECT_FALSE(m.colour);
  EXPECT_FALSE(m.alpha);
  EXPECT_DOUBLE_EQ(*m.ratio(), 0.5);
}

TEST(Probe, NonRegularFilesAreNeverOpened) {
  // A FIFO under a picture or video name is never opened: it would hold the probing thread.
  for (const char* name : {"x.jpg", "x.mp4", "x.pdf", "x.svg", "x.heic"}) {
    const QString file = fixtures::fifo(name);
    MediaInfo m;
    // readersOf() lets a reader through and counts it, so a probe that did open the FIFO fails the
    // test instead of hanging it. `m` is written on the other thread, but readersOf() returns only
    // after that call has ended, so reading it afterwards is no race.
    EXPECT_EQ(fixtures::readersOf(file, [&] { m = Probe::info(item(file)); }), 0) << name;
    EXPECT_EQ(m.width, 0) << name;
    EXPECT_FALSE(m.alpha) << name;
  }
}

TEST(Probe, OnlineOnlyFilesAreNotRead) {
  const QString file = fixtures::jpeg("cloud.jpg", 40, 30, 1);
  fixtures::markOnline(file);
  // The Item is taken after the mark, and the assertion proves that it carries it; otherwise the
  // empty answer below would show nothing.
  const Item i = item(file);
  ASSERT_TRUE(i.online);
  EXPECT_EQ(Probe::info(i), MediaInfo());
}

TEST(Probe, OnlineOnlyFilesAreAnsweredFromTheDesktopsSharedThumbnails) {
  QImage preview(16, 12, QImage::Format_RGB888);
  preview.fill(Qt::gray);
  const QString picture = fixtures::jpeg("cloud-pic.jpg", 40, 30, 1);
  fixtures::sharedThumbnail(picture, "large", preview,
                            {{"Thumb::Image::Width", "4000"}, {"Thumb::Image::Height", "3000"}});
  fixtures::markOnline(picture);
  // Neither the 40 x 30 file nor the 16 x 12 preview could give 4000 x 3000, so the numbers must
  // come from the thumbnail's text entries.
  EXPECT_EQ(Probe::info(item(picture)),
            MediaInfo(4000, 3000, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));

  // Videos keep 0 x 0 and take the length.
  const QString clip = fixtures::text("cloud-clip.mp4", "placeholder");
  fixtures::sharedThumbnail(
      clip, "normal", preview,
      {{"Thumb::Image::Width", "1920"}, {"Thumb::Image::Height", "1080"}, {"Thumb::Movie::Length", "12.5"}});
  fixtures::markOnline(clip);
  EXPECT_EQ(Probe::info(item(clip)), MediaInfo(0, 0, 12.5, std::nullopt, std::nullopt, false, std::nullopt));

  // A preview made for an older version of the file does not count.
  const QString changed = fixtures::jpeg("cloud-old.jpg", 40, 30, 1);
  fixtures::sharedThumbnail(changed, "large", preview,
                            {{"Thumb::Image::Width", "4000"}, {"Thumb::Image::Height", "3000"}});
  // UTIME_OMIT leaves the access time alone, and the second element sets the modification time.
  // This must follow sharedThumbnail(), which stored the earlier time; the two then differ.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1800000000, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(changed).constData(), times, 0);
  fixtures::markOnline(changed);
  EXPECT_EQ(Probe::info(item(changed)), MediaInfo());

  // A name that is not UTF-8 is found under the URI of its own bytes ("caf%E9").
  const QString made = fixtures::jpeg("cloud-plain.jpg", 40, 30, 1);
  const QString folder = QFileInfo(made).canonicalPath();
  const QByteArray raw = Fs::encodeName(folder) + "/cloud-caf\xe9.jpg";
  // The rename works on raw bytes, because jpeg() writes its file under a UTF-8 name and could not
  // produce a lone 0xE9. It also keeps the modification time.
  ASSERT_EQ(::rename(Fs::encodeName(made).constData(), raw.constData()), 0);
  const QString latin = Fs::decodeName(raw);
  fixtures::sharedThumbnailOf(QUrl::fromLocalFile(folder).toEncoded() + "/cloud-caf%E9.jpg", Fs::lstat(raw)->mtimeSec,
                              "large", preview, {{"Thumb::Image::Width", "640"}, {"Thumb::Image::Height", "480"}});
  fixtures::markOnline(latin);
  EXPECT_EQ(Probe::info(item(latin)),
            MediaInfo(640, 480, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));
}

TEST(Probe, FactsAreCachedByKey) {
  const QString file = fixtures::jpeg("kept.jpg", 40, 30, 1);
  const Item i = item(file);
  // Holds only while nothing has probed this file before, so the check comes ahead of the first
  // info() call.
  EXPECT_FALSE(Probe::cached(i));
  const MediaInfo first = Probe::info(i);
  ASSERT_TRUE(Probe::cached(i));
  EXPECT_EQ(*Probe::cached(i), first);
  // The second answer comes from the cache: the file is gone by then.
  QFile::remove(file);
  EXPECT_EQ(Probe::info(i), first);

  Item other = i;
  other.size += 1;  // another key
  EXPECT_FALSE(Probe::cached(other));
  // No file has this size, so the 2.5 that info() returns can only be the remembered value.
  Probe::remember(other, MediaInfo(5, 4, 2.5, std::nullopt, std::nullopt, false, std::nullopt));
  EXPECT_EQ(Probe::info(other).duration, 2.5);
}

TEST(Probe, TheCacheGivesBackEveryFactAsItWasKept) {
  const Item base = item(fixtures::jpeg("kept-facts.jpg", 40, 30, 1));
  // Absent values and present "empty" ones must stay apart: a duration of 0.0, alpha false and 0
  // pages have to come back as values, not as nothing. Fractional sizes and an unusual colour name
  // must survive unchanged too.
  const std::vector<MediaInfo> cases = {
      MediaInfo(),
      MediaInfo(4000.5, 3000.25, std::nullopt, QStringLiteral("RGB"), false, false, std::nullopt),
      MediaInfo(1920, 1080, 0.0, std::nullopt, std::nullopt, false, std::nullopt),
      MediaInfo(595.28, 841.89, std::nullopt, QStringLiteral("CMYK"), true, true, 0),
      MediaInfo(10, 20, 12.75, QStringLiteral("a colour model nobody uses"), std::nullopt, true, 312),
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Item each = base;
    // The sizes run from 100 to 104 above the real one, so no case reads back another's facts.
    each.size += qint64(k) + 100;  // a key of its own
    Probe::remember(each, cases[k]);
    ASSERT_TRUE(Probe::cached(each)) << k;
    EXPECT_EQ(*Probe::cached(each), cases[k]) << k;
  }
}

TEST(Probe, RatioNeedsBothSides) {
  // Width over height, 40 / 20; a zero side gives no value instead of a division by zero.
  EXPECT_EQ(MediaInfo(40, 20, {}, {}, {}, false, {}).ratio(), 2.0);
  EXPECT_FALSE(MediaInfo(40, 0, {}, {}, {}, false, {}).ratio());
  EXPECT_FALSE(MediaInfo().ratio());
}
