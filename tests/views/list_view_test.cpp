// The list: placing rows, presses and clicks, keys, menus, tool tips, rename and accessibility.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

#include "views/ListAccess.h"
#include "views/ListScroll.h"
#include "views/ListView.h"
#include "views/OverlayBar.h"

using Style = ListRow::Style;
using Mark = ListRow::Mark;

namespace {

// A list that records what it tells its owner and never runs a real drag.
struct Recorder : ListView {
  // What the owner was told, in order, so that a test can compare a whole sequence at once.
  QStringList said;
  int drags = 0;
  QList<QUrl> dragged;
  Recorder() {
    resize(300, 400);
    // The modifiers are optional, so they are tested for presence before being read; a click
    // without them is logged like a plain one.
    click = [this](ListRow r, std::optional<Qt::KeyboardModifiers> m) {
      said << "click " + r.id + (m && (*m & Qt::ShiftModifier) ? " shift" : "");
    };
    doubleClick = [this](ListRow r) { said << "double " + r.id; };
    toggle = [this](ListRow r) { said << "toggle " + r.id; };
    // Returning null keeps a real menu from opening and holding up the test.
    menuFor = [this](std::optional<ListRow> r) -> QMenu* {
      said << "menu " + (r ? r->id : QString("none"));
      return nullptr;
    };
  }
  // The override stands in for running the drag and so takes over the drag object. The addresses
  // are read before the delete, because the mime data belongs to the drag and goes with it.
  void beginDrag(QDrag* drag, Qt::DropActions) override {
    ++drags;
    dragged = DragInfo::fileUrls(drag->mimeData()->data("text/uri-list"));
    delete drag;
  }
};

// Sends the event straight to the widget, so its handler has finished when this returns. As Qt
// reports the buttons held after the event, a release carries none, while a press or a move
// carries the left one.
void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton, held, mods);
  QApplication::sendEvent(&w, &e);
}
void clickAt(QWidget& w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  mouse(w, QEvent::MouseButtonPress, at, mods);
  mouse(w, QEvent::MouseButtonRelease, at, mods);
}

// Without a top margin the rows lie at up 0-38, head 38-66, a 66-93, b 93-120, rule 120-149 and
// space 149-169. The y values in the tests below rely on this, so a changed height here moves
// their targets. Only a and b carry a url and can be dragged.
std::vector<ListRow> sample() {
  return {
      ListRow{.id = "up", .title = "Parent", .style = Style::bold, .height = 38, .mark = Mark::up, .hasMark = true},
      ListRow{.id = "head", .title = "Folders", .style = Style::header, .height = 28},
      ListRow{.id = "/p/a",
              .title = "a",
              .height = 27,
              .mark = Mark::closed,
              .hasMark = true,
              .url = QUrl::fromLocalFile("/p/a")},
      ListRow{.id = "/p/b", .title = "b", .height = 27, .url = QUrl::fromLocalFile("/p/b")},
      ListRow{.id = "rule", .style = Style::rule, .height = 29},
      ListRow{.id = "space", .style = Style::space, .height = 20},
  };
}

}  // namespace

TEST(ListRow, DefaultsAndClickable) {
  const ListRow r{.id = "x"};
  EXPECT_EQ(r.style, Style::plain);
  EXPECT_EQ(r.height, 32);
  EXPECT_TRUE(r.title.isEmpty());
  EXPECT_TRUE(r.icon.isNull());
  EXPECT_FALSE(r.count || r.dot || r.outline || r.url);
  // Clickability is decided by the style alone: these rows have no title, url or mark.
  const std::vector<std::pair<Style, bool>> styles{{Style::plain, true}, {Style::bold, true},    {Style::accent, true},
                                                   {Style::grey, true},  {Style::header, false}, {Style::rule, false},
                                                   {Style::space, false}};
  for (auto [s, clickable] : styles) {
    const ListRow row{.id = "x", .style = s};
    EXPECT_EQ(row.clickable(), clickable) << int(s);
  }
}

