// The view commands, the picture size, the search field, the filters, the sort menu and the
// status toast.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include <memory>

#include "PaneFixture.h"
#include "browser/Commands.h"
#include "kit/ToolsView.h"
#include "platform/Pace.h"

namespace {

void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, k, m, text);
  QApplication::sendEvent(w, &press);
}

// Types into the field as a user does, one key at a time.
void type(QLineEdit* field, const QString& text) {
  for (QChar c : text) key(field, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// The slider's value maps to a picture height of 90 + 810 v².
double heightAt(double slider) { return 90 + 810 * slider * slider; }

}  // namespace

TEST_F(PaneTest, LargerAndSmallerScaleThePicturesWithinTheirLimits) {
  Browser* b = pane(folder(""));
  struct Case {
    double from;
    bool larger;
    double to;
  };
  for (const Case& c : std::vector<Case>{{262, true, 327.5}, {262, false, 209.6}, {800, true, 900}, {100, false, 90}}) {
    b->gallery()->setTarget(c.from);
    if (c.larger)
      Commands::run(*b, Commands::Id::larger);
    else
      Commands::run(*b, Commands::Id::smaller);
    EXPECT_DOUBLE_EQ(b->gallery()->target(), c.to);
    EXPECT_DOUBLE_EQ(Prefs::store().value("height").toDouble(), c.to);
    const double v = b->gallery()->tools->value();
    EXPECT_NEAR(heightAt(v), c.to, 810 * 2 * v * 0.001);  // the slider keeps thousandths
  }
  // Moving the slider sets the height, within the same limits.
  for (auto [v, h] : std::vector<std::pair<double, double>>{{0.25, 140.625}, {1, 900}, {0, 90}}) {
    b->gallery()->tools->setValue(v);
    EXPECT_DOUBLE_EQ(b->gallery()->target(), h) << v;
    EXPECT_DOUBLE_EQ(Prefs::store().value("height").toDouble(), h) << v;
  }
}

TEST_F(PaneTest, TypingSearchesOnceAfterItsPauseAndTrimsTheText) {
  dirs({"a"});
  Browser* b = pane(folder("a"));
  const Pace::Scaled quick(0.1);
  const int turn = b->state().turn;
  // Each change starts its own pause; only the pause of the text still in the field searches.
  type(b->bar()->search, "sun");
  EXPECT_TRUE(b->state().search.isEmpty());
  ASSERT_TRUE(Wait::until([&] { return b->state().search == "sun"; }));
  arrive(b);
  EXPECT_EQ(b->state().turn - turn, 1);
  // Blanks around the word search the bare word; the bare word again starts nothing.
  b->look("  sun\t");
  EXPECT_EQ(b->state().turn - turn, 1);
  b->look(" moon ");
  EXPECT_EQ(b->state().search, "moon");
  EXPECT_EQ(b->folder(), std::nullopt);
  arrive(b);
  // Emptying the field ends the search at once.
  const int before = b->state().turn;
  key(b->bar()->search, Qt::Key_A, Qt::ControlModifier);
  key(b->bar()->search, Qt::Key_Backspace);
  ASSERT_TRUE(b->bar()->search->text().isEmpty());
  EXPECT_TRUE(b->state().search.isEmpty());
  EXPECT_EQ(b->state().turn, before + 1);
  EXPECT_EQ(b->folder(), std::optional<QUrl>(QUrl::fromLocalFile(path("a"))));
  arrive(b);
}

TEST_F(PaneTest, EscapeEndsTheSearchAndReturnOrDownSearchAtOnce) {
  dirs({"a"});
  Browser* b = pane(folder("a"));
  for (int k : {Qt::Key_Return, Qt::Key_Down}) {
    b->bar()->search->setFocus();
    b->bar()->search->setText("sun");
    key(b->bar()->search, k);
    EXPECT_EQ(b->state().search, "sun") << k;
    arrive(b);
    b->bar()->search->setFocus();
    key(b->bar()->search, Qt::Key_Escape);
    EXPECT_TRUE(b->state().search.isEmpty());
    EXPECT_TRUE(b->bar()->search->text().isEmpty());
    arrive(b);
  }
  // Find puts the keyboard into the field of the pane's window.
  QWidget window;
  b->view()->setParent(&window);
  window.show();
  Commands::run(*b, Commands::Id::find);
  EXPECT_EQ(window.focusWidget(), b->bar()->search);
  b->view()->setParent(nullptr);
}

TEST_F(PaneTest, HiddenFilesSwitchForEveryPaneAndOnlyTheAskingPaneSaysSo) {
  dirs({"a"});
  touch({"a/.secret.txt", "a/plain.txt"});
  Browser* one = pane(folder("a"));
  Browser* two = pane(folder("a"));
  EXPECT_EQ(one->state().listedFiles, 1u);
  EXPECT_EQ(one->column().counts().value(path("a")), 1);
  EXPECT_EQ(two->column().counts().value(path("a")), 1);
  Commands::run(*one, Commands::Id::toggleHidden);
  EXPECT_TRUE(Listing::showHidden);
  EXPECT_EQ(Prefs::store().value("hidden"), QVariant(true));
  EXPECT_TRUE(one->column().counts().isEmpty());
  EXPECT_TRUE(two->column().counts().isEmpty());
  EXPECT_TRUE(one->state().arrived);  // in place: never "Looking…"
  EXPECT_TRUE(two->state().arrived);
  ASSERT_TRUE(Wait::until([&] { return one->state().listedFiles == 2 && two->state().listedFiles == 2; }));
  // Counted again, with the hidden file.
  ASSERT_TRUE(Wait::until([&] { return one->idle() && two->idle(); }));
  EXPECT_EQ(one->column().counts().value(path("a")), 2);
  EXPECT_EQ(two->column().counts().value(path("a")), 2);
  // The text shows once the reload has settled, and stays.
  ASSERT_TRUE(Wait::until([&] { return one->state().status == "Hidden files are shown"; }));
  // Nothing still on its way takes it down.
  ASSERT_TRUE(Wait::until([&] { return one->idle() && two->idle(); }));
  QApplication::processEvents();
  EXPECT_EQ(one->gallery()->toast->text(), "Hidden files are shown");
  EXPECT_FALSE(two->state().status);
  Commands::run(*one, Commands::Id::toggleHidden);
  ASSERT_TRUE(Wait::until([&] { return one->state().status == "Hidden files are hidden"; }));
  ASSERT_TRUE(Wait::until([&] { return two->state().listedFiles == 1; }));
}

TEST_F(PaneTest, TheSortMenuTicksTheSavedOrderAndChoosingRedraws) {
  touch({"b.txt", "a.txt"});
  Browser* b = pane(folder(""));
  std::unique_ptr<QMenu> menu(b->sortMenu());
  QStringList ticked;
  for (QAction* a : menu->actions())
    if (a->isChecked()) ticked << a->text();
  EXPECT_EQ(ticked, QStringList({"Newest first"}));
  menu->actions().at(2)->trigger();  // Name, A to Z
  EXPECT_EQ(Prefs::store().value("sort").toString(), "Name, A to Z");
  EXPECT_EQ(b->gallery()->tools->sort->text(), "Name, A to Z");
  ASSERT_TRUE(Wait::until([&] { return b->gallery()->items().size() == 2; }));
  EXPECT_EQ(b->gallery()->items().front().name, "a.txt");
  // Oldest first in Recents reads "Newest first" on the button but keeps its tick.
  Prefs::store().setValue("sort", "Oldest first");
  b->go(Place::recents());
  arrive(b);
  EXPECT_EQ(b->gallery()->tools->sort->text(), "Newest first");
  menu = b->sortMenu();
  EXPECT_TRUE(menu->actions().at(1)->isChecked());
}

TEST_F(PaneTest, FiltersKeepWhatIsStillShownChosenAndWaitWithTheRest) {
  touch({"a.jpg", "b.mov", "c.txt"});
  Browser* b = pane(folder(""));
  ASSERT_EQ(b->gallery()->tools->seg->parts().size(), 3u);
  EXPECT_EQ(b->gallery()->tools->seg->parts()[0].count, 3);
  ASSERT_TRUE(Wait::until([&] { return b->gallery()->items().size() == 3; }));
  ASSERT_TRUE(b->gallery()->select(QSet<QString>{path("a.jpg")}));
  ASSERT_EQ(b->selection().size(), 1u);
  // Videos hide the picture: nothing is chosen, and the picture waits.
  Commands::run(*b, Commands::Id::showVideos);
  EXPECT_EQ(b->state().filter, 2);
  EXPECT_EQ(b->gallery()->tools->seg->on(), 2);
  ASSERT_TRUE(Wait::until([&] { return b->gallery()->items().size() == 1; }));
  EXPECT_TRUE(b->selection().empty());
  EXPECT_EQ(b->state().selection.afterLoad(), QSet<QString>({path("a.jpg")}));
  // All again, before any other listing: the picture is chosen again.
  Commands::run(*b, Commands::Id::showAll);
  ASSERT_TRUE(Wait::until([&] { return b->selection().size() == 1; }));
  EXPECT_EQ(b->selection().front().path(), path("a.jpg"));
  EXPECT_TRUE(b->state().selection.afterLoad().isEmpty());
  // A type tab: picking it chooses it, picking it again drops it.
  b->gallery()->tools->types->pick("Text");
  EXPECT_EQ(b->state().only, "Text");
  EXPECT_EQ(b->gallery()->tools->seg->on(), -1);
  b->gallery()->tools->types->pick("Text");
  EXPECT_FALSE(b->state().only);
  EXPECT_EQ(b->gallery()->tools->seg->on(), 0);
}

TEST_F(PaneTest, AToastTextOutlivesTheTimerOfTheTextItReplaced) {
  Pace::Scaled quick(0.2);
  Browser* b = pane(folder(""));
  Commands::run(*b, Commands::Id::toggleHidden);  // "Hidden files are shown" for its time
  ASSERT_TRUE(Wait::until([&] { return b->state().status == "Hidden files are shown"; }));
  const auto timers = b->findChildren<QTimer*>("status time", Qt::FindDirectChildrenOnly);
  ASSERT_FALSE(timers.isEmpty());
  QPointer<QTimer> first = timers.back();  // the newest: this text's
  // The times are held and let go one at a time, so the order does not hang on the clock.
  first->stop();
  Commands::run(*b, Commands::Id::toggleHidden);  // "Hidden files are hidden", its own time
  ASSERT_TRUE(Wait::until([&] { return b->state().status == "Hidden files are hidden"; }));
  QPointer<QTimer> second;
  for (QTimer* t : b->findChildren<QTimer*>("status time", Qt::FindDirectChildrenOnly))
    if (t != first) second = t;
  ASSERT_TRUE(first && second);
  second->stop();
  first->start(0);
  ASSERT_TRUE(Wait::until([&] { return !first; }));  // the first text's time is up
  EXPECT_EQ(b->state().status, "Hidden files are hidden");
  EXPECT_EQ(b->gallery()->toast->text(), "Hidden files are hidden");
  second->start();
  ASSERT_TRUE(Wait::until([&] { return !b->state().status; }));
  EXPECT_TRUE(b->gallery()->toast->text().isEmpty() || b->gallery()->toast->isHidden());
}
