// Colours, looks, tints, symbol images and the drawing helpers.
#include "files/Prefs.h"
#include "kit/Theme.h"
#include "platform/Hub.h"

#include "grab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts coloursChanged while alive.
struct Posts {
  int count = 0;
  // The connection lives as long as this object. The slot holds a pointer to its Posts, so a Posts
  // must stay where it was made.
  QObject context;
  Posts() {
    QObject::connect(&Hub::shared(), &Hub::coloursChanged, &context, [this] { ++count; });
  }
};

// Lets queued events run before the caller looks, so that a post which setLook leaves for later is
// counted too.
void applied(Theme::Look look) {
  Theme::setLook(look);
  QCoreApplication::processEvents();
}

}  // namespace

TEST(Theme, PaletteColoursFollowTheAppearanceTheyAreDrawnIn) {
  applied(Theme::Look::light);
  QWidget plain, darkView;
  QPalette dark = QApplication::palette();
  // Changing the Window role alone is enough to make in() take the dark value, though the look
  // applied is light: the widget's own palette decides.
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  darkView.setPalette(dark);
  EXPECT_EQ(Theme::bg().in(&plain), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(Theme::bg().in(&darkView), QColor(0x1D, 0x1D, 0x1F));
  EXPECT_EQ(Theme::cg(Theme::text(), &darkView), QColor(0xF1, 0xF1, 0xF2));

  applied(Theme::Look::dark);
  QWidget now;
  EXPECT_TRUE(Theme::isDark());
  EXPECT_EQ(Theme::bg().in(&now), QColor(0x1D, 0x1D, 0x1F));
  // The reverse: a light window while the dark look is applied.
  QPalette light = QApplication::palette();
  light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  now.setPalette(light);
  EXPECT_EQ(Theme::bg().in(&now), QColor(0xFF, 0xFF, 0xFF));
  // Look and palette are shared by the whole process, so tests leave the light look behind them.
  applied(Theme::Look::light);
}

TEST(Theme, MixAndBright) {
  // The first number is the colour in the dark look, the second the one in the light look.
  const Theme::Colour a = Theme::pair(0x000000, 0xFFFFFF);
  const Theme::Colour b = Theme::pair(0xFF0000, 0x0000FF);
  // With nothing to mix in, the amount plays no part.
  EXPECT_EQ(Theme::mix(a, std::nullopt, 0.7), a);
  EXPECT_EQ(Theme::mix(a, b, 0).dark, a.dark);
  EXPECT_EQ(Theme::mix(a, b, 1).light, b.light);
  // The two looks are mixed apart. In the light one, white to blue takes red from 1 to 0.5 and
  // leaves blue at 1.
  const Theme::Colour half = Theme::mix(a, b, 0.5);
  EXPECT_NEAR(half.dark.redF(), 0.5, 0.01);   // black toward red, in the dark look
  EXPECT_NEAR(half.light.redF(), 0.5, 0.01);  // white toward blue, in the light look
  EXPECT_NEAR(half.light.blueF(), 1.0, 0.01);

  const Theme::Colour grey = Theme::bright(QColor(100, 100, 100));
  // Three tenths of the way to white in the dark look, 100 + 46.5, and three tenths of the way to
  // black in the light look, 100 to 70. The tolerance of 1 takes up the rounding.
  EXPECT_NEAR(grey.dark.red(), 100 + 0.3 * 155, 1);
  EXPECT_NEAR(grey.light.red(), 70, 1);
  // A palette colour is taken in the appearance current at the call.
  applied(Theme::Look::light);
  EXPECT_NEAR(Theme::bright(Theme::bg()).light.red(), 255 * 0.7, 1);
  applied(Theme::Look::dark);
  // bg is 0x1D, or 29, in the dark look, so the light half comes out near 20 here against 178 or
  // 179 above.
  EXPECT_NEAR(Theme::bright(Theme::bg()).light.red(), 0x1D * 0.7, 1);
  applied(Theme::Look::light);
}

TEST(Theme, StoredLookReading) {
  QSettings& s = Prefs::store();
  // Only the exact texts count. Another case, a number or a Boolean reads as mac, just like an
  // absent entry.
  const std::vector<std::pair<QVariant, Theme::Look>> cases = {
      {QVariant(), Theme::Look::mac},        {QVariant("light"), Theme::Look::light},
      {QVariant("dark"), Theme::Look::dark}, {QVariant("mac"), Theme::Look::mac},
      {QVariant("Dark"), Theme::Look::mac},  {QVariant(2), Theme::Look::mac},
      {QVariant(true), Theme::Look::mac},
  };
  for (const auto& [stored, want] : cases) {
    // An invalid QVariant stands for no entry at all, so the key is removed rather than written.
    if (stored.isValid())
      s.setValue("look", stored);
    else
      s.remove("look");
    EXPECT_EQ(Theme::look(), want) << stored.toString().toStdString();
  }
  // lookFrom reports an unknown text as no value; it is look() that turns that into mac.
  EXPECT_EQ(Theme::lookFrom("Dark"), std::nullopt);
  std::vector<QString> titles;
  for (auto l : Theme::allLooks()) titles.push_back(Theme::title(l) + "=" + Theme::rawValue(l));
  EXPECT_EQ(titles, (std::vector<QString>{"Match the desktop=mac", "Light=light", "Dark=dark"}));
}

TEST(Theme, ApplyingALookStoresItAndPostsWhenTheAppearanceChanges) {
  applied(Theme::Look::light);
  // Made after the light look is in place, so that first change is not counted.
  Posts posts;
  applied(Theme::Look::dark);
  EXPECT_EQ(Prefs::store().value("look").toString(), "dark");
  EXPECT_TRUE(Theme::isDark());
  // Fusion, under the proxy that draws the standard icons from our symbols.
  auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->baseStyle()->name().toLower(), "fusion");
  EXPECT_FALSE(proxy->standardIcon(QStyle::SP_LineEditClearButton).isNull());
  EXPECT_EQ(posts.count, 1);
  applied(Theme::Look::dark);
  EXPECT_EQ(posts.count, 1) << "nothing changed";
  // No portal answers here: mac falls back to the desktop palette's lightness (light offscreen).
  applied(Theme::Look::mac);
  EXPECT_EQ(Theme::desktopDark(), std::nullopt);
  EXPECT_FALSE(Theme::isDark());
  // The setting went from dark to mac, but what posts is the appearance turning light.
  EXPECT_EQ(posts.count, 2);
  applied(Theme::Look::light);
}