TEST(ListView, PlacesRowsAndCallsResizedOnlyWhenTheHeightChanges) {
  ListView list;
  int resized = 0;
  list.resized = [&] { ++resized; };
  // The margin shifts each row down: the first starts at 5, the second at 5 + 38 = 43. It counts
  // towards the content height as well, which also ends with a fixed 8 below the last row.
  list.top = 5;
  list.setRows(sample());
  EXPECT_EQ(list.ys(), (std::vector<double>{5, 43, 71, 98, 125, 154}));
  EXPECT_DOUBLE_EQ(list.contentHeight(), 5 + 38 + 28 + 27 + 27 + 29 + 20 + 8);
  EXPECT_EQ(resized, 1);
  // Other rows with the same total height: no call.
  std::vector<ListRow> same = sample();
  // The two swapped rows are both 27 high, so the order changes but the total does not.
  std::swap(same[2], same[3]);
  list.setRows(same);
  EXPECT_EQ(resized, 1);
  // Zero leaves the height at 182, so there is nothing to tell the owner. The 40 set next comes on
  // top of the fixed 8 rather than replacing it.
  list.setBottomRoom(0);
  EXPECT_EQ(resized, 1);
  list.setBottomRoom(40);
  EXPECT_EQ(resized, 2);
  EXPECT_DOUBLE_EQ(list.contentHeight(), 182 + 40);
}

TEST(ListView, LooksUpRowsByPointAndId) {
  ListView list;
  list.resize(200, 10);
  auto rows = sample();
  // A second row with an id already in use: looking up the id must keep finding the first one.
  rows.push_back(ListRow{.id = "/p/a", .title = "second a"});
  list.setRows(rows);
  // Only y decides which row is hit, so a point left of the list still finds one. A row owns its
  // top edge but not its bottom edge: 37.9 is in row 0 and 38 already in row 1.
  EXPECT_EQ(list.index({-50, 0}), 0);
  EXPECT_EQ(list.index({0, 37.9}), 0);
  EXPECT_EQ(list.index({0, 38}), 1);
  EXPECT_EQ(list.index({0, 1000}), std::nullopt);
  EXPECT_EQ(list.index({0, -1}), std::nullopt);
  ASSERT_TRUE(list.rect(QString("/p/a")));
  // The rectangle is inset by 10 on both sides, which leaves 180 of the 200, and starts at 38 + 28
  // = 66.
  EXPECT_EQ(*list.rect(QString("/p/a")), QRectF(10, 66, 180, 27));  // the upper of the two
  EXPECT_FALSE(list.rect(QString("nothing")));
  // New rows are looked up anew: moved, gone and new ids.
  list.setRows({ListRow{.id = "/p/b", .height = 27}, ListRow{.id = "/p/a", .height = 27}});
  EXPECT_EQ(list.indexOf("/p/a"), 1);
  EXPECT_EQ(list.indexOf("/p/b"), 0);
  EXPECT_EQ(list.indexOf("up"), std::nullopt);
}

TEST(ListView, RestylesKnownRowsOnlyAndNothingWhenAnIdIsMissing) {
  ListView list;
  list.resize(200, 10);
  list.setRows(sample());
  // Kept to show at the end that a restyle changes looks only and leaves the placing of the rows
  // alone.
  const std::vector<double> ys = list.ys();
  auto styles = [&] {
    std::vector<Style> out;
    for (const ListRow& r : list.rows()) out.push_back(r.style);
    return out;
  };
  const std::vector<Style> before = styles();
  // The first id is known, yet its row must stay as it was: all ids have to be found before any
  // style is changed. The false result tells the caller that nothing was applied.
  EXPECT_FALSE(list.restyle({{"/p/a", Style::accent}, {"nothing", Style::accent}}));
  EXPECT_EQ(styles(), before);
  ASSERT_TRUE(list.restyle({{"/p/a", Style::accent}, {"/p/b", Style::grey}}));
  EXPECT_EQ(list.rows()[2].style, Style::accent);
  EXPECT_EQ(list.rows()[3].style, Style::grey);
  EXPECT_EQ(list.ys(), ys);
}

