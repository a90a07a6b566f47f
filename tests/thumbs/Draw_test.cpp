/*
 * Checks the drawing side of thumbnails, from blank canvases to PDF pages and vector pictures, by
 * reading back sizes, formats and single pixels. The backdrop cases build their pictures in
 * memory; the page and vector cases write a file through the fixtures, load it, draw it at a given
 * longest side and probe points whose colour follows from the geometry. A PDF goes through
 * document, page and image in that order, and each step can come back empty.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Fixtures.h"
#include "thumbs/Draw.h"

using Draw::Ground;

TEST(Draw, CanvasIsAtLeastOnePixelTransparentAndPremultiplied) {
  auto c = Draw::canvas(0, 0);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->size(), QSize(1, 1));
  EXPECT_EQ(c->format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(qAlpha(c->pixel(0, 0)), 0);
  EXPECT_EQ(c->colorSpace(), Draw::srgb());
}

namespace {

// A 48 x 48 picture (drawn one to one into the sampling canvas) from a painter function.
QImage art(const std::function<void(QImage&)>& paint) {
  // A new QImage holds uninitialised pixels, so the fill has to come before the painter function,
  // which then sets just the pixels its case is about.
  QImage image(48, 48, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::transparent);
  paint(image);
  return image;
}

}  // namespace

// Nothing is wanted for an opaque picture, a dark ground for mostly light artwork, and a light
// ground for the rest, including a picture with no visible pixel at all.
TEST(Draw, GroundFollowsTheBackdropRule) {
  struct Case {
    const char* name;
    QImage image;
    std::optional<Ground> want;
  };
  const Case cases[] = {
      {"opaque alpha channel", art([](QImage& i) { i.fill(QColor(255, 255, 255)); }), std::nullopt},
      {"fully transparent", art([](QImage&) {}), Ground::light},
      {"white artwork", art([](QImage& i) { QPainter(&i).fillRect(10, 10, 20, 20, Qt::white); }), Ground::dark},
      {"black artwork", art([](QImage& i) { QPainter(&i).fillRect(10, 10, 20, 20, Qt::black); }), Ground::light},
      {"light exactly three times dark", art([](QImage& i) {
         for (int x = 0; x < 3; ++x) i.setPixelColor(x, 0, Qt::white);
         i.setPixelColor(3, 0, Qt::black);
       }),
       Ground::light},
      {"light a little over three times dark", art([](QImage& i) {
         // Four light pixels to one dark pass the limit, as 4 > 3 * 1; the case above stops
         // exactly on it and stays with the light ground.
         for (int x = 0; x < 4; ++x) i.setPixelColor(x, 0, Qt::white);
         i.setPixelColor(4, 0, Qt::black);
       }),
       Ground::dark},
      {"mid grey only", art([](QImage& i) { QPainter(&i).fillRect(0, 0, 10, 10, QColor(128, 128, 128)); }),
       Ground::light},
      {"22 transparent pixels count as opaque", art([](QImage& i) {
         i.fill(Qt::white);
         for (int x = 0; x < 22; ++x) i.setPixelColor(x, 5, Qt::transparent);
       }),
       std::nullopt},
      {"23 transparent pixels do not", art([](QImage& i) {
         // The picture has 48 * 48 = 2304 pixels, so the switch between 22 and 23 clear ones lies
         // just under one in a hundred.
         i.fill(Qt::white);
         for (int x = 0; x < 23; ++x) i.setPixelColor(x, 5, Qt::transparent);
       }),
       Ground::dark},
  };
  for (const Case& c : cases) EXPECT_EQ(Draw::ground(c.image), c.want) << c.name;

  QImage jpeg(64, 64, QImage::Format_RGBX8888);  // no alpha: no ground, whatever its pixels
  jpeg.fill(Qt::white);
  EXPECT_EQ(Draw::ground(jpeg), std::nullopt);
}

TEST(Draw, GroundSamplesLargePicturesScaledDown) {
  QImage big(1000, 600, QImage::Format_RGBA8888_Premultiplied);
  big.fill(Qt::transparent);
  // The temporary painter ends with this statement, so painting is over before the picture is
  // sampled. The square covers 90,000 of 600,000 pixels, enough to survive the scaling down.
  QPainter(&big).fillRect(100, 100, 300, 300, Qt::white);
  EXPECT_EQ(Draw::ground(big), Ground::dark);
}

// Copies of a QImage that share their pixels have the same cacheKey, so equal keys prove that the
// picture came back without being converted or redrawn.
TEST(Draw, ScreenKeepsRgbAndGreyAndRedrawsIndexed) {
  QImage grey(7, 5, QImage::Format_Grayscale8);
  grey.fill(100);
  EXPECT_EQ(Draw::screen(grey).cacheKey(), grey.cacheKey());
  QImage rgb(7, 5, QImage::Format_RGBX8888);
  rgb.fill(Qt::red);
  EXPECT_EQ(Draw::screen(rgb).cacheKey(), rgb.cacheKey());

  QImage indexed(7, 5, QImage::Format_Indexed8);
  // Index 0 is the one entry in the table, so green in the result shows that the indices were
  // looked up as colours.
  indexed.setColorTable({qRgb(0, 255, 0)});
  indexed.fill(0);
  const QImage out = Draw::screen(indexed);
  EXPECT_EQ(out.size(), indexed.size());
  EXPECT_EQ(out.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(out.pixelColor(3, 3), QColor(0, 255, 0));
}

namespace {

Draw::Page firstPage(const Draw::Pdf& doc) { return Draw::pdfPage(doc.get(), 0); }

}  // namespace

TEST(Draw, PagesTurnByTheirRotationAndStayUpright) {
  // The red square sits at the crop box's lower-left corner of a 200 x 100 page; a viewer
  // shows it where the page's rotation (clockwise) carries that corner.
  struct Case {
    // Whole turns do not count: -270 and 450 are both expected to look like 90.
    int rotate;
    QSize size;
    QPointF corner;  // where the square ends up, as fractions of the image
  };
  const Case cases[] = {
      {0, {200, 100}, {0.05, 0.9}},   {90, {100, 200}, {0.1, 0.05}},  {-270, {100, 200}, {0.1, 0.05}},
      {450, {100, 200}, {0.1, 0.05}}, {180, {200, 100}, {0.95, 0.1}}, {270, {100, 200}, {0.9, 0.95}},
  };
  for (const Case& c : cases) {
    const QString file = fixtures::pdf(QString("rot%1.pdf").arg(c.rotate), {{200, 100, c.rotate}});
    Draw::Pdf doc = Draw::openPdf(file);
    ASSERT_TRUE(doc) << c.rotate;
    Draw::Page page = firstPage(doc);
    ASSERT_TRUE(page);
    // The page size is given after the turn, so at 90 the 200 x 100 page reports 100 x 200.
    EXPECT_EQ(Draw::pageSize(page.get()), QSizeF(c.size)) << c.rotate;
    // The longest side asked for equals the page's own, so one point becomes one pixel.
    auto image = Draw::page(page.get(), 200, true);
    ASSERT_TRUE(image) << c.rotate;
    EXPECT_EQ(image->size(), c.size) << c.rotate;
    // At rotation 0 this is (10, 90), which is near the bottom because image rows count downwards.
    const QPoint at(int(c.corner.x() * c.size.width()), int(c.corner.y() * c.size.height()));
    EXPECT_EQ(image->pixelColor(at), QColor(255, 0, 0)) << "rotation " << c.rotate;
    // The same point mirrored through the centre, (189, 9) at rotation 0. White there rules out a
    // square that merely fills the page.
    const QPoint opposite(c.size.width() - 1 - at.x(), c.size.height() - 1 - at.y());
    EXPECT_EQ(image->pixelColor(opposite), QColor(255, 255, 255)) << "rotation " << c.rotate;
  }
}

TEST(Draw, PageScalesToTheLongestSideOnPaperOrTransparency) {
  const QString file = fixtures::pdf("letter.pdf", {{612, 792, 0}});
  Draw::Pdf doc = Draw::openPdf(file);
  Draw::Page page = firstPage(doc);
  ASSERT_TRUE(page);
  auto paper = Draw::page(page.get(), 520, true);
  ASSERT_TRUE(paper);
  EXPECT_EQ(paper->size(), QSize(402, 520));  // ceil(612 * 520 / 792)
  // This point is far from the red square in the lower-left corner, so it shows the bare paper
  // here and the missing paper below.
  EXPECT_EQ(paper->pixelColor(300, 100), QColor(255, 255, 255, 255));
  auto bare = Draw::page(page.get(), 520, false);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->pixelColor(300, 100).alpha(), 0);
  EXPECT_EQ(Draw::ground(*bare), Ground::light);  // transparent with a red corner
}

// The page may be turned away at opening, at fetching the page or at drawing; the test accepts
// each of these.
TEST(Draw, PageWithAnEmptyCropBoxGivesNoImage) {
  const QString file = fixtures::pdf("empty.pdf", {{0, 100, 0}});
  Draw::Pdf doc = Draw::openPdf(file);
  if (!doc) return;  // poppler may refuse such a page outright, which is as good
  Draw::Page page = firstPage(doc);
  if (!page) return;
  EXPECT_FALSE(Draw::page(page.get(), 520, true));
}

// Opening a FIFO for reading normally blocks until a writer comes, so the first check also needs
// the call to return at all.
TEST(Draw, PdfFromAFifoOrAMissingFileDoesNotOpen) {
  EXPECT_FALSE(Draw::openPdf(fixtures::fifo("pipe.pdf")));
  EXPECT_FALSE(Draw::openPdf(fixtures::path("missing.pdf")));
}

TEST(Draw, VectorPicturesRasteriseAtTheLongestSide) {
  const QString file = fixtures::text("wide.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                                                  "<rect x='0' y='0' width='100' height='100' fill='#00ff00'/></svg>");
  auto v = Draw::Vector::load(file);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size, QSizeF(200, 100));
  auto image = Draw::nsImage(*v, 101);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(101, 51));  // ceil(50.5)
  // The sampled area keeps clear of the rectangle's edge at half the width, where smoothing would
  // mix green with transparency.
  EXPECT_EQ(fixtures::average(*image, {0.1, 0.2, 0.3, 0.6}).green(), 255);
  EXPECT_EQ(image->pixelColor(90, 25).alpha(), 0);

  EXPECT_FALSE(Draw::Vector::load(fixtures::text("broken.svg", "<svg")));
  EXPECT_FALSE(Draw::nsImage(Draw::Vector{}, 100));
}
