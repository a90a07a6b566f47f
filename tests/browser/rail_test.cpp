// The folder column of a live pane: its rows after a read, the counts that arrive later,
// the disclosure toggle, the arrow keys and a folder colour given while it shows.
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "browser/Commands.h"
#include "common/Wait.h"
#include "files/FolderColour.h"
#include "platform/Hub.h"
#include "rail_pane.h"

using namespace PaneFixture;

namespace {

// Drives a real Browser pane on scratch folders and checks what its folder column ends up showing
// and where its keys and clicks lead. The pane reads folders and counts in the background, so a
// test first waits for the rows it needs, then acts on the list and checks the pane's place or
// waits for the new rows. The row total is compared before the counts here, since an empty or
// half-filled list could otherwise pass as fully counted.
bool counted(const Browser& b, int rows) {
  const auto& all = b.column().folders()->list()->rows();
  if (int(all.size()) != rows) return false;
  for (const ListRow& r : all)
    if (!r.count) return false;
  return true;
}

// sendEvent delivers the key before it returns, so a test can check the pane's place on the very
// next line.
void press(ListView* list, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(list, &e);
}

}  // namespace

TEST(Rail, ShowsTheFolderAmongItsSiblingsWithCountsReadLater) {
  Tree t({"p/a/x.txt", "p/a/y.txt", "p/a/in/", "p/b/", "p/c/one.txt"});
  auto b = pane(t.at("p/a"));
  // Four rows are p/a, its child p/a/in, p/b and p/c. The head row sits in a list of its own and
  // is not part of the total.
  ASSERT_TRUE(waitFor([&] { return counted(*b, 4); }));
  EXPECT_EQ(ids(b->column().head()->list()->rows()), QStringList{"up"});
  EXPECT_EQ(b->column().head()->list()->rows()[0].title, "p");
  EXPECT_EQ(ids(b->column().folders()->list()->rows(), t.root), (QStringList{"/p/a", "/p/a/in", "/p/b", "/p/c"}));
  const auto& rows = b->column().folders()->list()->rows();
  EXPECT_EQ(rows[0].style, ListRow::Style::accent);
  EXPECT_EQ(rows[0].mark, ListRow::Mark::open);  // the shown folder is opened on arrival
  EXPECT_EQ(rows[1].indent, 18);
  // Files and folders both count: x.txt, y.txt and in make 3.
  EXPECT_EQ(*rows[0].count, 3);
  // An empty folder has a count of 0, which differs from having no count yet; counted accepts the
  // first and waits on the second.
  EXPECT_EQ(*rows[2].count, 0);
  EXPECT_EQ(*rows[3].count, 1);
  EXPECT_EQ(b->column().counts().value(t.at("p/c")), 1);
  EXPECT_TRUE(b->column().idle());
}

TEST(Rail, ToggleOpensAndClosesAFolder) {
  Tree t({"p/a/", "p/b/k1/", "p/b/k2/"});
  auto b = pane(t.at("p/a"));
  ASSERT_TRUE(waitFor([&] { return b->column().folders()->list()->rows().size() == 2; }));
  // Taken by value, because toggling replaces the list's rows and a reference into them might not
  // survive.
  const ListRow rowB = b->column().folders()->list()->rows()[1];
  EXPECT_EQ(rowB.mark, ListRow::Mark::closed);
  b->column().folders()->list()->toggle(rowB);
  ASSERT_TRUE(waitFor([&] { return b->column().folders()->list()->rows().size() == 4; }));
  EXPECT_EQ(ids(b->column().folders()->list()->rows(), t.root), (QStringList{"/p/a", "/p/b", "/p/b/k1", "/p/b/k2"}));
  EXPECT_EQ(b->column().folders()->list()->rows()[1].mark, ListRow::Mark::open);
  // The row is fetched again since rowB is the earlier copy and still says closed.
  b->column().folders()->list()->toggle(b->column().folders()->list()->rows()[1]);
  // Waiting for idle, and not just for two rows, makes sure no late read brings the children back
  // before the checks.
  ASSERT_TRUE(waitFor([&] { return b->column().idle(); }));
  EXPECT_EQ(b->column().folders()->list()->rows().size(), 2u);
  EXPECT_FALSE(b->column().expanded().contains(t.at("p/b")));
}