TEST(ListView, PressesBecomeClicksTogglesAndDoubleClicks) {
  Recorder list;
  list.setRows(sample());
  // One y inside each row of the sample, named after the row. None is near an edge, so small
  // changes of the layout do not turn a case into another.
  const double up = 20, head = 50, a = 80, b = 110, rule = 140, space = 160;
  struct Case {
    const char* what;
    std::function<void()> act;
    QStringList said;
  };
  const std::vector<Case> cases{
      {"plain click",
       [&] {
         clickAt(list, {100, b});
       },
       {"click /p/b"}},
      {"modifiers reach the owner",
       [&] {
         clickAt(list, {100, b}, Qt::ShiftModifier);
       },
       {"click /p/b shift"}},
      {"header",
       [&] {
         clickAt(list, {100, head});
       },
       {}},
      {"rule",
       [&] {
         clickAt(list, {100, rule});
       },
       {}},
      {"space",
       [&] {
         clickAt(list, {100, space});
       },
       {}},
      {"empty area",
       [&] {
         clickAt(list, {100, 300});
       },
       {}},
      {"disclosure zone of a closed row",
       [&] {
         clickAt(list, {20, a});
       },
       {"toggle /p/a"}},
      {"past the disclosure zone",
       [&] {
         clickAt(list, {36, a});
       },
       {"click /p/a"}},
      {"an up row is clicked at its mark",
       [&] {
         clickAt(list, {20, up});
       },
       {"click up"}},
      {"released over another row",
       [&] {
         mouse(list, QEvent::MouseButtonPress, {100, a});
         mouse(list, QEvent::MouseButtonRelease, {100, b});
       },
       {}},
      {"double click",
       [&] {
         // Qt delivers a double click as press, release, double click, release. The first pair has
         // therefore already reported a click when the double click comes, and the last release
         // must not add another.
         clickAt(list, {100, b});
         mouse(list, QEvent::MouseButtonDblClick, {100, b});
         mouse(list, QEvent::MouseButtonRelease, {100, b});
       },
       {"click /p/b", "double /p/b"}},
  };
  // The cases share one list, so the log is cleared before each. No case may leave a row held
  // down, or it would leak into the next one and keep the row drawn as pressed.
  for (const Case& c : cases) {
    list.said.clear();
    c.act();
    EXPECT_EQ(list.said, c.said) << c.what;
    EXPECT_FALSE(list.downRow()) << c.what;
  }
}

// Whether a press toggles depends on the mark being open or closed. hasMark does not matter: the
// first row toggles without it, and the second has it but no mark, so it is clicked in the same
// place. With rows 27 high, y = 37 is in the second.
TEST(ListView, ToggleZoneIgnoresTheMarkColumnButNotTheMark) {
  Recorder list;
  list.setRows({ListRow{.id = "bare", .height = 27, .mark = Mark::open},
                ListRow{.id = "none", .height = 27, .mark = Mark::none, .hasMark = true}});
  clickAt(list, {12, 10});
  clickAt(list, {12, 37});
  EXPECT_EQ(list.said, (QStringList{"toggle bare", "click none"}));
}

