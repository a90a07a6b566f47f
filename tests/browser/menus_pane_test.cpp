// A real pane's context menus, folder menu and Quick Look, on a small folder of its own.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PaneAreas.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "browser/BrowserMenus.h"
#include "browser/Preview.h"
#include "browser/QuickLook.h"
#include "files/Prefs.h"
#include "kit/Theme.h"
#include "views/InfoPanel.h"
#include "common/Wait.h"

namespace {

// Hands the condition to Wait::until with a limit of ten seconds unless the caller gives another.
// Callers check the result, so a wait that runs out shows up as a failure at the place that
// waited.
bool waitFor(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

// Puts a dash in place of each separator, so the list has one entry for each action and keeps the
// menu's order.
QStringList titles(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
  return out;
}

// Gives each test its own scratch folder and a pane showing it. The folder is declared before the
// pane, so it is destroyed after it and the files outlast the pane that lists them.
struct MenusPane : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<Browser> pane;

  // Writes one file, making its parent folders first, and returns its full path. With a format it
  // is a real 64 by 48 picture that can be decoded; without one it is four bytes of text. Failures
  // here are non-fatal, so the path comes back either way.
  QString make(const QString& name, const char* format = nullptr) {
    const QString p = dir.filePath(name);
    QDir().mkpath(QFileInfo(p).path());
    if (format) {
      QImage img(64, 48, QImage::Format_RGB32);
      img.fill(Qt::darkCyan);
      EXPECT_TRUE(img.save(p, format));
    } else {
      QFile f(p);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("text");
    }
    return p;
  }

  // The files are written before the pane is made, so its first listing can find them.
  // Sub/inner.jpg lies one level down and gives the folder tests a place to go.
  void SetUp() override {
    make("a.jpg", "JPEG");
    make("b.jpg", "JPEG");
    make("c.png", "PNG");
    make("notes.txt");
    make("Sub/inner.jpg", "JPEG");
    pane = std::make_unique<Browser>(Place::folder(QUrl::fromLocalFile(dir.path())), false);
    pane->view()->resize(1400, 900);
    pane->view()->show();
    // Waits for both conditions, because being idle says nothing about how many items the gallery
    // holds. The result is kept so that the assertion can print the pane's state when the wait
    // runs out.
    const bool filled = waitFor([&] { return pane->idle() && pane->gallery()->items().size() >= 3; });
    ASSERT_TRUE(filled) << pane->state().listedMedia << " media, " << pane->gallery()->items().size()
                        << " shown, arrived " << pane->state().arrived << " "
                        << pane->state().problem.value_or("").toStdString();
  }
  // The Quick Look window is reached through a static call and has the pane's preview as its
  // controller, so it is hidden while the pane still exists.
  void TearDown() override {
    if (QuickLook* look = QuickLook::existing()) look->orderOut();
    pane.reset();
  }

  // Selects by name relative to the scratch folder. An empty list takes the overload for indexes,
  // with no indexes, which clears the selection. Pending events are then handled before the caller
  // builds a menu from the new selection.
  void choose(const QStringList& names) {
    QSet<QString> paths;
    for (const QString& n : names) paths.insert(dir.filePath(n));
    if (paths.isEmpty())
      pane->gallery()->select(std::vector<int>{}, false);
    else
      pane->gallery()->select(paths);
    QApplication::processEvents();
  }
};

}  // namespace

TEST_F(MenusPane, SelectionMenusFollowTheSelection) {
  struct Case {
    QStringList chosen;
    QStringList has;
    QStringList hasNot;
  };
  // The cases differ in what the items share: one picture can be renamed but not grouped, three
  // pictures lose Rename, a text file among pictures removes both picture commands, and no
  // selection gives the menu of the empty area.
  for (const Case& c : std::vector<Case>{
           {{"a.jpg"},
            {"Copy path", "Rename", "Convert image…", "Create PDF", "Open with", "Tags"},
            {"Download now", "Go to its folder", "New folder with selection (1 items)"}},
           {{"a.jpg", "b.jpg", "c.png"}, {"Convert image…", "Create PDF"}, {"Rename"}},
           {{"a.jpg", "notes.txt"}, {"Open with"}, {"Convert image…", "Create PDF"}},
           {{}, {"Copy path", "New folder", "Paste", "Sort", "Show hidden files"}, {"Rename", "Open"}},
       }) {
    SCOPED_TRACE(c.chosen.join(",").toStdString());
    choose(c.chosen);
    // Stops here if the gallery did not take the selection; otherwise a menu for the wrong items
    // could pass the checks for absent rows.
    ASSERT_EQ(pane->selection().size(), size_t(c.chosen.size()));
    std::unique_ptr<QMenu> menu(pane->contextMenu());
    ASSERT_TRUE(menu);
    const QStringList got = titles(menu.get());
    for (const QString& t : c.has)
      EXPECT_TRUE(got.contains(t)) << t.toStdString() << " in " << got.join(" | ").toStdString();
    for (const QString& t : c.hasNot) EXPECT_FALSE(got.contains(t)) << t.toStdString();
    for (QAction* a : menu->actions()) EXPECT_TRUE(a->shortcut().isEmpty());
  }
}