TEST(Theme, Tints) {
  QSettings& s = Prefs::store();
  s.remove("tint");
  EXPECT_TRUE(Theme::tints());
  s.setValue("tint", "no");
  EXPECT_TRUE(Theme::tints()) << "not a Boolean";
  s.setValue("tint", 0);
  EXPECT_TRUE(Theme::tints()) << "a number is not a Boolean";
  Posts posts;
  // setTints posts without comparing, unlike setLook, which stays silent when the same look is
  // applied twice.
  Theme::setTints(false);
  EXPECT_FALSE(Theme::tints());
  Theme::setTints(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(posts.count, 2) << "posted also when the value did not change";
  Theme::setTints(true);
}

TEST(Theme, SymbolImages) {
  const QPixmap none = Theme::icon("no.such.symbol");
  EXPECT_TRUE(none.isNull());
  // The failed look-up is kept in the cache as well. The key has to repeat the defaults that
  // icon() fills in: size 16, the muted colour as it is now, and 0.
  EXPECT_TRUE(Theme::icons().contains(Theme::iconKey("no.such.symbol", 16, Theme::mute().now(), 0)));
  EXPECT_EQ(Theme::icon("no.such.symbol").cacheKey(), none.cacheKey());
  // The colour goes into the key already resolved, as alpha, red, green and blue in hexadecimal,
  // which keeps the looks apart.
  EXPECT_EQ(Theme::iconKey("folder", 16, QColor(1, 2, 3), 0), "folder|16.0|#ff010203|0.0");

  const QPixmap folder = Theme::icon("folder", 16, QColor(255, 0, 0));
  ASSERT_FALSE(folder.isNull()) << "the Adwaita symbol for folder";
  EXPECT_EQ(folder.deviceIndependentSize(), QSizeF(16, 16));
  // Equal cache keys mean the same pixmap was handed out again, not one drawn a second time.
  EXPECT_EQ(Theme::icon("folder", 16, QColor(255, 0, 0)).cacheKey(), folder.cacheKey());
  // Every drawn pixel is the one colour.
  const QImage img = folder.toImage().convertToFormat(QImage::Format_ARGB32);
  int inked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Edge pixels are partly transparent, and their colour may be off by rounding, so only
      // nearly opaque ones are compared.
      if (c.alpha() < 250) continue;
      ++inked;
      EXPECT_EQ(c.rgb(), QColor(255, 0, 0).rgb());
    }
  // Without this an image with no opaque pixels would pass the loop unchecked.
  EXPECT_GT(inked, 20);

  // A palette colour is resolved per look, so a change of look never returns the other's image.
  applied(Theme::Look::light);
  const QPixmap lightOne = Theme::icon("folder", 16, Theme::mute());
  applied(Theme::Look::dark);
  const QPixmap darkOne = Theme::icon("folder", 16, Theme::mute());
  EXPECT_NE(lightOne.cacheKey(), darkOne.cacheKey());
  applied(Theme::Look::light);

  for (const char* symbol : {"chevron.right", "chevron.down", "plus", "xmark", "sidebar.left", "sidebar.right",
                             "square.grid.2x2", "photo", "play.fill", "cloud", "arrow.down.circle", "ellipsis",
                             "circle.fill", "hand.raised", "arrow.triangle.2.circlepath", "doc.on.doc"})
    EXPECT_FALSE(Theme::icon(symbol, 16, QColor(0, 0, 0)).isNull()) << symbol;
}

