// How rows look: every style and mark drawn in the light and the dark look, and titles that
// give way to their counts in narrow lists. Set LIST_GRABS to a folder to keep the pictures.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/Theme.h"
#include "views/ListGeometry.h"
#include "views/ListView.h"

using Style = ListRow::Style;
using Mark = ListRow::Mark;

namespace {

std::vector<ListRow> gallery() {
  const QPixmap folder = Theme::icon("folder.fill", 15, Theme::mint());
  const QPixmap white = Theme::icon("folder.fill", 15, QColor(Qt::white));
  const QPixmap doc = Theme::icon("doc.text", 14);
  return {
      ListRow{.id = "up",
              .title = "Clients",
              .style = Style::bold,
              .height = 38,
              .mark = Mark::up,
              .hasMark = true,
              .outline = Theme::bright(Theme::hex(0x63DCC0)),
              .keepRight = 34},
      ListRow{.id = "head", .title = "Folders", .style = Style::header, .height = 28},
      ListRow{.id = "a",
              .title = "Autumn shoot",
              .height = 27,
              .icon = folder,
              .iconOn = white,
              .count = 12,
              .mark = Mark::closed,
              .hasMark = true},
      ListRow{.id = "b",
              .title = "Brand book",
              .style = Style::accent,
              .height = 27,
              .icon = folder,
              .iconOn = white,
              .count = 431,
              .mark = Mark::open,
              .hasMark = true},
      ListRow{.id = "c",
              .title = "Campaign",
              .height = 27,
              .icon = folder,
              .iconOn = white,
              .indent = 18,
              .hasMark = true,
              .faint = true},
      ListRow{.id = "d",
              .title = "Drafts link",
              .height = 27,
              .icon = folder,
              .iconOn = white,
              .indent = 18,
              .hasMark = true,
              .alias = true},
      ListRow{.id = "rule", .style = Style::rule, .height = 29},
      ListRow{.id = "g", .title = "Recents", .style = Style::grey, .height = 30, .icon = Theme::icon("clock", 14.5)},
      ListRow{.id = "t", .title = "Red", .height = 30, .dot = Theme::same(Theme::hex(0xFF453A))},
      ListRow{.id = "f",
              .title = "notes-from-the-client-meeting-in-march-final-v2.txt",
              .height = 27,
              .icon = doc,
              .cloud = true,
              .more = true},
      ListRow{.id = "space", .style = Style::space, .height = 12},
  };
}

QImage drawn(bool dark) {
  QWidget host;
  QPalette pal = host.palette();
  pal.setColor(QPalette::Window, Theme::rail().at(dark));
  host.setPalette(pal);
  host.setAutoFillBackground(true);
  host.resize(260, 340);
  auto* list = new ListView(&host);
  list->resize(260, 340);
  list->setRows(gallery());
  const QImage img = host.grab().toImage();
  const QString dir = qEnvironmentVariable("LIST_GRABS");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    img.save(dir + (dark ? "/rows-dark.png" : "/rows-light.png"));
  }
  return img;
}

QColor px(const QImage& img, double x, double y) {
  const double r = img.devicePixelRatio();
  return img.pixelColor(int(x * r), int(y * r));
}

bool near(const QColor& a, const QColor& b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether any pixel of the rectangle is close to the colour.
bool holds(const QImage& img, const QRectF& r, const QColor& c, int tolerance = 60) {
  for (double y = r.top(); y < r.bottom(); y += 0.5)
    for (double x = r.left(); x < r.right(); x += 0.5)
      if (near(px(img, x, y), c, tolerance)) return true;
  return false;
}

}  // namespace

TEST(ListRows, DrawEveryStyleInBothLooks) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QImage img = drawn(dark);
    const QColor ground = Theme::rail().at(dark);
    // Rows: up 0-38, head 38-66, a 66-93, b 93-120, c 120-147, d 147-174, rule 174-203,
    // g 203-233, t 233-263, f 263-290.
    // The accent pill fills the row between its rounded ends; its title is white.
    EXPECT_TRUE(near(px(img, 200, 96), Theme::accent()));
    EXPECT_TRUE(holds(img, QRectF(60, 100, 60, 14), Qt::white, 30));
    // The grey pill.
    EXPECT_TRUE(near(px(img, 200, 206), Theme::grey().at(dark)));
    // The rule: a line across the middle, 6 points in from the row's edges, nothing above.
    EXPECT_TRUE(near(px(img, 100, 188.5), Theme::line().at(dark)));
    EXPECT_TRUE(near(px(img, 12, 188.5), ground));
    EXPECT_TRUE(near(px(img, 100, 180), ground));
    // The up row's outline in its tint, and its title in it too.
    const QColor tint = Theme::bright(Theme::hex(0x63DCC0)).at(dark);
    EXPECT_TRUE(holds(img, QRectF(100, 0, 40, 3), tint, 40));
    // The tag swatch, centred at x = 10 + 10 + 9 and the row's middle.
    EXPECT_TRUE(near(px(img, 29, 248), Theme::hex(0xFF453A)));
    // A plain row's title is in the text colour; a header's in the muted one.
    EXPECT_TRUE(holds(img, QRectF(60, 72, 60, 14), Theme::text().at(dark)));
    EXPECT_TRUE(holds(img, QRectF(20, 44, 50, 14), Theme::mute().at(dark), 40));
    EXPECT_FALSE(holds(img, QRectF(20, 44, 50, 14), Theme::text().at(dark), 10));
    // Nothing in the space row.
    for (double x = 0; x < 260; x += 4) EXPECT_TRUE(near(px(img, x, 296), ground));
  }
}