TEST(ListView, AClickActsOnlyOnTheRowThatWasPressed) {
  // A reload between press and release put another row under the pointer.
  Recorder list;
  list.setRows(sample());
  mouse(list, QEvent::MouseButtonPress, {100, 80});
  auto reloaded = sample();
  // Only the identity changes. The heights stay the same, so y = 80 still hits the third row and
  // the id alone can tell the list that this is not the row that was pressed.
  reloaded[2].id = "/p/other";
  reloaded[2].url = QUrl::fromLocalFile("/p/other");
  list.setRows(reloaded);
  mouse(list, QEvent::MouseButtonRelease, {100, 80});
  EXPECT_TRUE(list.said.isEmpty());

  // The same row given again (new style, same identity) still clicks.
  mouse(list, QEvent::MouseButtonPress, {100, 80});
  // Owners may restyle a row while it is held, for instance to show it as selected, and the click
  // must survive that.
  reloaded[2].style = Style::accent;
  list.setRows(reloaded);
  mouse(list, QEvent::MouseButtonRelease, {100, 80});
  EXPECT_EQ(list.said, QStringList{"click /p/other"});
}

TEST(ListView, DragsStartPastFivePointsAndCarryTheOwnersUrls) {
  Recorder list;
  list.setRows(sample());
  // 5 points is still a click.
  mouse(list, QEvent::MouseButtonPress, {100, 110});
  // 3 across and 4 down is a distance of exactly 5, which is not yet past the limit.
  mouse(list, QEvent::MouseMove, {103, 114});
  mouse(list, QEvent::MouseButtonRelease, {103, 114});
  EXPECT_EQ(list.drags, 0);
  EXPECT_EQ(list.said, QStringList{"click /p/b"});
  // Further starts a drag, and the press is no click any more.
  list.said.clear();
  mouse(list, QEvent::MouseButtonPress, {100, 110});
  // The move of 6 ends at y = 116, still inside b, so the missing click is due to the drag and not
  // to a release over another row.
  mouse(list, QEvent::MouseMove, {100, 116});
  mouse(list, QEvent::MouseButtonRelease, {100, 116});
  EXPECT_EQ(list.drags, 1);
  EXPECT_EQ(list.dragged, QList<QUrl>{QUrl::fromLocalFile("/p/b")});
  EXPECT_TRUE(list.said.isEmpty());
  // A row that carries nothing starts no drag and still does not click.
  mouse(list, QEvent::MouseButtonPress, {100, 20});
  // From 20 to 30 stays within the up row, which has no url. The press is used up once it has
  // moved too far, whether or not a drag could start.
  mouse(list, QEvent::MouseMove, {100, 30});
  mouse(list, QEvent::MouseButtonRelease, {100, 30});
  EXPECT_EQ(list.drags, 1);
  EXPECT_TRUE(list.said.isEmpty());
  // A reload that replaced the pressed row: no drag of whatever lies there now.
  mouse(list, QEvent::MouseButtonPress, {100, 110});
  auto reloaded = sample();
  reloaded[3].id = "/p/c";
  reloaded[3].url = QUrl::fromLocalFile("/p/c");
  list.setRows(reloaded);
  // This move is 20 points long, far enough for a drag, so only the changed id holds it back.
  mouse(list, QEvent::MouseMove, {100, 130});
  EXPECT_EQ(list.drags, 1);
  mouse(list, QEvent::MouseButtonRelease, {100, 130});

  // Each frame is 32 by 32. The first is centred on the pointer, with its corner at 50 - 16 = 34
  // and 60 - 16 = 44; the third is 8 points further right at the same height.
  const auto frames = ListView::dragFrames(3, {50, 60});
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], QRectF(34, 44, 32, 32));
  EXPECT_EQ(frames[2], QRectF(42, 44, 32, 32));
}

// The flag takes moving away from drags that leave the program, leaving copy and link. Drags
// within the program, asked for with false, keep all three actions.
TEST(ListView, ShortcutsOnlyLimitsDragsIntoOtherPrograms) {
  ListView list;
  const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  EXPECT_EQ(list.sourceActions(true), all);
  list.shortcutsOnly = true;
  EXPECT_EQ(list.sourceActions(true), Qt::CopyAction | Qt::LinkAction);
  EXPECT_EQ(list.sourceActions(false), all);
}