namespace {

// A Qt message handler is a plain function pointer, so its lambda cannot capture a local list;
// this function gives it one to write to.
std::vector<QString>& svgMessages() {
  static std::vector<QString> said;
  return said;
}

}  // namespace

TEST(Theme, ReadingTheIconThemeLoadsTheSvgPluginWithoutAFileOfTheWorkingFolder) {
  // Started from a folder without an icon.svg, and from one with a broken one that must not be read.
  for (const bool stray : {false, true}) {
    QTemporaryDir here;
    if (stray) {
      // The file is closed at the end of this block, so the broken text is on disk before the
      // theme is read.
      QFile file(here.filePath(QStringLiteral("icon.svg")));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("<svg not closed");
    }
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here.path()));
    svgMessages().clear();
    // While this handler is in place, messages of other categories are dropped. It and the working
    // folder belong to the whole process, so both are put back before anything is checked.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& at, const QString& text) {
          if (at.category && QByteArray(at.category).startsWith("qt.svg")) svgMessages().push_back(text);
        });
    Theme::readIconTheme();
    qInstallMessageHandler(previous);
    // Leaves the folder before here deletes it at the end of the round.
    QDir::setCurrent(before);
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(svgMessages().empty()) << svgMessages().front().toStdString();
  }
  // No messages could also mean that the plugin was never loaded; the list of mapped libraries
  // rules that out.
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_TRUE(maps.readAll().contains("libqsvgicon.so"));
}