TEST_F(MenusPane, TileMenuAndOpenWith) {
  choose({"a.jpg"});
  // The local pointer deletes the menu at the end of the test body, before TearDown destroys the
  // pane whose view was passed in.
  std::unique_ptr<QMenu> menu(pane->tileMenu(pane->view()));
  ASSERT_TRUE(menu);
  EXPECT_EQ(titles(menu.get()).first(), "Open");
  ASSERT_TRUE(menu->actions().first()->menu());
  EXPECT_TRUE(titles(menu->actions().first()->menu()).contains("Open with"));
  std::unique_ptr<QMenu> with(pane->openWithMenu(pane->selection()));
  EXPECT_EQ(titles(with.get()).last(), "Other…");
  // With no items the result is an empty menu, not a null pointer, so it can be used without a
  // check. Even the Other… row is left out.
  std::unique_ptr<QMenu> none(pane->openWithMenu({}));
  EXPECT_TRUE(none->actions().isEmpty());
}

TEST_F(MenusPane, FolderMenuFavouritesAndPath) {
  const std::optional<Item> sub = Item::init(dir.filePath("Sub"));
  ASSERT_TRUE(sub);
  // Sub is listed twice on purpose. One removal must take out both entries and leave the unrelated
  // path, so three favourites become one.
  Prefs::setFavourites({dir.filePath("Sub"), "/elsewhere", dir.filePath("Sub")});
  std::unique_ptr<QMenu> menu(pane->folderMenu(*sub, false));
  QAction* favourite = nullptr;
  // The ending matches both the adding and the removing title, so the next expectation can tell
  // which of them the menu offered.
  for (QAction* a : menu->actions())
    if (a->text().endsWith("favourites")) favourite = a;
  ASSERT_TRUE(favourite);
  EXPECT_EQ(favourite->text(), "Remove from favourites");
  favourite->trigger();
  EXPECT_EQ(Prefs::favourites(), QStringList({"/elsewhere"}));
  // The menu is built afresh because the favourites have changed since the first one. Passing true
  // asks for the shorter menu, which has no Rename.
  std::unique_ptr<QMenu> again(pane->folderMenu(*sub, true));
  EXPECT_TRUE(titles(again.get()).contains("Add to favourites"));
  EXPECT_FALSE(titles(again.get()).contains("Rename"));
  for (QAction* a : again->actions())
    if (a->text() == "Add to favourites") a->trigger();
  // Adding puts the folder at the end, after the entry that was already there.
  EXPECT_EQ(Prefs::favourites(), QStringList({"/elsewhere", dir.filePath("Sub")}));
  for (QAction* a : again->actions())
    if (a->text() == "Copy path") a->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), dir.filePath("Sub"));
}

TEST_F(MenusPane, FolderMenuOpenGoesThere) {
  const std::optional<Item> sub = Item::init(dir.filePath("Sub"));
  ASSERT_TRUE(sub);
  std::unique_ptr<QMenu> menu(pane->folderMenu(*sub, false));
  for (QAction* a : menu->actions())
    if (a->text() == "Open") a->trigger();
  // The folder is read straight after the pick, with no wait, so the pane must change its place
  // during the trigger itself.
  ASSERT_TRUE(pane->folder());
  EXPECT_EQ(pane->folder()->toLocalFile(), dir.filePath("Sub"));
}