TEST(ListView, ContextMenusAskForClickableRowsOnly) {
  Recorder list;
  list.setRows(sample());
  // The points hit b, the header, the rule and the area below the rows. The owner is still asked
  // in the last three cases, only without a row, so it can offer a menu for the list as a whole.
  for (double y : {110.0, 50.0, 140.0, 300.0}) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(100, int(y)), list.mapToGlobal(QPoint(100, int(y))));
    QApplication::sendEvent(&list, &e);
  }
  EXPECT_EQ(list.said, (QStringList{"menu /p/b", "menu none", "menu none", "menu none"}));
}

TEST(ListView, KeysGoToTheOwnerFirst) {
  ListView list;
  QStringList seen;
  // The result says whether the owner used the key. Used keys are accepted; others must stay
  // unaccepted, because Qt offers an unaccepted key to the parent widget.
  list.keys = [&](QKeyEvent* e) {
    seen << e->text();
    return e->key() == Qt::Key_A;
  };
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QApplication::sendEvent(&list, &a);
  QApplication::sendEvent(&list, &b);
  EXPECT_EQ(seen, (QStringList{"a", "b"}));
  EXPECT_TRUE(a.isAccepted());
  EXPECT_FALSE(b.isAccepted());
}

TEST(ListView, ToolTipsShowOnlyShortenedTitles) {
  ListView list;
  list.resize(200, 10);
  const QString longTitle = "A folder with a name far too long for a narrow column";
  list.setRows({ListRow{.id = "short", .title = "Short"}, ListRow{.id = "long", .title = longTitle},
                ListRow{.id = "h", .title = longTitle, .style = Style::header}});
  // Rows have the default height of 32 here, so 10, 40 and 70 fall into the first, second and
  // third row.
  EXPECT_EQ(list.tipAt({50, 10}), "");
  EXPECT_EQ(list.tipAt({50, 40}), longTitle);
  EXPECT_EQ(list.tipAt({50, 70}), "");  // headers get none
  // At this width the long title fits, and the tip goes away without the rows being set again.
  // Only the width is changed.
  list.resize(2000, list.height());
  EXPECT_EQ(list.tipAt({50, 40}), "");
}

TEST(ListView, MeasuresSpaceRowsButNotHeadersOrRules) {
  ListView list;
  list.setRows({ListRow{.id = "h", .title = "A very long header title indeed", .style = Style::header},
                ListRow{.id = "r", .style = Style::rule}});
  // Headers and rules ask for no width, however long the title is, so a list of nothing else needs
  // 0.
  EXPECT_EQ(list.neededWidth(30), 0);
  list.setRows({ListRow{.id = "s", .style = Style::space}});
  // Left margin 10 from the inset, then 4 + 10 and the inset again.
  EXPECT_DOUBLE_EQ(list.neededWidth(30), 10 + 10 + 4 + 10 + 10);
  list.setRows({ListRow{.id = "c", .count = 12, .cloud = true, .more = true, .keepRight = 5}});
  // The fixed parts add up to 97, including the 5 from keepRight. The digits of the count come on
  // top, and their width depends on the font, so only a lower bound is checked.
  EXPECT_GT(list.neededWidth(30), 10 + 10 + 4 + 10 + 10 + 22 + 18 + 5 + 8);
}

// Measured widths are remembered between calls, so each step here changes one thing a remembered
// width depends on: the weight of the font, the count, and the text size.
TEST(ListView, RememberedWidthsFollowTheTextSizeAndTheFont) {
  ListView list;
  const QString title = QStringLiteral("Shoot 2024 Wedding");
  list.setRows({ListRow{.id = "a", .title = title, .count = 7}});
  const double plain = list.neededWidth(30);
  list.setRows({ListRow{.id = "a", .title = title, .style = Style::accent, .count = 7}});
  const double bold = list.neededWidth(30);
  EXPECT_GT(bold, plain);  // semibold is wider, though the same text was measured before
  list.setRows({ListRow{.id = "a", .title = title, .count = 7000}});
  EXPECT_GT(list.neededWidth(30), plain);
  list.setRows({ListRow{.id = "a", .title = title, .count = 7}});
  // Back to the first row: the wider results in between must not have replaced its width.
  EXPECT_DOUBLE_EQ(list.neededWidth(30), plain);
  // The size is assigned directly and no rows are set afterwards, so the next measurement has to
  // notice the change by itself.
  list.textSize *= 2;
  EXPECT_GT(list.neededWidth(30), plain + 50);
}