TEST(ListRows, LeadingImageRules) {
  // A dot hides the icon; an accent row without iconOn shows icon; others never show iconOn.
  const QPixmap red = Theme::fixed(14, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::red); });
  const QPixmap blue = Theme::fixed(14, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::blue); });
  QWidget host;
  host.resize(200, 120);
  auto* list = new ListView(&host);
  list->resize(200, 120);
  list->setRows({ListRow{.id = "dot", .icon = red, .dot = Theme::same(QColor(Qt::green))},
                 ListRow{.id = "accent", .style = Style::accent, .icon = red},
                 ListRow{.id = "plain", .icon = red, .iconOn = blue}});
  const QImage img = host.grab().toImage();
  EXPECT_TRUE(near(px(img, 29, 16), Qt::green));
  EXPECT_TRUE(near(px(img, 29, 48), Qt::red));
  EXPECT_TRUE(near(px(img, 29, 80), Qt::red));
}

TEST(ListRows, TitlesFitTheirRoomDownToNothing) {
  const auto measure = [](const QString& s) { return 10.0 * double(s.size()); };
  const QString title = QStringLiteral("leaves of autumn");
  struct Case {
    double room;
    QString shown;
  };
  const std::vector<Case> cases{
      {160, title}, {40, "lea\u2026"}, {30, "le\u2026"}, {20, "l\u2026"}, {10, "\u2026"}, {9, ""}, {-5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListGeometry::fitted(title, c.room, measure), c.shown) << c.room;
  const QString middle = ListGeometry::fitted(title, 100, measure);
  EXPECT_TRUE(middle.contains(QChar(0x2026)) && !middle.endsWith(QChar(0x2026))) << middle.toStdString();
  // Whatever the room, the title never takes more.
  for (const QString& t : {title, QStringLiteral("abcd"), QStringLiteral("a\U0001F600b"), QString()})
    for (double room = 0; room <= 170; room += 1)
      EXPECT_LE(measure(ListGeometry::fitted(t, room, measure)), room + 1e-9);
}

namespace {

// One row drawn on a plain ground at a width and a density.
QImage rowAt(const ListRow& row, int width, qreal dpr) {
  ListView list;
  list.resize(width, int(row.height));
  list.setRows({row});
  QImage img(QSize(int(width * dpr), int(row.height * dpr)), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Theme::rail().at(false));
  list.render(&img);
  return img;
}

// The leftmost and rightmost pixel columns where two pictures differ; none when they do not.
std::optional<std::pair<int, int>> differ(const QImage& a, const QImage& b) {
  std::optional<std::pair<int, int>> span;
  for (int x = 0; x < a.width(); ++x)
    for (int y = 0; y < a.height(); ++y)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        span = span ? std::pair(std::min(span->first, x), std::max(span->second, x)) : std::pair(x, x);
        break;
      }
  return span;
}

}  // namespace

TEST(ListRows, TitlesGiveWayToTheirCountsAtEveryWidth) {
  const QPixmap folder = Theme::icon("folder.fill", 15, Theme::mint());
  const QString dir = qEnvironmentVariable("LIST_GRABS");
  for (const qreal dpr : {1.0, 2.0})
    for (const Style style : {Style::plain, Style::accent})
      for (const int count : {1, 4321})
        for (const int width : {80, 100, 110, 120, 140, 170, 260}) {
          SCOPED_TRACE(QString("density %1, %2, count %3, width %4")
                           .arg(dpr)
                           .arg(style == Style::accent ? "accent" : "plain")
                           .arg(count)
                           .arg(width)
                           .toStdString());
          const ListRow row{.id = "/leaves",
                            .title = "leaves and branches",
                            .style = style,
                            .height = 27,
                            .icon = folder,
                            .count = count,
                            .mark = Mark::closed,
                            .hasMark = true};
          ListRow untitled = row;
          untitled.title.clear();
          ListRow bare = untitled;
          bare.count.reset();
          const QImage whole = rowAt(row, width, dpr);
          const auto title = differ(whole, rowAt(untitled, width, dpr));
          const auto number = differ(rowAt(untitled, width, dpr), rowAt(bare, width, dpr));
          ASSERT_TRUE(number) << "the count is always drawn";
          if (title) {
            EXPECT_LT(title->second, number->first) << "the title runs into the count";
          }
          if (width == 260) {
            EXPECT_TRUE(title) << "a wide row shows its title";
          }
          if (!dir.isEmpty())
            whole.save(QString("%1/row-%2x-%3-%4-%5.png").arg(dir).arg(dpr).arg(int(style)).arg(count).arg(width));
        }
}