TEST(Theme, SquareImages) {
  const QPixmap w = Theme::wheel();
  EXPECT_EQ(w.deviceIndependentSize(), QSizeF(14, 14));
  // Twice the 14 of the line above: the image is drawn at two pixels to the unit.
  EXPECT_EQ(w.size(), QSize(28, 28));
  const QPixmap s = Theme::swatch(QColor(0, 128, 0));
  EXPECT_EQ(s.deviceIndependentSize(), QSizeF(12, 12));
  EXPECT_EQ(s.size(), QSize(24, 24));
  EXPECT_EQ(s.toImage().pixelColor(12, 12), QColor(0, 128, 0));
  EXPECT_EQ(s.toImage().pixelColor(0, 0).alpha(), 0) << "round, not square";
  // A size of 0 gives a null image and no attempt to draw on it.
  EXPECT_TRUE(Theme::fixed(0, [](QPainter&, const QRectF&) {}).isNull());

  // Red starts at the top and the hues go counter-clockwise: a quarter turn left is
  // yellow-green (hue 90), a quarter turn right is blue-violet (hue 270).
  const QImage big = Theme::wheel(100).toImage();
  if (!qEnvironmentVariableIsEmpty("KIT_GRABS")) big.save(qEnvironmentVariable("KIT_GRABS") + "/wheel.png");
  // At 100 units the image is 200 pixels wide with its centre at 100, 100. The point 94, 30 lies 6
  // left of the centre line and 70 up, about 5 degrees counter-clockwise from the top. The other
  // two lie 3 pixels past a quarter turn, about 92 and 272 degrees, clear of the seam between two
  // wedges.
  auto hue = [&](int x, int y) { return big.pixelColor(x, y).hsvHue(); };
  EXPECT_LT(hue(94, 30), 15);         // just right of the top: the first wedge
  EXPECT_NEAR(hue(30, 103), 90, 6);   // just below the left: wedge 9
  EXPECT_NEAR(hue(170, 97), 270, 6);  // just above the right: wedge 27
}

TEST(Theme, DrawingHelpers) {
  // The point is the middle: 20 - 10/2 = 15 and 20 - 6/2 = 17.
  EXPECT_EQ(Theme::centred(QSizeF(10, 6), 20, 20), QRectF(15, 17, 10, 6));

  QImage canvas(40, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPixmap red(10, 6);
  red.fill(Qt::red);
  {
    // The block ends the painter before the canvas is read.
    QPainter p(&canvas);
    Theme::draw(p, red, 20, 20);
  }
  // The pixmap covers columns 15 to 24 and rows 17 to 22, so these are its first and last pixels
  // and the next two lie just outside.
  EXPECT_EQ(canvas.pixelColor(15, 17), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(24, 22), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(14, 17), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(25, 23), QColor(Qt::white));

  // Text is centred on midY.
  QImage text(200, 80, QImage::Format_ARGB32);
  text.fill(Qt::white);
  {
    QPainter p(&text);
    // Capitals have nothing below the baseline, so their ink may sit a little off the middle of
    // the line; the tolerance of 3 allows for that.
    Theme::draw(p, "HHHH", 10, 30, Theme::font(20), Qt::black);
  }
  const auto [top, bottom] = inkRows(text, Qt::white);
  EXPECT_NEAR((top + bottom) / 2, 30, 3);

  const QFont f = Theme::font(14);
  // Far wider than the 120 allowed, so it has to be cut; a text that fits comes back unchanged, as
  // below.
  const QString long_ = QString("a").repeated(200) + "end";
  const QString cut = Theme::middle(long_, 120, f);
  EXPECT_LE(Theme::width(cut, f), 120);
  EXPECT_TRUE(cut.contains(QChar(0x2026)));
  EXPECT_EQ(Theme::middle("short", 120, f), "short");
  EXPECT_GT(Theme::font(14, Theme::Weight::bold).weight(), Theme::font(14).weight());
  // Sizes are device-independent pixels, whatever the screen's logical DPI.
  EXPECT_EQ(QFontInfo(Theme::font(20)).pixelSize(), 20);
  EXPECT_EQ(QFontInfo(Theme::font()).pixelSize(), 15) << "14.5 rounds to whole pixels here";
}

TEST(Theme, RenameFieldLook) {
  applied(Theme::Look::dark);
  QLineEdit field("name");
  field.resize(160, 30);
  Theme::dress(&field);
  const QImage img = grabbed(field, "dress-dark");
  // Half a unit down is inside the top border, halfway along the field.
  EXPECT_EQ(at(img, 80, 0.5).rgb(), Theme::accent().rgb()) << "accent border";
  // Near the right end, clear of the short text at the left.
  EXPECT_EQ(at(img, 150, 15).rgb(), QColor(0x0F, 0x0F, 0x10).rgb()) << "typing ground";
  applied(Theme::Look::light);
}