TEST(ListView, RenameSelectsTheBaseOfTheName) {
  // Each case gives the name, whether it is a folder, and the selected length from the start.
  // photo.final.jpg loses only its last ending, 5 + 1 + 5 = 11 characters, but tar with its
  // packing suffix counts as one ending in either case. A leading dot starts no ending, and a
  // folder's name is selected whole.
  const std::vector<std::tuple<QString, bool, int>> cases{
      {"photo.final.jpg", false, 11}, {"backup.tar.gz", false, 6}, {"backup.TAR.XZ", false, 6}, {"notes", false, 5},
      {".hidden", false, 7},          {"folder.name", true, 11},
  };
  for (const auto& [name, folder, length] : cases)
    EXPECT_EQ(ListView::renameSelection(name, folder), std::make_pair(0, length)) << name.toStdString();
}

TEST(ListView, InlineRenameEndsOnceWithTheRightText) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/album.2024");
  // The temporary file object closes at once and leaves an empty file behind.
  QFile(dir.path() + "/a.b.jpg").open(QIODevice::WriteOnly);
  QWidget window;
  window.resize(300, 300);
  auto* list = new ListView(&window);
  list->resize(300, 300);
  auto* other = new QLineEdit(&window);
  other->move(0, 250);
  list->setRows({ListRow{.id = "file", .title = "a.b.jpg", .url = QUrl::fromLocalFile(dir.path() + "/a.b.jpg")},
                 ListRow{.id = "dir", .title = "album.2024", .url = QUrl::fromLocalFile(dir.path() + "/album.2024")}});
  window.show();
  QApplication::setActiveWindow(&window);

  // Every end of a rename adds one entry: the text when committed, nullopt when cancelled.
  // Checking the size after each step catches an end that is reported twice.
  std::vector<std::optional<QString>> done;
  auto record = [&](std::optional<QString> t) { done.push_back(t); };

  // An unknown id opens no editor and does not call back either; the size of 1 after the first
  // cancelled rename below confirms that.
  list->edit("missing", false, record);
  EXPECT_FALSE(list->editor());

  list->edit("file", false, record);
  ASSERT_TRUE(list->editor());
  EXPECT_EQ(list->editor()->selectedText(), "a.b");
  EXPECT_EQ(list->editRow(), "file");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Keys go to the editor and not to the list, because the editor is what has the focus during a
  // rename.
  QApplication::sendEvent(list->editor(), &esc);
  EXPECT_FALSE(list->editor());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], std::nullopt);

  list->edit("dir", true, record);
  ASSERT_TRUE(list->editor());
  EXPECT_EQ(list->editor()->selectedText(), "album.2024");
  list->editor()->setText("renamed");
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list->editor(), &ret);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1], "renamed");

  // A second rename cancels the first; moving the focus away commits the typed text.
  list->edit("file", false, record);
  // The first editor is still open here. Its callback gets nullopt before the new editor takes
  // over, so no owner is left waiting for an answer.
  list->edit("dir", true, record);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[2], std::nullopt);
  list->editor()->setText("typed");
  QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
  // The event is sent by hand, so the result does not depend on how the platform moves the focus.
  // Closing the editor must not commit a second time, hence exactly four entries.
  QApplication::sendEvent(list->editor(), &out);
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(done[3], "typed");
  EXPECT_FALSE(list->editor());
}