TEST_F(MenusPane, QuickLookFollowsTheSelection) {
  Commands::run(*pane, Commands::Id::toggleQuickLook);  // nothing selected: nothing happens
  // Both outcomes are accepted because the window is shared: it may not have been made yet, or an
  // earlier test may have left it hidden.
  EXPECT_TRUE(!QuickLook::existing() || !QuickLook::existing()->isVisible());
  choose({"a.jpg"});
  Commands::run(*pane, Commands::Id::toggleQuickLook);
  QuickLook* look = QuickLook::existing();
  ASSERT_TRUE(look && look->isVisible());
  EXPECT_EQ(look->controller(), &pane->preview());
  EXPECT_EQ(look->shownTitle(), "a.jpg");
  // The arrow moves the pane's selection, and the window follows.
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so the selection and the title can be checked at
  // once.
  QApplication::sendEvent(look, &right);
  ASSERT_EQ(pane->selection().size(), 1u);
  // Checks just that another item was reached, so the test does not depend on the gallery's sort
  // order.
  EXPECT_NE(pane->selection().front().name, "a.jpg");
  EXPECT_EQ(look->shownTitle(), pane->selection().front().name);
  // With the window shown, Quick Look hides it even with nothing selected.
  choose({});
  Commands::run(*pane, Commands::Id::toggleQuickLook);
  EXPECT_FALSE(look->isVisible());
}

TEST(MenusPaneInfo, InfoPanelFollowsTheSelection) {
  QTemporaryDir dir;
  QImage img(640, 480, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  ASSERT_TRUE(img.save(dir.filePath("a.jpg"), "JPEG"));
  ASSERT_TRUE(img.save(dir.filePath("b.jpg"), "JPEG"));
  // Each look gets a new pane, made after the look is set, so the panel is built from the start
  // with the colours being tested.
  for (Theme::Look look : {Theme::Look::light, Theme::Look::dark}) {
    Theme::setLook(look);
    Browser pane(Place::folder(QUrl::fromLocalFile(dir.path())), true);
    pane.view()->resize(1500, 800);
    pane.view()->show();
    ASSERT_TRUE(waitFor([&] { return pane.idle() && pane.gallery()->items().size() == 2; }));
    ASSERT_TRUE(pane.infoShown());
    pane.gallery()->select(QSet<QString>{dir.filePath("a.jpg")});
    // Waits for the name before reading the kind, since the panel may still show the previous
    // selection just after the gallery changes.
    ASSERT_TRUE(waitFor([&] { return areas(&pane).info->nameText() == "a.jpg"; }));
    // Compares the text before the first comma, so details that follow the kind do not matter.
    EXPECT_EQ(areas(&pane).info->kindText().section(',', 0, 0), "JPEG image");
    pane.gallery()->select(QSet<QString>{dir.filePath("a.jpg"), dir.filePath("b.jpg")});
    ASSERT_TRUE(waitFor([&] { return areas(&pane).info->nameText() == "2 items"; }));
    // Saves a picture of the pane for each look when VIEW_GRABS names a folder. The result of the
    // save is not checked, so it cannot fail the test.
    if (const QString grabs = qEnvironmentVariable("VIEW_GRABS"); !grabs.isEmpty())
      pane.view()->grab().save(grabs + "/pane-info-" + Theme::rawValue(look) + ".png");
  }
  // The look is set for the whole process, so light is put back for the tests that follow.
  Theme::setLook(Theme::Look::light);
}

TEST(MenusPaneZoom, ZoomOriginOnlyForATileInView) {
  QTemporaryDir dir;
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::darkYellow);
  // Forty pictures are meant to overfill a pane 500 pixels high. Numbers are padded to two digits,
  // so 7 gives p07.jpg and sorting by name agrees with sorting by number.
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(img.save(dir.filePath(QString("p%1.jpg").arg(i, 2, 10, QChar('0'))), "JPEG"));
  // Declared before the pane and so destroyed after it: the window is still there when the pane,
  // whose view becomes its child, goes away.
  QWidget window;
  window.resize(1200, 500);
  Browser pane(Place::folder(QUrl::fromLocalFile(dir.path())), false);
  pane.view()->setParent(&window);
  pane.view()->resize(1200, 500);
  window.show();
  ASSERT_TRUE(waitFor([&] { return pane.idle() && pane.gallery()->items().size() == 40; }));
  // The front item is chosen because scrolling to the bottom is sure to carry it out of view.
  const QString first = pane.gallery()->items().front().path();
  ASSERT_TRUE(pane.gallery()->select(QSet<QString>{first}));
  QApplication::processEvents();
  ASSERT_TRUE(waitFor([&] { return !pane.preview().sourceFrameOnScreen(0).isEmpty(); }));
  QScrollBar* bar = pane.gallery()->scroll->verticalScrollBar();
  // Without a scroll range the next step would move nothing, and the tile would stay in view.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  EXPECT_TRUE(waitFor([&] { return pane.preview().sourceFrameOnScreen(0).isEmpty(); }));
  EXPECT_TRUE(pane.preview().sourceFrameOnScreen(5).isEmpty());  // outside the selection
}
