// How rows look: every style and mark drawn in the light and the dark look. Set LIST_GRABS to
// a folder to keep the pictures.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/Theme.h"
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
