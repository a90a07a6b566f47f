// The info panel: its facts, kind line, quick actions and tag chips, and the panel itself.
#include "views/FactsView.h"
#include "views/InfoPanel.h"
#include "views/ListView.h"
#include "views/TagsView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "kit/Say.h"
#include "kit/Theme.h"
#include "common/Wait.h"
#include "platform/Queues.h"

namespace {

// Makes an item that does not exist on disk. Kind, size, tags and dates are set by hand, so
// nothing depends on real files, and the fixed dates keep the expected rows the same on each run.
Item fake(const QString& name, Kind kind, qint64 size = 1000, QStringList tags = {}) {
  Item i(QStringLiteral("/nowhere/") + name);
  i.name = name;
  i.kind = kind;
  i.size = size;
  i.tags = std::move(tags);
  i.created = QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::UTC);
  i.modified = QDateTime(QDate(2026, 3, 2), QTime(10, 6), Qt::UTC);
  return i;
}

// Lookup by label for checking values. The order of the rows is lost here, and of two rows with
// the same label only the first would stay, so labels is compared as well.
std::map<QString, QString> asMap(const std::vector<std::pair<QString, QString>>& rows) {
  return {rows.begin(), rows.end()};
}

// Keeps the order of the rows, which is part of what the panel promises, and would show a doubled
// label.
QStringList labels(const std::vector<std::pair<QString, QString>>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.first;
  return out;
}

QStringList ids(const std::vector<InfoPanel::Action>& actions) {
  QStringList out;
  for (const auto& a : actions) out << a.id;
  return out;
}

// Gives up after ten seconds unless told otherwise, so an answer that never comes fails the test
// instead of hanging it.
bool waitFor(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

// Sets the size only. Colour, alpha, length and pages stay unset, and a row for one of them
// appears only after a test fills it in.
MediaInfo media(double w, double h) {
  MediaInfo m;
  m.width = w;
  m.height = h;
  return m;
}

}  // namespace

