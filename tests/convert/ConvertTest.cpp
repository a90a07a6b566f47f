/*
 * Converts small generated pictures and documents in throwaway folders, then reads the results
 * back, so sizes, colour, metadata and failures are judged on the written file. The usual path is
 * a source drawn by Fixture, wrapped as an Item, passed to Convert::convert, which writes beside
 * it, and inspected through Fixture::read or Fixture::pixel. Failures arrive as
 * FileActions::Problem and are compared by their sentence. The search list for cwebp is shared by
 * the whole program, so tests that replace it keep a copy to put back. Scratch folders are counted
 * before and after to show that nothing stays behind.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "actions/Convert.h"
#include "actions/FileActions.h"
#include "platform/Fs.h"

using Convert::Format;

namespace {

// The sentence a conversion fails with, or "" when it succeeds.
template <typename F>
QString problem(F&& f) {
  // Only Problem is caught. Another exception travels on to gtest and fails the test, so it cannot
  // be mistaken for a conversion that worked.
  try {
    f();
  } catch (const FileActions::Problem& p) {
    return p.text;
  }
  return {};
}

// The folder and its contents go when the struct does. The listing holds plain files sorted by
// name, so a test can compare it with an exact list and notice a stray output.
struct Folder {
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  QStringList names() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

TEST(ConvertFormats, TableOfCases) {
  struct Row {
    Format f;
    const char* raw;
    const char* type;
    const char* ext;
    bool quality, resizable;
  };
  // The order counts, as all() is compared index by index. Quality and resizing are independent:
  // PNG can be resized but has no quality, AVIF and HEIC are the reverse, and TIFF has neither.
  const Row rows[] = {
      {Format::jpeg, "JPEG", "public.jpeg", "jpg", true, true},
      {Format::png, "PNG", "public.png", "png", false, true},
      {Format::webp, "WebP", "org.webmproject.webp", "webp", true, true},
      {Format::avif, "AVIF", "public.avif", "avif", true, false},
      {Format::heic, "HEIC", "public.heic", "heic", true, false},
      {Format::tiff, "TIFF", "public.tiff", "tif", false, false},
  };
  // Stops here on a different length, since the loop below indexes all() by the row number.
  ASSERT_EQ(Convert::all().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(Convert::all()[i], r.f);
    EXPECT_EQ(Convert::raw(r.f), r.raw);
    EXPECT_EQ(Convert::format(r.raw), r.f);
    EXPECT_EQ(Convert::type(r.f), r.type);
    EXPECT_EQ(Convert::ext(r.f), r.ext);
    EXPECT_EQ(Convert::hasQuality(r.f), r.quality) << r.raw;
    EXPECT_EQ(Convert::resizable().count(r.f) == 1, r.resizable) << r.raw;
  }
  // Names are matched exactly: neither another case, a file ending such as "JPG", nor a leading
  // space is accepted.
  for (const char* other : {"jpeg", "webp", "JPG", "", " PNG", "Tiff"})
    EXPECT_FALSE(Convert::format(other).has_value()) << other;
}

// The files are empty, so the answer comes from the name and not from the content. Case is ignored
// ("a.PNG"), and "ait" is refused although "ai" is accepted.
TEST(ConvertFormats, Convertible) {
  Folder folder;
  const std::pair<const char*, bool> rows[] = {{"a.jpg", true},  {"a.PNG", true},  {"a.dng", true},  {"a.psd", true},
                                               {"a.psb", true},  {"a.svg", true},  {"a.pdf", true},  {"a.ai", true},
                                               {"a.ait", false}, {"a.eps", false}, {"a.txt", false}, {"a.mp4", false}};
  for (const auto& [name, convertible] : rows) {
    QFile f(folder.path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Item item = Fixture::item(f.fileName());
    EXPECT_EQ(Convert::canConvert(item), convertible) << name;
    // Whatever converts can also become a PDF, except a file that is one already.
    EXPECT_EQ(Convert::canPDF(item), convertible && QString(name) != "a.pdf") << name;
  }
}

// One factor scales both sides, the smallest of 1, maxW / w and maxH / h, so a picture is never
// enlarged. For 3000x4000 within 800x800 the height decides: 800 / 4000 is 0.2, giving 600x800. A
// maximum of zero or less counts as none, and a side that would round to 0 becomes 1, as 10000x1
// at width 100 does.
TEST(ConvertSize, Fitted) {
  struct Row {
    int w, h;
    std::optional<int> maxW, maxH;
    int ew, eh;
  };
  const Row rows[] = {
      {4000, 3000, 800, std::nullopt, 800, 600},
      {3000, 4000, 800, 800, 600, 800},
      {4000, 3000, 5000, std::nullopt, 4000, 3000},
      {4000, 3000, 0, std::nullopt, 4000, 3000},
      {4000, 3000, -5, -5, 4000, 3000},
      {4000, 3000, std::nullopt, 300, 400, 300},
      {10000, 1, 100, std::nullopt, 100, 1},
      {1, 10000, std::nullopt, 100, 1, 100},
      {3, 3, 2, std::nullopt, 2, 2},    // 1.333… rounds down
      {5, 3, 2, std::nullopt, 2, 1},    // 1.2 rounds down
      {4, 2, 1, std::nullopt, 1, 1},    // 0.5 rounds away from zero
      {1000, 999, 500, 500, 500, 500},  // 499.5 rounds away from zero
      {4000, 3000, 4000, 3000, 4000, 3000},
  };
  for (const Row& r : rows) {
    const auto [w, h] = Convert::fitted(r.w, r.h, r.maxW, r.maxH);
    EXPECT_EQ(w, r.ew) << r.w << "x" << r.h;
    EXPECT_EQ(h, r.eh) << r.w << "x" << r.h;
  }
}

TEST(ConvertWebP, EncoderArgumentsAndLookup) {
  EXPECT_EQ(Convert::cwebpArguments(0.85, "/s/in.png", "/s/out.webp"),
            (QStringList{"-quiet", "-metadata", "icc", "-q", "85", "/s/in.png", "-o", "/s/out.webp"}));
  // Index 4 is the value after "-q". In floating point 0.29 * 100 lies just under 29, so
  // truncation gives 28.
  EXPECT_EQ(Convert::cwebpArguments(0.29, "i", "o")[4], "28");  // truncated, not rounded
  EXPECT_EQ(Convert::cwebpArguments(1.0, "i", "o")[4], "100");

  Folder folder;
  // A copy, not a reference: cwebpPaths() hands out the list itself, and a reference would change
  // with the assignments below.
  const auto saved = Convert::cwebpPaths();
  const QString missing = folder.path("none"), plain = folder.path("plain"), tool = folder.path("tool");
  for (const QString& p : {plain, tool}) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Only this file gets the execute bit. It is empty and is never run here; the test is about
  // finding it.
  QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The folder is the telling entry: folders carry an execute bit too, so checking permissions
  // alone would accept it.
  Convert::cwebpPaths() = {missing, plain, folder.dir.path()};
  EXPECT_FALSE(Convert::cwebp().has_value());  // missing, not executable, a folder
  const std::vector<Format> noWebP{Format::jpeg, Format::png, Format::avif, Format::heic, Format::tiff};
  EXPECT_EQ(Convert::formats(), noWebP);
  Fixture::picture(folder.path("p.png"), {});
  // Leaving WebP out of formats() is not enough: a direct request for it has to fail with a
  // sentence as well.
  EXPECT_EQ(problem([&] { Convert::convert(Fixture::item(folder.path("p.png")), Format::webp, 0.8, {}, {}); }),
            "This Mac has no WebP writer.");
  // An unusable entry does not end the search; the next one is tried.
  Convert::cwebpPaths() = {missing, tool};
  EXPECT_EQ(Convert::cwebp(), tool);  // looked up afresh
  EXPECT_EQ(Convert::formats(), Convert::all());
  Convert::cwebpPaths() = saved;
}

// Every format opens with the size it should have; only JPEG, PNG and WebP take a maximum.
TEST(ConvertWrite, EachFormatOpensWithItsSizeAndType) {
  if (!Convert::cwebp()) GTEST_SKIP() << "no cwebp installed";
  Folder folder;
  // With a maximum width of 200 the height is 301 * 200 / 401, about 150.1, so 150. The ending's
  // case differs from "Beach.png", so the PNG result does not clash with its source and needs no
  // number.
  Fixture::picture(folder.path("Beach.PNG"), Fixture::Shape::of(401, 301));  // odd sides on purpose
  const Item item = Fixture::item(folder.path("Beach.PNG"));
  struct Row {
    Format f;
    const char* name;
    const char* loader;
    const char* compression;
    int w, h;
  };
  // AVIF and HEIC open through the same loader, so the compression tells them apart. The maximum
  // of 200 is passed for each row; the last three rows keep 401x301 because those formats ignore
  // it.
  const Row rows[] = {
      {Format::jpeg, "Beach.jpg", "jpegload", "", 200, 150},
      {Format::png, "Beach.png", "pngload", "", 200, 150},
      {Format::webp, "Beach.webp", "webpload", "", 200, 150},
      {Format::avif, "Beach.avif", "heifload", "av1", 401, 301},
      {Format::heic, "Beach.heic", "heifload", "hevc", 401, 301},
      {Format::tiff, "Beach.tif", "tiffload", "", 401, 301},
  };
  const int before = Fixture::scratchFolders();
  for (const Row& r : rows) {
    const QUrl made = Convert::convert(item, r.f, 0.8, 200, std::nullopt);
    EXPECT_EQ(made.toLocalFile(), folder.path(r.name));
    const auto facts = Fixture::read(made.toLocalFile());
    EXPECT_EQ(facts.loader, r.loader) << r.name;
    EXPECT_EQ(facts.compression, r.compression) << r.name;
    EXPECT_EQ(facts.width, r.w) << r.name;
    EXPECT_EQ(facts.height, r.h) << r.name;
  }
  // Each new file reads back through the conversion's own reader.
  for (const Row& r : rows) {
    // Needs the files made by the loop above. Both source sizes come to a height of 75 at width
    // 100: 150 / 2 is 75 and 301 * 100 / 401 is about 75.06. The returned address is read, since
    // "Beach.png" itself is already taken.
    const auto back =
        Fixture::read(Convert::convert(Fixture::item(folder.path(r.name)), Format::png, 1, 100, {}).toLocalFile());
    EXPECT_EQ(back.width, 100) << r.name;
    EXPECT_EQ(back.height, 75) << r.name;
  }
  EXPECT_EQ(Fixture::scratchFolders(), before);
}

// The source has the very name the result would get, so numbering starts at 2 and the second
// conversion moves on to 3. The source is compared byte for byte afterwards.
TEST(ConvertWrite, NeverOverwritesAndLeavesTheSourceAlone) {
  Folder folder;
  Fixture::picture(folder.path("a.jpg"), Fixture::Shape::of(80, 60));
  QFile src(folder.path("a.jpg"));
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  const QByteArray original = src.readAll();
  src.close();
  const Item item = Fixture::item(folder.path("a.jpg"));
  EXPECT_EQ(Convert::convert(item, Format::jpeg, 0.8, 40, {}).toLocalFile(), folder.path("a 2.jpg"));
  EXPECT_EQ(Convert::convert(item, Format::jpeg, 0.8, 40, {}).toLocalFile(), folder.path("a 3.jpg"));
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  EXPECT_EQ(src.readAll(), original);
  EXPECT_EQ(Fixture::read(folder.path("a 2.jpg")).width, 40);
}

// Estimates go through the whole encoder; the byte counts follow the quality.
TEST(ConvertEstimate, QualityChangesTheSizeAndNothingIsLeft) {
  Folder folder;
  // Noise makes the byte count depend on quality; a flat picture would be tiny at either setting.
  Fixture::picture(folder.path("n.png"), Fixture::Shape::of(300, 200).noisy());
  // Opened once and shared by the estimates below, which take the picture rather than the Item.
  const Convert::Picture picture = Convert::full(Fixture::item(folder.path("n.png")));
  const int before = Fixture::scratchFolders();
  std::vector<Format> lossy{Format::jpeg, Format::avif, Format::heic};
  if (Convert::cwebp()) lossy.push_back(Format::webp);
  for (Format f : lossy) {
    const auto low = Convert::estimate(picture, f, 0.3, {}, {});
    const auto high = Convert::estimate(picture, f, 0.95, {}, {});
    EXPECT_GT(low.bytes, 0) << Convert::raw(f).toStdString();
    // The better quality must cost more than half as much again: 1000 bytes at 0.3 call for over
    // 1500 at 0.95. A bare "greater than" would let a barely used quality setting pass.
    EXPECT_LT(low.bytes * 3 / 2, high.bytes) << Convert::raw(f).toStdString();
    EXPECT_EQ(low.width, 300);
  }
  const auto smaller = Convert::estimate(picture, Format::png, 1, 150, {});
  EXPECT_EQ(smaller.width, 150);
  EXPECT_EQ(smaller.height, 100);
  EXPECT_EQ(Fixture::scratchFolders(), before);
  // An estimate must not put a file beside the source either.
  EXPECT_EQ(folder.names(), QStringList{"n.png"});
}

TEST(ConvertWrite, MaximumHeightAndWidthTogether) {
  Folder folder;
  Fixture::picture(folder.path("tall.jpg"), Fixture::Shape::of(300, 400));
  const Item item = Fixture::item(folder.path("tall.jpg"));
  // The width alone would allow a factor of 80 / 300, about 0.27, but the height needs 80 / 400,
  // or 0.2, and the smaller one wins: 60x80.
  const auto both = Fixture::read(Convert::convert(item, Format::png, 1, 80, 80).toLocalFile());
  EXPECT_EQ(both.width, 60);
  EXPECT_EQ(both.height, 80);
  const auto height = Fixture::read(Convert::convert(item, Format::jpeg, 1, {}, 100).toLocalFile());
  EXPECT_EQ(height.width, 75);
  EXPECT_EQ(height.height, 100);
  // A thin strip keeps one row rather than none.
  Fixture::picture(folder.path("strip.png"), Fixture::Shape::of(3000, 1));
  // The height works out at 1/30 of a row and is raised to 1, because a picture with no rows
  // cannot be written.
  const auto strip =
      Fixture::read(Convert::convert(Fixture::item(folder.path("strip.png")), Format::jpeg, 1, 100, {}).toLocalFile());
  EXPECT_EQ(strip.width, 100);
  EXPECT_EQ(strip.height, 1);
}

// Camera make, GPS position, XMP and IPTC never reach the new file; the colour profile does.
TEST(ConvertMetadata, OnlyTheColourProfileIsKept) {
  Folder folder;
  Fixture::picture(folder.path("cam.jpg"), Fixture::Shape::of(120, 80).inP3().fromCamera());
  const auto source = Fixture::read(folder.path("cam.jpg"));
  // The source must really carry these blocks, or finding none in the results would prove nothing.
  ASSERT_TRUE(source.exif);
  ASSERT_TRUE(source.xmp);
  const QByteArray p3 = Fixture::p3Profile();
  ASSERT_FALSE(p3.isEmpty());
  ASSERT_EQ(source.icc, p3);
  std::vector<Format> all{Format::jpeg, Format::png, Format::avif, Format::heic, Format::tiff};
  if (Convert::cwebp()) all.push_back(Format::webp);
  const Item item = Fixture::item(folder.path("cam.jpg"));
  for (Format f : all) {
    // Every format runs with and without a maximum, so stripping metadata and keeping the profile
    // are checked for resized results too. Later results get numbered names, which is why the
    // returned address is used.
    for (std::optional<int> maxW : {std::optional<int>(), std::optional<int>(60)}) {
      const QString made = Convert::convert(item, f, 0.8, maxW, {}).toLocalFile();
      const auto facts = Fixture::read(made);
      const std::string what = made.toStdString();
      EXPECT_FALSE(facts.exif) << what;
      EXPECT_FALSE(facts.xmp) << what;
      EXPECT_FALSE(facts.iptc) << what;
      EXPECT_EQ(facts.icc, p3) << what;
      QFile file(made);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // The raw bytes are searched as well, since text could survive in a place the reader does
      // not report as metadata.
      const QByteArray bytes = file.readAll();
      EXPECT_FALSE(bytes.contains("Canon")) << what;
      EXPECT_FALSE(bytes.contains("Secret")) << what;
    }
  }
}

// Orientation 6: the stored pixels are turned a quarter; the result is upright and carries no
// orientation of its own.
TEST(ConvertOrientation, ComesOutUpright) {
  Folder folder;
  Fixture::picture(folder.path("turned.jpg"), Fixture::Shape::of(120, 80).turned(6));
  const Item item = Fixture::item(folder.path("turned.jpg"));
  // The size is that of the upright picture: 120x80 as stored becomes 80x120.
  const Convert::Picture picture = Convert::full(item);
  EXPECT_EQ(picture.width(), 80);
  EXPECT_EQ(picture.height(), 120);
  // TIFF ignores the maximum and PNG treats 0 as none, so both keep 80x120. JPEG shows that the
  // limit applies to the upright width: 80 to 40 makes 120 into 60, whereas limiting the stored
  // width of 120 would end at 27x40.
  for (auto [f, maxW, w, h] : {std::tuple{Format::tiff, 40, 80, 120}, std::tuple{Format::jpeg, 40, 40, 60},
                               std::tuple{Format::png, 0, 80, 120}}) {
    const auto facts = Fixture::read(Convert::convert(item, f, 0.9, maxW, {}).toLocalFile());
    EXPECT_EQ(facts.width, w);
    EXPECT_EQ(facts.height, h);
    // Orientation 1 means shown as stored. A leftover 6 would make viewers turn the upright pixels
    // a second time.
    EXPECT_EQ(facts.orientation, 1);
  }
  // The red channel ran along the stored width (left dark, right bright): after a quarter turn
  // clockwise it runs from top (dark) to bottom (bright).
  const QString png = folder.path("turned.png");
  // Two pixels in the middle column, near the top and the bottom of the 120 rows. The wide limits
  // leave room for the JPEG source's losses and still fail if the turn went the other way or was
  // left out.
  EXPECT_LT(Fixture::pixel(png, 40, 2)[0], 60);
  EXPECT_GT(Fixture::pixel(png, 40, 117)[0], 190);
}

TEST(ConvertColour, TransparencyAndGrey) {
  Folder folder;
  // The left of the picture is clear and the right opaque, which is why the checks below look at x
  // 5 and x 75.
  Fixture::picture(folder.path("clear.png"), Fixture::Shape::of(80, 40).withAlpha());
  const Item clear = Fixture::item(folder.path("clear.png"));
  // JPEG flattens onto white; PNG and WebP keep the transparency.
  const QString jpg = Convert::convert(clear, Format::jpeg, 0.95, {}, {}).toLocalFile();
  EXPECT_EQ(Fixture::read(jpg).bands, 3);
  const auto white = Fixture::pixel(jpg, 5, 20);
  ASSERT_EQ(white.size(), 4u);
  // JPEG is lossy, so white is accepted from 246 upwards instead of exactly 255.
  for (int i = 0; i < 3; ++i) EXPECT_GT(white[i], 245);
  std::vector<Format> keeps{Format::png, Format::tiff};
  if (Convert::cwebp()) keeps.push_back(Format::webp);
  for (Format f : keeps) {
    const QString made = Convert::convert(clear, f, 0.9, {}, {}).toLocalFile();
    EXPECT_EQ(Fixture::read(made).bands, 4) << made.toStdString();
    EXPECT_EQ(Fixture::pixel(made, 5, 20)[3], 0) << made.toStdString();
    EXPECT_EQ(Fixture::pixel(made, 75, 20)[3], 255) << made.toStdString();
  }

  Fixture::picture(folder.path("grey.png"), Fixture::Shape::of(64, 48).inGrey());
  const Item grey = Fixture::item(folder.path("grey.png"));
  // A grey source stays at one channel where the format can store that, rather than growing to
  // three equal ones.
  for (Format f : {Format::jpeg, Format::png, Format::tiff}) {
    const auto facts = Fixture::read(Convert::convert(grey, f, 0.9, {}, {}).toLocalFile());
    EXPECT_EQ(facts.bands, 1) << Convert::raw(f).toStdString();
  }
  EXPECT_TRUE(Fixture::heifMono(Convert::convert(grey, Format::avif, 0.9, {}, {}).toLocalFile()));
  // The colour picture is the counter-check: a heifMono that always said yes would fail here.
  EXPECT_FALSE(Fixture::heifMono(Convert::convert(clear, Format::avif, 0.9, {}, {}).toLocalFile()));
  if (Convert::cwebp()) {
    const auto facts = Fixture::read(Convert::convert(grey, Format::webp, 0.9, {}, {}).toLocalFile());
    // WebP has no single-channel form, so grey comes back as three channels.
    EXPECT_EQ(facts.bands, 3);
  }
}

// Unreadable, hostile and huge inputs fail with a sentence and leave nothing behind.
TEST(ConvertErrors, BadInputFailsWithASentence) {
  Folder folder;
  auto writeFile = [&](const QString& name, const QByteArray& bytes) {
    QFile f(folder.path(name));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns the
    // path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return folder.path(name);
  };
  writeFile("text.jpg", "this is not a picture at all\n");
  // PostScript under a Photoshop name must never reach a PostScript interpreter.
  writeFile("page.psd", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n");
  Fixture::picture(folder.path("whole.jpg"), Fixture::Shape::of(300, 200).noisy());
  QFile whole(folder.path("whole.jpg"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  // A picture that starts properly and then breaks off must fail as a whole, not come out with its
  // missing part filled in.
  writeFile("cut.jpg", whole.readAll().left(2000));
  // Opening a pipe for reading normally blocks until someone writes. Nobody does here, so a reader
  // that does not turn it away first would hang the test.
  ASSERT_EQ(mkfifo(QFile::encodeName(folder.path("pipe.jpg")).constData(), 0600), 0);
  // A valid JPEG header claiming 60000 × 60000 pixels (3.6 gigapixels) and no real data.
  QByteArray huge = QByteArray::fromHex("FFD8FFDB004300" + QByteArray(128, '1') +
                                        "FFC0000B08EA60EA600101110000"
                                        "FFC4001F0000010501010101010100000000000000000102030405060708090A0B"
                                        "FFDA0008010100003F00"
                                        "00FFD9");
  writeFile("huge.jpg", huge);

  const int before = Fixture::scratchFolders();
  const std::pair<const char*, const char*> rows[] = {
      {"text.jpg", "The system cannot read this picture."}, {"page.psd", "The system cannot read this picture."},
      {"cut.jpg", "The system cannot read this picture."},  {"pipe.jpg", "The system cannot read this picture."},
      {"huge.jpg", "The picture is too large to convert."},
  };
  for (const auto& [name, sentence] : rows) {
    const Item item = Fixture::item(folder.path(name));
    // One format that takes the maximum and one that ignores it. Even a requested width of 100
    // does not excuse the huge source, which is refused by its own size.
    for (Format f : {Format::jpeg, Format::tiff})
      EXPECT_EQ(problem([&] { Convert::convert(item, f, 0.8, 100, {}); }), sentence) << name;
  }
  EXPECT_EQ(Fixture::scratchFolders(), before);
  // No half-written result appears. The pipe still exists but is not listed, because QDir::Files
  // leaves out what is not a regular file.
  EXPECT_EQ(folder.names(), (QStringList{"cut.jpg", "huge.jpg", "page.psd", "text.jpg", "whole.jpg"}));
}

TEST(ConvertWrite, ImagesAndUnknownTypes) {
  Folder folder;
  // Half transparent, so the four channels checked below come from the image's own alpha.
  QImage image(30, 20, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30, 128));
  Convert::write(image, "public.png", folder.path("x.png"), 1);
  const auto facts = Fixture::read(folder.path("x.png"));
  EXPECT_EQ(facts.width, 30);
  EXPECT_EQ(facts.bands, 4);
  EXPECT_NEAR(Fixture::pixel(folder.path("x.png"), 3, 3)[1], 200, 2);
  // WebP is refused here although convert() offers it: this direct way of writing an image does
  // not include the separate encoder.
  EXPECT_EQ(problem([&] { Convert::write(image, "org.webmproject.webp", folder.path("x.webp"), 1); }),
            "The system cannot write this type.");
  // The folder "none" does not exist and is not created for the caller; the write fails instead.
  EXPECT_EQ(problem([&] { Convert::write(image, "public.png", folder.path("none/x.png"), 1); }),
            "The new picture could not be written.");
}

TEST(ConvertDocuments, PdfOnPaperIllustratorOnTransparency) {
  Folder folder;
  Fixture::pdf(folder.path("doc.pdf"), {{300, 150}});
  // The same bytes under another ending, so the name alone decides between white paper and
  // transparency.
  QFile::copy(folder.path("doc.pdf"), folder.path("art.ai"));
  for (auto [name, alpha] : {std::pair{"doc.pdf", false}, std::pair{"art.ai", true}}) {
    const auto facts =
        Fixture::read(Convert::convert(Fixture::item(folder.path(name)), Format::png, 1, {}, {}).toLocalFile());
    // Pages have no pixel size of their own and are drawn with a longer side of 3000, so 300x150
    // becomes 3000x1500.
    EXPECT_EQ(facts.width, 3000) << name;
    EXPECT_EQ(facts.height, 1500) << name;
    const QString made = folder.path(QFileInfo(name).completeBaseName() + ".png");
    // A spot near the bottom right corner, where the page is empty and only the background shows:
    // opaque for the PDF, clear for the Illustrator file.
    EXPECT_EQ(Fixture::pixel(made, 2990, 1490)[3], alpha ? 0 : 255) << name;
  }
}

TEST(ConvertDocuments, VectorPicturesAndPhotoshopFiles) {
  Folder folder;
  QFile svg(folder.path("logo.svg"));
  ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
  svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
            "<rect width='40' height='20' fill='#c00'/></svg>");
  svg.close();
  const auto drawn =
      Fixture::read(Convert::convert(Fixture::item(folder.path("logo.svg")), Format::png, 1, {}, {}).toLocalFile());
  // The drawing is scaled up like a page, 75 times from 40x20, instead of keeping its nominal
  // size.
  EXPECT_EQ(drawn.width, 3000);
  EXPECT_EQ(drawn.height, 1500);
  // The fill #c00 has a red value of 204, so the middle must lie above 190.
  EXPECT_GT(Fixture::pixel(folder.path("logo.png"), 1500, 750)[0], 190);

  Fixture::picture(folder.path("layers.psd"), Fixture::Shape::of(80, 60));
  const auto flat = Fixture::read(
      Convert::convert(Fixture::item(folder.path("layers.psd")), Format::jpeg, 0.9, 40, {}).toLocalFile());
  // Besides the size, the loader confirms that the result is a real JPEG and not the source under
  // a new name.
  EXPECT_EQ(flat.loader, "jpegload");
  EXPECT_EQ(flat.width, 40);
  EXPECT_EQ(flat.height, 30);
}

// The encoder gets exactly its command line; a failing encoder's first error line is the problem.
TEST(ConvertWebP, EncoderCommandLineAndFailure) {
  Folder folder;
  const auto saved = Convert::cwebpPaths();
  const QString fake = folder.path("cwebp"), log = folder.path("args.txt");
  // Writes a shell script in place of the encoder and makes it executable. Truncating matters for
  // the second call, which replaces the first script under the same path.
  auto script = [&](const QByteArray& body) {
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  // Records its arguments one a line and "encodes" by copying the PNG it was given.
  script("for a in \"$@\"; do echo \"$a\"; done > '" + log.toUtf8() + "'\ncp \"$6\" \"$8\"\n");
  Convert::cwebpPaths() = {fake};
  Fixture::picture(folder.path("p.jpg"), Fixture::Shape::of(50, 40).inGrey());
  const Item item = Fixture::item(folder.path("p.jpg"));
  // 0.57 * 100 falls just short of 57 and is truncated, hence the 56 below. The width goes from 50
  // to 25.
  const QString made = Convert::convert(item, Format::webp, 0.57, 25, {}).toLocalFile();
  EXPECT_EQ(made, folder.path("p.webp"));
  QFile args(log);
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  const QStringList got = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
  // Exactly eight, matching the script: the input is its $6 and the output its $8, which are
  // indexes 5 and 7 here. The count also has to hold before they are indexed.
  ASSERT_EQ(got.size(), 8);
  EXPECT_EQ(got.mid(0, 5), (QStringList{"-quiet", "-metadata", "icc", "-q", "56"}));
  EXPECT_TRUE(got[5].endsWith("/in.png")) << got[5].toStdString();
  EXPECT_TRUE(QFileInfo(got[5]).fileName() == "in.png");
  EXPECT_EQ(got[6], "-o");
  // Input and output share one scratch folder, so removing that folder clears both.
  EXPECT_EQ(QFileInfo(got[7]).absolutePath(), QFileInfo(got[5]).absolutePath());
  EXPECT_FALSE(QFileInfo::exists(got[5]));  // the scratch folder is gone
  // What the encoder was handed: the picture redrawn in RGB at the reduced size.
  const auto handed = Fixture::read(made);
  // The file is named p.webp but holds the copied PNG, and the loader goes by content, so reading
  // it shows what the encoder received.
  EXPECT_EQ(handed.loader, "pngload");
  EXPECT_EQ(handed.width, 25);
  // The source was grey, so three channels mean it was turned into RGB before being handed over.
  EXPECT_EQ(handed.bands, 3);

  // The leading blank line is skipped and the line after the message is dropped, leaving one
  // sentence to show.
  script("echo >&2\necho 'Could not encode: broken' >&2\necho 'second line' >&2\nexit 3\n");
  EXPECT_EQ(problem([&] { Convert::convert(item, Format::webp, 0.8, {}, {}); }), "Could not encode: broken");
  // The failed run adds nothing: these are the log, the script, the source and the result of the
  // first conversion.
  EXPECT_EQ(folder.names(), (QStringList{"args.txt", "cwebp", "p.jpg", "p.webp"}));
  Convert::cwebpPaths() = saved;
}

// Linux names are bytes: a name that is not UTF-8 converts, and the result sits beside it
// under the same bytes with the new ending.
TEST(ConvertWrite, NamesThatAreNotUtf8Convert) {
  Folder folder;
  Fixture::picture(folder.path("plain.png"), Fixture::Shape::of(80, 60));
  // "plain.png" is nine bytes, so this leaves the folder with its closing slash.
  const QByteArray dir = QFile::encodeName(folder.path("plain.png")).chopped(9);
  // The byte E9 followed by a full stop is not valid UTF-8, so the name cannot pass through
  // ordinary decoding unchanged.
  const QByteArray odd = dir + "caf\xe9.png";
  // Renamed by its bytes through the system call, after the picture was drawn under a plain name.
  ASSERT_EQ(::rename((dir + "plain.png").constData(), odd.constData()), 0);
  // Fs::decodeName is used because ordinary decoding would replace the odd byte, and the resulting
  // name would no longer lead to the file.
  const Item item = Fixture::item(Fs::decodeName(odd));
  const QUrl made = Convert::convert(item, Format::jpeg, 0.8, 40, {});
  EXPECT_EQ(Fs::encodeName(made.toLocalFile()), dir + "caf\xe9.jpg");
  struct stat st {};
  // Asks the system by bytes, so the check does not rest on the same name conversion as the code
  // under test.
  EXPECT_EQ(::stat((dir + "caf\xe9.jpg").constData(), &st), 0);
  // QTemporaryDir cannot remove names it cannot decode.
  ::unlink(odd.constData());
  ::unlink((dir + "caf\xe9.jpg").constData());
}

// A picture cut short after its header was read (another program still writing or trimming
// it) can no longer be read; it did not become too large.
TEST(ConvertErrors, APictureCutShortMeanwhileIsUnreadable) {
  Folder folder;
  for (const char* name : {"cut.jpg", "cut.webp", "cut.psd"}) {
    SCOPED_TRACE(name);
    const QString path = folder.path(name);
    Fixture::picture(path, Fixture::Shape::of(600, 400).noisy());
    const Convert::Picture picture = Convert::full(Fixture::item(path));
    // The picture must open while it is whole, which places the failure below in the later reading
    // and not in full().
    ASSERT_FALSE(picture.null());
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 300), 0);
    // The estimate returns to the file for the pixels and finds it cut. The sentence must say
    // unreadable, as the size known from the header was acceptable.
    EXPECT_EQ(problem([&] { Convert::estimate(picture, Format::jpeg, 0.8, 100, {}); }),
              "The system cannot read this picture.");
  }
}

// Reading a file that another program truncates while it is read never takes the process
// down (a mapped file would fault): each round runs in a child process that must end normally.
TEST(ConvertErrors, AFileTruncatedWhileReadNeverCrashes) {
  // The variable decides the role. Unset, the test prepares files and starts children; set, this
  // process is such a child and only reads the named file.
  const QByteArray busy = qgetenv("ZR_TRUNCATED_WHILE_READ");
  if (!busy.isEmpty()) {
    // The picture is opened (and its source held) first, then cut short under the reader.
    const QString path = QString::fromLocal8Bit(busy);
    const Convert::Picture picture = Convert::full(Fixture::item(path));
    // Opening does not yet decode the whole picture, so cutting the file next catches the reader
    // with pixels still to fetch.
    VipsImage* open = picture.open();
    ASSERT_TRUE(open);
    ASSERT_EQ(::truncate(busy.constData(), 4096), 0);
    double average = 0;
    // The average needs every pixel and so forces the reading. Its result is ignored: an error is
    // fine, as long as the process survives it.
    vips_avg(open, &average, nullptr);
    // The caller owns the image from open() and has to release it.
    g_object_unref(open);
    return;
  }
  Folder folder;
  for (const char* name : {"busy.webp", "busy.psd", "busy.png"}) {
    SCOPED_TRACE(name);
    const QString path = folder.path(name);
    // Large and noisy, so the file stays big even when compressed and most of it lies beyond the
    // cut.
    Fixture::picture(path, Fixture::Shape::of(2400, 1600).noisy());
    QProcess child;
    // The child starts from the full environment with one entry added, so it still has the
    // settings needed to start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_TRUNCATED_WHILE_READ", path);
    child.setProcessEnvironment(env);
    // Runs this same program, filtered to this one test, so the child goes straight to the branch
    // above.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ConvertErrors.AFileTruncatedWhileReadNeverCrashes"});
    // The limit turns a child that hangs on the shortened file into a failure instead of stopping
    // the whole run.
    ASSERT_TRUE(child.waitForFinished(60000));
    // Death by a signal, as from a fault in mapped memory, would show as CrashExit.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
  }
}