TEST(ListView, AccessibilityShowsClickableRowsAsButtons) {
  Recorder list;
  auto rows = sample();
  rows[3].count = 3;
  // The accent style is what accessibility reports as selected; the plain row a serves as the
  // counterexample below.
  rows[3].style = Style::accent;
  list.setRows(rows);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->role(), QAccessible::List);
  ASSERT_EQ(face->childCount(), 3);  // up, a, b
  // Children are numbered over clickable rows only: b is row 3 of the list but child 2, as the
  // header is skipped.
  QAccessibleInterface* b = face->child(2);
  EXPECT_EQ(b->role(), QAccessible::Button);
  EXPECT_EQ(b->text(QAccessible::Name), "b, 3 items");
  EXPECT_TRUE(b->state().selected);
  EXPECT_FALSE(face->child(1)->state().selected);
  // Pressing through accessibility takes the owner's normal click path, so owners need no separate
  // handling for it.
  b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(list.said, QStringList{"click /p/b"});
  // New rows drop the old children.
  list.setRows({ListRow{.id = "only"}});
  EXPECT_EQ(face->childCount(), 1);
}

TEST(ListScroll, KeepsTheListAsWideAsItsArea) {
  ListScroll scroll;
  scroll.resize(220, 100);
  scroll.list()->setRows(sample());
  scroll.show();
  EXPECT_EQ(scroll.list()->width(), scroll.viewport()->width());
  // The rows add up to 169 and the fixed 8 follows. The list keeps this full height although the
  // area is only 100 high, which is what makes it scroll.
  EXPECT_EQ(scroll.list()->height(), 177);
  scroll.resize(300, 500);
  EXPECT_EQ(scroll.list()->width(), scroll.viewport()->width());
}

// The scroller over the list is made when the list first scrolls, and follows the area's
// own one both ways from then on.
TEST(ListScroll, TheOverlayComesWithTheFirstScrollAndFollowsItBothWays) {
  ListScroll scroll;
  scroll.resize(220, 100);
  scroll.list()->setRows(sample());
  scroll.show();
  QScrollBar* own = scroll.verticalScrollBar();
  // The 177 high list has to exceed its area, or the bar would clamp the 40 set next to its
  // maximum and no scrolling would happen.
  ASSERT_GT(own->maximum(), own->minimum());
  own->setValue(40);
  QScrollBar* overlay = scroll.overlay();
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->maximum(), own->maximum());
  EXPECT_EQ(overlay->value(), 40);
  // The other direction: moving the overlay must move the area's own bar, which is what really
  // scrolls the list.
  overlay->setValue(10);
  EXPECT_EQ(own->value(), 10);
}

// The handle is drawn once per length and copied after that: a new range or page must move and
// resize what is painted.
TEST(ListScroll, TheOverlayPaintsItsHandleWhereItsSliderIs) {
  OverlayBar bar;
  bar.resize(8, 300);
  // Finds the first and last line with a clearly visible pixel, or -1 for both when nothing is
  // painted. Rendering without the window background keeps the rest of the image transparent, so
  // only the handle is measured.
  auto painted = [&bar] {
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 100) {
          if (top < 0) top = y;
          bottom = y;
        }
    return std::pair{top, bottom};
  };
  // (maximum, page, value) and the handle's lines: 2 points in from each end, as long as the
  // page's share of the 296 between, at least 24.
  const std::vector<std::tuple<int, int, int, int, int>> cases{
      {100, 100, 0, 2, 149}, {1000, 100, 1000, 271, 297}, {100, 100, 50, 76, 223}};
  for (const auto& [maximum, page, value, wantTop, wantBottom] : cases) {
    // The same bar serves all cases, so a handle kept from the case before would show up as a
    // wrong length or place.
    bar.setRange(0, maximum);
    bar.setPageStep(page);
    bar.setValue(value);
    const auto [top, bottom] = painted();
    // The rounded ends are faint in their outermost line.
    EXPECT_NEAR(top, wantTop, 1) << maximum << " " << value;
    EXPECT_NEAR(bottom, wantBottom, 1) << maximum << " " << value;
  }
}