TEST(InfoFacts, PerKindOfItem) {
  MediaInfo photo = media(6000, 4000);
  photo.colour = QStringLiteral("RGB");
  photo.alpha = false;
  MediaInfo clip = media(1920, 1080);
  clip.duration = 75.4;
  // The size is in points of 1/72 inch: 595.28 / 72 × 25.4 is 210 and 841.89 / 72 × 25.4 is 297,
  // which is why the case below expects millimetres.
  MediaInfo pdf3 = media(595.28, 841.89);
  pdf3.vector = true;
  pdf3.pages = 3;
  MediaInfo pdf1 = pdf3;
  pdf1.pages = 1;
  // The same facts as for the PDF of three pages. Only the file name differs in that case, and the
  // row is then called Artboards instead of Pages.
  MediaInfo art = pdf3;
  // Same size and also vector, but a picture and without pages: its size is shown as plain rounded
  // numbers, 595 × 842, not in millimetres.
  MediaInfo svg = media(595.28, 841.89);
  svg.vector = true;
  Item unborn = fake("a.jpg", Kind::picture);
  unborn.created = Item::distantPast();  // the file system keeps no birth time
  // The expected dates go through the same Say::date as the panel's, so the test does not depend
  // on how dates are written or on the local time zone.
  const QString created = Say::date(fake("x", Kind::other).created);
  const QString modified = Say::date(fake("x", Kind::other).modified);

  struct Case {
    const char* what;
    Item item;
    std::optional<MediaInfo> facts;
    // Number of items in a folder. It stays empty for files and for a folder that cannot be read,
    // and then there is no Holds row.
    std::optional<int> count;
    QStringList labels;
    // Only the values a case cares about. The list of labels is compared in full, but a value left
    // out here is not checked.
    std::map<QString, QString> values;
  };
  const std::vector<Case> cases{
      {"picture",
       fake("a.jpg", Kind::picture),
       photo,
       {},
       {"Dimensions", "Colour", "Transparent", "Created", "Modified"},
       {{"Dimensions", "6000 × 4000"},
        {"Colour", "RGB"},
        {"Transparent", "No"},
        {"Created", created},
        {"Modified", modified}}},
      {"video",
       fake("v.mp4", Kind::video),
       clip,
       {},
       {"Dimensions", "Length", "Created", "Modified"},
       {{"Dimensions", "1920 × 1080"}, {"Length", "1:15"}}},
      {"pdf of three pages",
       fake("d.pdf", Kind::design),
       pdf3,
       {},
       {"Dimensions", "Pages", "Created", "Modified"},
       {{"Dimensions", "210 × 297 mm"}, {"Pages", "3"}}},
      {"pdf of one page", fake("d.pdf", Kind::design), pdf1, {}, {"Dimensions", "Created", "Modified"}, {}},
      {"artboards",
       fake("a.ai", Kind::design),
       art,
       {},
       {"Dimensions", "Artboards", "Created", "Modified"},
       {{"Artboards", "3"}}},
      {"svg in points",
       fake("s.svg", Kind::picture),
       svg,
       {},
       {"Dimensions", "Created", "Modified"},
       {{"Dimensions", "595 × 842"}}},
      {"folder", fake("F", Kind::folder, 0), {}, 12, {"Holds", "Created", "Modified"}, {{"Holds", "12 items"}}},
      {"unreadable folder", fake("F", Kind::folder, 0), {}, {}, {"Created", "Modified"}, {}},
      {"no facts yet", fake("a.jpg", Kind::picture), {}, {}, {"Created", "Modified"}, {}},
      {"zero width", fake("a.jpg", Kind::picture), media(0, 0), {}, {"Created", "Modified"}, {}},
      {"no birth time", unborn, photo, {}, {"Dimensions", "Colour", "Transparent", "Modified"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows = InfoPanel::factsOf(c.item, c.facts, std::nullopt, c.count);
    EXPECT_EQ(labels(rows), c.labels);
    const auto got = asMap(rows);
    // A label that is missing makes at throw, which fails the test, so a value cannot be skipped
    // unnoticed.
    for (const auto& [label, value] : c.values) EXPECT_EQ(got.at(label), value) << label.toStdString();
  }
}

TEST(InfoFacts, TransparentNeedsAlphaAndAGround) {
  MediaInfo m = media(10, 10);
  const Item png = fake("a.png", Kind::picture);
  struct Case {
    std::optional<bool> alpha;
    std::optional<Draw::Ground> ground;
    std::optional<QString> shown;
  };
  // Yes needs both an alpha channel and a ground. With alpha but no ground the answer is No, and
  // with alpha unknown there is no row at all, because neither answer would be true.
  for (const Case& c : std::vector<Case>{{true, Draw::Ground::dark, "Yes"},
                                         {true, std::nullopt, "No"},
                                         {false, Draw::Ground::light, "No"},
                                         {std::nullopt, Draw::Ground::light, std::nullopt}}) {
    m.alpha = c.alpha;
    const auto got = asMap(InfoPanel::factsOf(png, m, c.ground, std::nullopt));
    if (c.shown) {
      EXPECT_EQ(got.at("Transparent"), *c.shown);
    } else {
      EXPECT_EQ(got.count("Transparent"), 0u);
    }
  }
}

TEST(InfoFacts, OnlineOnlyComesFirst) {
  Item i = fake("a.jpg", Kind::picture);
  i.online = true;
  const auto rows = InfoPanel::factsOf(i, media(4, 3), std::nullopt, std::nullopt);
  ASSERT_FALSE(rows.empty());
  // The row stands even before Dimensions, which otherwise opens the list for a picture with a
  // size.
  EXPECT_EQ(rows.front(), std::make_pair(InfoPanel::onlineLabel(), QStringLiteral("No, online only")));
}

TEST(InfoKind, Lines) {
  const Item folder = fake("F", Kind::folder, 4096);
  const Item empty = fake("e.jpg", Kind::picture, 0);
  const Item a = fake("a.jpg", Kind::picture, 1500000);
  const Item b = fake("b.jpg", Kind::picture, 500000);
  // The 4096 bytes of the folder itself are not shown, as they say nothing about what it holds.
  EXPECT_EQ(InfoPanel::kindOf({folder}), "Folder");
  // A file of zero bytes shows its kind only, without a size after it.
  EXPECT_EQ(InfoPanel::kindOf({empty}), "JPEG image");
  EXPECT_EQ(InfoPanel::kindOf({a}), "JPEG image, " + Say::size(1500000));
  // For several items only the sum is shown: 1500000 + 500000 is 2000000, and the folder's own
  // 4096 are left out. Two folders therefore come to size 0.
  EXPECT_EQ(InfoPanel::kindOf({a, b, folder}), Say::size(2000000));
  EXPECT_EQ(InfoPanel::kindOf({folder, folder}), Say::size(0));
  EXPECT_EQ(InfoPanel::kindOf({}), "");
}

TEST(InfoActions, OfferedPerSelection) {
  Item online = fake("o.jpg", Kind::picture);
  online.online = true;
  const Item jpg = fake("a.jpg", Kind::picture), txt = fake("t.txt", Kind::other), pdf = fake("d.pdf", Kind::design),
             folder = fake("F", Kind::folder);
  struct Case {
    const char* what;
    std::vector<Item> items;
    QStringList ids;
  };
  // An action is offered only if it suits the whole selection: one text file removes convert and
  // pdf, and one folder removes with. Download is the exception, as a single online-only item is
  // enough for it. A PDF can be converted but is not offered pdf again.
  for (const Case& c :
       std::vector<Case>{{"one picture", {jpg}, {"open", "with", "zip", "convert", "pdf", "path", "move", "copy"}},
                         {"an online-only picture",
                          {online, jpg},
                          {"download", "open", "with", "zip", "convert", "pdf", "path", "move", "copy"}},
                         {"picture and text", {jpg, txt}, {"open", "with", "zip", "path", "move", "copy"}},
                         {"a pdf", {pdf}, {"open", "with", "zip", "convert", "path", "move", "copy"}},
                         {"files and a folder", {jpg, txt, folder}, {"open", "zip", "path", "move", "copy"}},
                         {"nothing", {}, {}}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids(InfoPanel::actionsFor(c.items)), c.ids);
  }
  const auto all = InfoPanel::actionsFor({online});
  // Only "with" is marked as leading to more, since it opens a menu instead of acting at once.
  for (const auto& a : all) EXPECT_EQ(a.more, a.id == "with") << a.id.toStdString();
}

TEST(InfoTags, ChipsCollectOnceAndWrap) {
  const Item a = fake("a", Kind::picture, 1, {"Red", "Work"});
  const Item b = fake("b", Kind::picture, 1, {"Work", "Blue"});
  // Work is on both items but appears once, in the place where it was first met.
  EXPECT_EQ(TagsView::collect({a, b}), QStringList({"Red", "Work", "Blue"}));

  const QFont font = Theme::font();
  double height = 0;
  const QStringList names{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey"};
  const auto rects = TagsView::chips(names, 200, font, &height);
  // There is one rectangle more than there are names: the last one is the chip for adding a tag.
  ASSERT_EQ(rects.size(), names.size() + 1);
  double lastY = 0;
  for (const QRectF& r : rects) {
    EXPECT_LE(r.right(), 200.0 + 1e-9);
    EXPECT_EQ(r.height(), 26);
    // Lines start 32 apart, a chip height of 26 plus a gap of 6, so each top is a whole multiple
    // of 32.
    EXPECT_EQ(std::fmod(r.top(), 32.0), 0.0);
    EXPECT_GE(r.top(), lastY);
    lastY = r.top();
  }
  EXPECT_GT(rects.back().top(), 0);
  // The height ends at the bottom of the last line, with no gap after it.
  EXPECT_EQ(height, rects.back().top() + 26);
  // A tag chip needs 38 points besides its text, the add chip only 8.
  EXPECT_EQ(rects[0].width(), Theme::width("Red", font) + 38);
  EXPECT_EQ(rects.back().width(), Theme::width(TagsView::addTitle(), font) + 8);

  // A chip wider than the room is cut to it and still starts its own line.
  const auto wide = TagsView::chips({QString(60, 'w')}, 120, font, &height);
  // Sixty letters do not fit into 120, so the chip takes the full width and nothing fits beside
  // it. The add chip goes to the second line, at 26 + 6 = 32.
  EXPECT_EQ(wide[0], QRectF(0, 0, 120, 26));
  EXPECT_EQ(wide[1].top(), 32);
}

TEST(InfoTags, ChipMenus) {
  TagsView view;
  view.resize(300, 100);
  std::vector<std::tuple<QString, bool, size_t>> calls;
  int tagMenus = 0;
  // Keeps the number of items instead of the items, which is enough to see whether the view names
  // any.
  view.setTag = [&](QString name, bool on, std::vector<Item> items) { calls.emplace_back(name, on, items.size()); };
  view.tagMenu = [&] {
    ++tagMenus;
    return std::make_unique<QMenu>();
  };
  view.show({fake("a", Kind::picture, 1, {"Red"})});
  // The chips get their places here. Without it the rectangles asked for further down would not be
  // laid out for this width.
  view.lay(300);
  std::unique_ptr<QMenu> remove(view.menuFor(0));
  ASSERT_TRUE(remove);
  ASSERT_EQ(remove->actions().size(), 1);
  EXPECT_EQ(remove->actions()[0]->text(), "Remove tag Red");
  remove->actions()[0]->trigger();
  ASSERT_EQ(calls.size(), 1u);
  // Removing passes the tag's name, false for off and an empty list of items, not the item shown
  // in the view.
  EXPECT_EQ(calls[0], std::make_tuple(QString("Red"), false, size_t(0)));
  // Index 1 is the add chip, because there is one tag. Its menu comes from the tagMenu closure and
  // is not built by the view.
  std::unique_ptr<QMenu> add(view.menuFor(1));
  EXPECT_TRUE(add);
  EXPECT_EQ(tagMenus, 1);
  // There is no chip with this index, so no menu comes back and tagMenus stays at 1.
  EXPECT_FALSE(view.menuFor(2));
  EXPECT_EQ(view.chipAt(view.rects()[1].center()), 1);
  EXPECT_EQ(view.chipAt(QPointF(299, 99)), -1);
}

TEST(InfoFactsView, SpeaksEveryRow) {
  FactsView v;
  v.setRows({{"Dimensions", "4 × 3"}, {"Colour", "RGB"}});
  // The whole table is read out as one sentence, with a colon inside a row and a comma between
  // rows.
  EXPECT_EQ(v.accessibleName(), "Dimensions: 4 × 3, Colour: RGB");
}

TEST(InfoPanel, NothingSelectedShowsOnlyTheNameLine) {
  InfoPanel panel;
  panel.resize(300, 700);
  // An item with facts and a tag is shown first, so that anything the empty selection fails to
  // clear would still be there to find.
  panel.show({fake("a.jpg", Kind::picture, 10, {"Red"})}, media(4, 3));
  panel.show({});
  EXPECT_EQ(panel.nameText(), "Nothing selected");
  EXPECT_EQ(panel.kindText(), "");
  EXPECT_TRUE(panel.factsView()->isHidden());
  EXPECT_TRUE(panel.tagsView()->isHidden());
  EXPECT_TRUE(panel.tagHeadView()->isHidden());
  EXPECT_TRUE(panel.actHeadView()->isHidden());
  EXPECT_TRUE(panel.actionsView()->rows().empty());
  EXPECT_TRUE(panel.lines().empty());
}

TEST(InfoPanel, SeveralItems) {
  InfoPanel panel;
  panel.resize(300, 700);
  panel.show({fake("a.jpg", Kind::picture, 100, {"Red"}), fake("b.txt", Kind::other, 50, {"Red", "Blue"}),
              fake("F", Kind::folder, 4096, {"Green"})});
  EXPECT_EQ(panel.nameText(), "3 items");
  // 100 + 50: the folder's 4096 do not count.
  EXPECT_EQ(panel.kindText(), Say::size(150));
  EXPECT_TRUE(panel.factsView()->rows().empty());
  EXPECT_EQ(panel.tagsView()->names(), QStringList({"Red", "Blue", "Green"}));
  // The folder in the selection takes away "with", so its row has no rectangle.
  EXPECT_FALSE(panel.actionsView()->rect("with"));
  EXPECT_EQ(panel.lines().size(), 3u);
}

TEST(InfoPanel, FolderCountArrivesFromTheBackground) {
  QTemporaryDir dir;
  // The name with a leading dot is there to be left out: three files are made and the panel is to
  // count two.
  for (const char* n : {"a", "b", ".hidden"}) {
    QFile f(dir.filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const std::optional<Item> folder = Item::init(dir.path());
  ASSERT_TRUE(folder);
  InfoPanel panel;
  panel.resize(300, 700);
  panel.show({*folder});
  auto holds = [&] { return asMap(panel.factsView()->rows()).count("Holds") == 1; };
  // The answer needs the event loop, which has not run since show. A Holds row already here would
  // mean that the folder was read on the main thread, where a large or slow one would freeze the
  // window.
  EXPECT_FALSE(holds()) << "counted on the main thread";
  ASSERT_TRUE(waitFor(holds));
  EXPECT_EQ(asMap(panel.factsView()->rows()).at("Holds"), "2 items");
}

TEST(InfoPanel, ALateCountForEarlierItemsIsDropped) {
  QTemporaryDir dir;
  const std::optional<Item> folder = Item::init(dir.path());
  ASSERT_TRUE(folder);
  InfoPanel panel;
  panel.show({*folder});
  // Shown before any event has run, so the count for the first folder can only arrive when the
  // panel has moved on to this one.
  panel.show({fake("F", Kind::folder, 0)});  // a folder that cannot be read
  // The count runs on the utility pool and posts its answer before it ends.
  ASSERT_TRUE(Queues::utility()->waitForDone(30000));
  QApplication::processEvents();
  // This folder cannot be counted, so a Holds row could only come from the earlier one.
  EXPECT_EQ(asMap(panel.factsView()->rows()).count("Holds"), 0u);
}

TEST(InfoPanel, QuickActionsRunThePaneCommandsAndNothingWithoutThem) {
  InfoPanel panel;
  panel.resize(300, 800);
  Item online = fake("o.jpg", Kind::picture);
  online.online = true;
  panel.show({online});
  // Before the pane has given its closures (or after they are gone) a click does nothing, and
  // nothing of it is kept to run once they come.
  for (const auto& row : panel.actionsView()->rows()) EXPECT_NO_THROW(panel.clicked(row.id)) << row.id.toStdString();
  QStringList ran;
  std::vector<Item> opened;
  int withMenus = 0;
  panel.command = [&](QString id) { ran << id; };
  panel.open = [&](std::vector<Item> items) { opened = items; };
  panel.openWithMenu = [&](std::vector<Item> items) {
    ++withMenus;
    EXPECT_EQ(items.size(), 1u);
    return std::make_unique<QMenu>();
  };
  // A click that had been put off instead of dropped would run now that the closures are set. The
  // three checks below show that none does.
  QApplication::processEvents();
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(withMenus, 0);
  panel.show({online});
  // The nine rows are split over three closures: open goes to open, with to openWithMenu, and the
  // other seven ids reach command in the order of the rows.
  for (const auto& row : panel.actionsView()->rows()) panel.clicked(row.id);
  // An id that is not an action is ignored and not passed on to command.
  panel.clicked("nonsense");
  EXPECT_EQ(ran, QStringList({"download", "zip", "convert", "pdf", "path", "move", "copy"}));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].name, "o.jpg");
  EXPECT_EQ(withMenus, 1);
}

namespace {

// Draws the widget into an image without needing it on screen. If VIEW_GRABS names a folder, the
// image is also saved there for looking at; if it is unset, nothing is written.
QImage grabbed(QWidget& w, const QString& name) {
  const QImage img = w.grab().toImage();
  const QString dir = qEnvironmentVariable("VIEW_GRABS");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    img.save(dir + "/" + name + ".png");
  }
  return img;
}

// Compares red, green and blue one by one and leaves alpha out. With the usual slack of 6, values
// of 10 and 16 are still near and 10 and 17 are not.
bool near(const QColor& a, const QColor& b, int slack = 6) {
  return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
         std::abs(a.blue() - b.blue()) <= slack;
}

}  // namespace

TEST(InfoPanel, DrawnInBothLooks) {
  QTemporaryDir dir;
  for (const char* n : {"a", "b", "c"}) {
    QFile f(dir.filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  std::optional<Item> folder = Item::init(dir.path());
  ASSERT_TRUE(folder);
  // A real folder is used because its items get counted, and the tags are added only to the item
  // in memory, so the panel has chips to draw.
  folder->tags = QStringList{"Red", "Clients"};
  MediaInfo photo = media(6000, 4000);
  photo.colour = QStringLiteral("RGB");
  photo.alpha = true;
  MediaInfo clip = media(3840, 2160);
  clip.duration = 3725;
  MediaInfo pdf = media(595.28, 841.89);
  pdf.vector = true;
  pdf.pages = 12;
  pdf.colour = QStringLiteral("CMYK");
  struct Case {
    QString name;
    Item item;
    std::optional<MediaInfo> facts;
    // Number of fact rows. The picture has dimensions, colour, transparency and two dates, which
    // makes 5; the video has length in place of colour and transparency, which makes 4.
    int rows;
  };
  const std::vector<Case> cases{
      {"picture",
       fake("IMG_2041 with a rather long name for the panel.jpg", Kind::picture, 8400000,
            {"Red", "Work", "Blue", "Selects"}),
       photo, 5},
      {"video", fake("clip.mp4", Kind::video, 120000000), clip, 4},
      {"pdf", fake("brochure.pdf", Kind::design, 2400000, {"Green"}), pdf, 5},
      {"folder", *folder, std::nullopt, 3},
  };
  for (Theme::Look look : {Theme::Look::light, Theme::Look::dark}) {
    Theme::setLook(look);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name.toStdString());
      InfoPanel panel;
      // Without a ground the picture's alpha would be answered with No, as the test of the
      // Transparent row shows.
      panel.groundOf = [](Item) { return std::optional<Draw::Ground>(Draw::Ground::light); };
      panel.resize(290, 760);
      panel.show({c.item}, c.facts);
      // The Holds row comes from the background. Before it is there the folder has only its dates,
      // and the picture would be taken too early.
      if (c.item.kind == Kind::folder) {
        ASSERT_TRUE(waitFor([&] { return panel.factsView()->rows().size() == size_t(c.rows); }));
      }
      EXPECT_EQ(int(panel.factsView()->rows().size()), c.rows);
      const QImage img = grabbed(panel, "info-" + c.name + "-" + Theme::rawValue(look));
      const bool dark = look == Theme::Look::dark;
      // Places are taken from the image and not from the 290 by 760 of the panel, as a screen with
      // more pixels per point gives a larger image. The corner shows the background and the left
      // edge the dividing line.
      EXPECT_TRUE(near(img.pixelColor(img.width() - 3, img.height() - 3), Theme::rail().at(dark)));
      EXPECT_TRUE(near(img.pixelColor(0, img.height() / 2), Theme::line().at(dark)));
      // Every part sits below the one before it.
      const QWidget* order[] = {panel.factsView(), panel.tagHeadView(), panel.tagsView(), panel.actHeadView(),
                                panel.actionsView()};
      for (size_t i = 1; i < std::size(order); ++i) EXPECT_GE(order[i]->y(), order[i - 1]->geometry().bottom());
    }
  }
  // The look is shared by the whole program, so it is set back for the tests that run after this
  // one.
  Theme::setLook(Theme::Look::light);
}

TEST(InfoPanel, HeadingsFollowALookChange) {
  Theme::setLook(Theme::Look::light);
  InfoPanel panel;
  panel.resize(290, 760);
  panel.show({fake("a.jpg", Kind::picture)});
  // The panel starts out light, so each step is a real change, and dark comes twice to show that
  // switching back and forth works too.
  for (Theme::Look look : {Theme::Look::dark, Theme::Look::light, Theme::Look::dark}) {
    Theme::setLook(look);
    // Gives the headings a turn of the event loop to take on the new colours before they are read.
    QApplication::processEvents();
    const bool dark = look == Theme::Look::dark;
    for (const QLabel* head : {panel.tagHeadView(), panel.actHeadView()})
      EXPECT_EQ(head->palette().color(QPalette::WindowText), Theme::text().at(dark)) << head->text().toStdString();
  }
  Theme::setLook(Theme::Look::light);
}

TEST(InfoPanel, NamesWrapBetweenWordsAndBreakOnlyAWordTooLongForTheLine) {
  struct Case {
    QString name;
    bool longWord;
  };
  const std::vector<Case> cases{{"holiday photos from the summer at the lake house.jpg", false},
                                {"IMG_20260301_090500_HDR_PANORAMA_FINAL_EDIT_2.jpg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    InfoPanel panel;
    panel.resize(230, 760);
    // In this class show takes the items to present, so the widget is put on screen with
    // setVisible.
    panel.setVisible(true);
    panel.show({fake(c.name, Kind::picture)});
    const auto* edit = panel.findChild<QTextEdit*>();
    ASSERT_TRUE(edit);
    QTextLayout* lines = edit->document()->firstBlock().layout();
    // With a single line the loop below would have nothing to check and the test would pass
    // without proving anything.
    ASSERT_GE(lines->lineCount(), 2) << "the name is longer than one line";
    for (int i = 1; i < lines->lineCount(); ++i) {
      // The offset of the line's first character in the name. The character before it tells where
      // the break fell: a space means between words, anything else means inside one.
      const int at = lines->lineAt(i).textStart();
      const bool betweenWords = c.name[at - 1] == QLatin1Char(' ');
      // The first name has to break at spaces only. The second has no space at all, so each of its
      // breaks falls inside the word.
      EXPECT_EQ(betweenWords, !c.longWord) << "line " << i << " starts at " << at;
    }
  }
}

TEST(InfoPanel, AClickOnAQuickActionRowRunsItsCommand) {
  InfoPanel panel;
  panel.resize(300, 800);
  QStringList ran;
  panel.command = [&](QString id) { ran << id; };
  panel.show({fake("a.jpg", Kind::picture)});
  ListView* list = panel.actionsView();
  const auto zip = list->rect("zip");
  ASSERT_TRUE(zip);
  const QPointF at = zip->center();
  // A click is a press and a release at the same point. The buttons argument is the state after
  // the event, so the left button is held in the first and none is in the second.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, list->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // Delivered at once and straight to the list, so the command has already run when the check
    // follows. It has to run once for the pair, not once per event.
    QApplication::sendEvent(list, &e);
  }
  EXPECT_EQ(ran, QStringList({"zip"}));
}