TEST(Rail, ArrowKeysMoveBetweenFolders) {
  Tree t({"p/a/", "p/b/", "p/c/"});
  auto b = pane(t.at("p/a"));
  ASSERT_TRUE(waitFor([&] { return b->column().folders()->list()->rows().size() == 3; }));
  ListView* list = b->column().folders()->list();
  // Up on the first folder row is swallowed and goes nowhere.
  press(list, Qt::Key_Up);
  // Checked without waiting, as the place changes during the key press itself; only the rows
  // follow later.
  EXPECT_EQ(b->state().place.url(), t.url("p/a"));
  press(list, Qt::Key_Down);
  EXPECT_EQ(b->state().place.url(), t.url("p/b"));
  // The highlight moves once the rows are rebuilt, so the next Down is held back until p/b is
  // accented.
  ASSERT_TRUE(waitFor([&] { return !list->rows().empty() && list->rows()[1].style == ListRow::Style::accent; }));
  press(list, Qt::Key_Down);
  ASSERT_TRUE(waitFor([&] { return list->rows().size() == 3 && list->rows()[2].style == ListRow::Style::accent; }));
  EXPECT_EQ(b->state().place.url(), t.url("p/c"));
  // Down on the last is swallowed too.
  press(list, Qt::Key_Down);
  EXPECT_EQ(b->state().place.url(), t.url("p/c"));
  // Command with an arrow is left to the menus.
  QKeyEvent withCommand(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
  // The column is asked directly here because its answer is what matters: false means it did not
  // take the key.
  EXPECT_FALSE(b->column().key(&withCommand));
  // Left goes to the parent.
  press(list, Qt::Key_Left);
  EXPECT_EQ(b->state().place.url(), t.url("p"));
}

TEST(Rail, ClicksOnTheHeadRowGoUp) {
  Tree t({"p/a/"});
  auto b = pane(t.at("p/a"));
  ASSERT_TRUE(waitFor([&] { return b->column().head()->list()->rows().size() == 1; }));
  // The head row is the parent "p", so clicking it goes up one level from p/a.
  b->column().head()->list()->click(b->column().head()->list()->rows()[0], std::nullopt);
  EXPECT_EQ(b->state().place.url(), t.url("p"));
}

TEST(Rail, DrawsTheShownFolderHighlighted) {
  Tree t({"p/Autumn/", "p/Brand book/x.txt", "p/Brand book/Drafts/", "p/Campaign/", "p/Brand book/notes.txt"});
  auto b = pane(t.at("p/Brand book"));
  b->view()->resize(1200, 700);
  b->view()->show();
  // The four rows are Autumn, Brand book, its child Drafts and Campaign.
  ASSERT_TRUE(waitFor([&] { return counted(*b, 4); }));
  Commands::run(*b, Commands::Id::showPictures);
  // Lets events already queued by the command be handled before the picture is taken.
  QApplication::processEvents();
  const QImage img = b->view()->grab().toImage();
  // Setting LIST_GRABS to a folder keeps the picture for looking at; without it nothing is
  // written.
  const QString dir = qEnvironmentVariable("LIST_GRABS");
  if (!dir.isEmpty()) img.save(dir + "/pane.png");
  const auto r = b->column().folders()->list()->rect(t.at("p/Brand book"));
  ASSERT_TRUE(r);
  // The sample is taken at mid-height, 30 in from the row's right edge: in a row 200 wide that is
  // 100 + 70 = 170. It is then mapped from the list to the whole view, because the picture covers
  // the view.
  const QPoint inPane =
      b->column().folders()->list()->mapTo(b->view(), r->center().toPoint() + QPoint(int(r->width() / 2) - 30, 0));
  EXPECT_EQ(img.pixelColor(inPane).rgb(), Theme::accent().rgb());
}

TEST(Rail, AColourGivenToAFolderShowsInItsRow) {
  Tree t({"p/a/", "p/b/"});
  auto b = pane(t.at("p/a"));
  // Idle is awaited too, so the icon compared next belongs to settled rows.
  ASSERT_TRUE(waitFor([&] { return b->column().folders()->list()->rows().size() == 2 && b->column().idle(); }));
  // Equal cache keys mean the same shared image, not merely a similar one. The test therefore
  // relies on Theme::icon giving the same image again for the same name, size and colour.
  const qint64 red = Theme::icon(QStringLiteral("folder.fill"), 15, Theme::hex(0xFF0000)).cacheKey();
  // Rules out a row that is red from the start, which would let the final wait pass with no
  // change.
  ASSERT_NE(b->column().folders()->list()->rows()[1].icon.cacheKey(), red);
  // The colour is stored before the change is announced, so whoever reacts to the post already
  // finds the new value.
  FolderColour::set(0xFF0000, t.at("p/b"));
  Hub::post(Hub::colours);
  ASSERT_TRUE(waitFor([&] {
    const auto& rows = b->column().folders()->list()->rows();
    return rows.size() == 2 && rows[1].icon.cacheKey() == red;
  }));
}
