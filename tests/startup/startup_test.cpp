// Start-up: the arguments, the first folder, the first window with and without a kept layout,
// files handed over, reopening, the hidden-files key and the application's own menu items.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "app/Group.h"
#include "app/MainMenu.h"
#include "app/Router.h"
#include "browser/Browser.h"
#include "common/Wait.h"
#include "files/Listing.h"
#include "files/Place.h"
#include "files/Prefs.h"
#include "keys.h"
#include "kit/BarView.h"
#include "kit/IconButton.h"
#include "kit/Theme.h"
#include "platform/Fs.h"
#include "platform/Session.h"
#include "print.h"

namespace {

QString shown(const Browser* pane) { return Group::placeString(pane->place()); }

struct StartupTest : ::testing::Test {
  QTemporaryDir dir;
  QString a, b, c;

  void SetUp() override {
    Prefs::store().clear();
    a = QDir(dir.path()).filePath("a");
    b = QDir(dir.path()).filePath("b");
    c = QDir(dir.path()).filePath("c");
    for (const QString& p : {a, b, c}) QDir().mkpath(p);
  }
  void TearDown() override {
    const std::vector<Group*> open = Group::opened();
    for (Group* g : open) delete g;
    Prefs::store().clear();
  }
  // A kept layout of two panes side by side.
  void keep(const QString& one, const QString& two) {
    Panes layout(1);
    layout.add(2, 1, true);
    Group::Kept kept{layout, {{"1", one}, {"2", two}}};
    Prefs::store().setValue("panes", kept.json());
  }
  std::unique_ptr<AppDelegate> launch(QStringList args) {
    args = QStringList({"Zaruruz", "--test", "--quiet"}) + args;
    auto d = std::make_unique<AppDelegate>(args);
    d->applicationDidFinishLaunching();
    return d;
  }
  QStringList panes(const Group* g) {
    QStringList out;
    for (const auto& [id, pane] : g->browsers()) out << shown(pane);
    return out;
  }
};

}  // namespace

TEST(Arguments, AFlagsValueIsTheArgumentAfterItsFirstOccurrence) {
  struct Case {
    QStringList args;
    std::optional<QString> value;
  };
  const Case cases[] = {
      {{"z", "--open", "/a", "--open", "/b"}, QString("/a")},
      {{"z", "--open"}, std::nullopt},
      {{"z", "--opened", "/a"}, std::nullopt},
      {{"z", "--look", "--open"}, std::nullopt},
      {{"z", "--open", "--look"}, QString("--look")},
  };
  for (const Case& c : cases) EXPECT_EQ(Session::value(c.args, "--open"), c.value) << c.args.join(' ').toStdString();

  // Paths are what is neither a flag nor a flag's value, made absolute.
  EXPECT_EQ(
      AppDelegate::paths({"z", "--test", "--open", "/x", "pic.jpg", "--look", "dark", "/abs/f", "--quiet", "../up"},
                         "/work/here"),
      QStringList({"/work/here/pic.jpg", "/abs/f", "/work/up"}));
  // Self-install's folder and script are values too, never folders to open.
  EXPECT_EQ(
      AppDelegate::paths({"z", "--test", "--into", "/apps", "--then", "wait 1; quit", "--tests", "quit", "/f"}, "/w"),
      QStringList({"/f"}));
}

TEST_F(StartupTest, TheFirstFolderIsTheFirstCandidateThatExists) {
  const QString home = dir.path();
  QDir().mkpath(b + "/2026/CLIENTS");
  struct Case {
    std::optional<QString> open, last, dropbox;
    QString expected;
  };
  const Case cases[] = {
      {a, c, b, a},                              // --open first
      {a + "/gone", c, b, b + "/2026/CLIENTS"},  // a missing --open skips "last" too
      {std::nullopt, c, b, c},                   // no --open: "last"
      {std::nullopt, c + "/gone", b, b + "/2026/CLIENTS"},
      {std::nullopt, std::nullopt, std::nullopt, home},  // no Dropbox: home/2026/CLIENTS is missing
      {std::nullopt, std::nullopt, c, home},
  };
  for (const Case& k : cases)
    EXPECT_EQ(AppDelegate::firstFolder(k.open, k.last, k.dropbox, home), k.expected) << k.expected.toStdString();
}

TEST_F(StartupTest, WithoutAKeptLayoutOneKeptPaneOpensOnTheLastFolder) {
  Prefs::store().setValue("last", b);
  Prefs::store().setValue("hidden", true);
  auto d = launch({});
  EXPECT_TRUE(Listing::showHidden);
  Listing::showHidden = false;
  ASSERT_EQ(Group::opened().size(), 1u);
  Group* g = Group::opened().front();
  EXPECT_TRUE(g->keeps());
  EXPECT_EQ(panes(g), QStringList({b}));
  EXPECT_TRUE(g->window()->isVisible());
  EXPECT_TRUE(d->opened());
}

TEST_F(StartupTest, AKeptLayoutOfTwoPanesIsRestoredUnlessOpenIsGiven) {
  keep(a, b);
  {
    auto d = launch({});
    ASSERT_EQ(Group::opened().size(), 1u);
    EXPECT_EQ(panes(Group::opened().front()), QStringList({a, b}));
    EXPECT_TRUE(Group::opened().front()->keeps());
  }
  TearDown();
  keep(a, b);
  {
    auto d = launch({"--open", c});
    ASSERT_EQ(Group::opened().size(), 1u);
    EXPECT_EQ(panes(Group::opened().front()), QStringList({c}));
    EXPECT_TRUE(Group::opened().front()->keeps());
  }
  TearDown();
  keep(a, b);
  {
    // A missing --open path still keeps the layout from being restored.
    auto d = launch({"--open", c + "/gone"});
    ASSERT_EQ(Group::opened().size(), 1u);
    EXPECT_EQ(Group::opened().front()->browsers().size(), 1u);
  }
  TearDown();
  keep(a, b);
  {
    // "--open" given last has no value: as if absent.
    auto d = launch({"--open"});
    ASSERT_EQ(Group::opened().size(), 1u);
    EXPECT_EQ(panes(Group::opened().front()), QStringList({a, b}));
  }
}

TEST_F(StartupTest, FilesHandedOverAtLaunchReplaceTheFirstWindow) {
  keep(a, b);
  for (const char* name : {"one.jpg", "two.jpg"}) {
    QFile f(QDir(c).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  AppDelegate d({"Zaruruz", "--test", "--quiet"});
  d.open({QUrl::fromLocalFile(c + "/one.jpg"), QUrl("https://example.com/x.jpg"), QUrl::fromLocalFile(c + "/gone.jpg"),
          QUrl::fromLocalFile(c + "/two.jpg"), QUrl::fromLocalFile(a)});
  d.applicationDidFinishLaunching();
  ASSERT_EQ(Group::opened().size(), 3u);
  QStringList seen;
  for (Group* g : Group::opened()) {
    EXPECT_FALSE(g->keeps());
    seen << panes(g);
  }
  EXPECT_EQ(seen, QStringList({c, c, a}));

  // Even an empty list counts as files opened.
  TearDown();
  AppDelegate none({"Zaruruz", "--test", "--quiet"});
  none.open({});
  none.applicationDidFinishLaunching();
  EXPECT_TRUE(Group::opened().empty());
}

// A folder handed over whose name is not UTF-8 opens as that folder, not as its parent with
// it chosen.
TEST_F(StartupTest, AHandedFolderNamedInOtherBytesOpensItself) {
  const QString odd = Fs::decodeName(QFile::encodeName(c) + "/caf\xe9");
  ASSERT_EQ(::mkdir(Fs::encodeName(odd).constData(), 0700), 0);
  AppDelegate d({"Zaruruz", "--test", "--quiet"});
  d.open({QUrl::fromLocalFile(odd)});
  ASSERT_EQ(Group::opened().size(), 1u);
  EXPECT_EQ(panes(Group::opened().front()), QStringList({odd}));
  ::rmdir(Fs::encodeName(odd).constData());  // the temporary folder's clean-up cannot name it
}

TEST_F(StartupTest, ReopeningOpensTheFirstWindowOrBringsOneBack) {
  auto d = launch({"--open", a});
  ASSERT_EQ(Group::opened().size(), 1u);
  // A visible window: nothing new.
  EXPECT_TRUE(d->reopen());
  EXPECT_EQ(Group::opened().size(), 1u);

  Group* first = Group::opened().front();
  first->window()->showMinimized();
  EXPECT_TRUE(d->reopen());
  EXPECT_EQ(Group::opened().size(), 1u);
  EXPECT_FALSE(first->window()->isMinimized());

  delete first;
  keep(b, c);
  EXPECT_TRUE(d->reopen());
  ASSERT_EQ(Group::opened().size(), 1u);
  // "--open" still holds for the first window.
  EXPECT_EQ(panes(Group::opened().front()), QStringList({a}));
}

TEST_F(StartupTest, TheLookFlagStoresAValidLookAndIgnoresOthers) {
  { auto d = launch({"--look", "dark"}); }
  EXPECT_EQ(Theme::look(), Theme::Look::dark);
  EXPECT_EQ(Prefs::store().value("look").toString(), "dark");
  { auto d = launch({"--look", "purple"}); }
  EXPECT_EQ(Prefs::store().value("look").toString(), "dark");
  EXPECT_TRUE(Theme::isDark());
  Theme::setLook(Theme::Look::light);
}

TEST_F(StartupTest, ShiftCtrlPeriodIsTakenOnlyInAWindowWithAPane) {
  auto d = launch({"--open", a});
  QWidget* window = Group::opened().front()->window();
  QWidget loose;
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QWidget* in;
    bool taken;
  };
  const Case cases[] = {
      {Qt::Key_Period, Qt::ShiftModifier | Qt::ControlModifier, window, true},
      {Qt::Key_Greater, Qt::ShiftModifier | Qt::ControlModifier, window, true},  // what Shift makes of it
      {Qt::Key_Period, Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier, window, true},
      {Qt::Key_Period, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, window, false},
      {Qt::Key_Period, Qt::ControlModifier, window, false},
      {Qt::Key_Comma, Qt::ShiftModifier | Qt::ControlModifier, window, false},
      {Qt::Key_Period, Qt::ShiftModifier | Qt::ControlModifier, &loose, false},
  };
  for (const Case& c : cases) {
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
    EXPECT_EQ(d->keyDown(&e, c.in), c.taken) << c.key << " " << int(c.mods);
  }

  // In a text field of the window the key goes no further than the monitor.
  auto* field = new QLineEdit(Group::opened().front()->active()->view());
  field->show();
  field->setFocus();
  int fired = 0;
  QObject::connect(d->mainMenu()->action("toggleHidden:"), &QAction::triggered, [&] { ++fired; });
  press(field, Qt::Key_Period, Qt::ShiftModifier | Qt::ControlModifier, ">");
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(fired, 0);
  press(field, Qt::Key_Period, Qt::NoModifier, ".");
  EXPECT_EQ(field->text(), ".");
}

TEST_F(StartupTest, EveryWindowHasTheMenuBarAndGroupCommandsReachTheGroup) {
  auto d = launch({"--open", a});
  Group* g = Group::opened().front();
  // The menus come once the window's first frame is out.
  QMenuBar* bar = nullptr;
  ASSERT_TRUE(Wait::until([&] { return (bar = g->window()->findChild<QMenuBar*>("main menu")) != nullptr; }));
  EXPECT_EQ(bar->actions().size(), 6);

  g->window()->activateWindow();
  QApplication::setActiveWindow(g->window());
  QAction* right = d->mainMenu()->action("addRight:");
  ASSERT_TRUE(d->router()->validate(right));
  right->trigger();
  EXPECT_EQ(g->browsers().size(), 2u);
  d->mainMenu()->action("closePane:")->trigger();
  EXPECT_EQ(g->browsers().size(), 1u);
  // With nothing selected the pane's file commands are disabled, its view commands are not,
  // and the window's own commands stay with the window.
  EXPECT_FALSE(d->router()->validate(d->mainMenu()->action("duplicateSelection:")));
  EXPECT_TRUE(d->router()->validate(d->mainMenu()->action("toggleInfo:")));
  EXPECT_TRUE(d->router()->validate(d->mainMenu()->action("performMiniaturize:")));
  EXPECT_EQ(d->mainMenu()->action("hideOtherApplications:"), nullptr);
  EXPECT_EQ(d->mainMenu()->action("unhideAllApplications:"), nullptr);

  // The Window menu lists the open windows after its separator.
  emit d->mainMenu()->windowMenu()->aboutToShow();
  EXPECT_TRUE(d->mainMenu()->windowsSeparator()->isVisible());
  EXPECT_EQ(d->mainMenu()->windowMenu()->actions().size(), 4);

  // The bar lies hidden over the title strip until F10 opens it with its first menu.
  EXPECT_FALSE(bar->isVisible());
  press(g->active()->gallery()->view, Qt::Key_F10, Qt::NoModifier);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->activeAction(), bar->actions().first());
  const QString out = QStringLiteral(ZR_BINARY_DIR) + "/grabs";
  QDir().mkpath(out);
  EXPECT_TRUE(g->window()->grab().save(out + "/window.png"));
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->title(), "Zaruruz!");
  EXPECT_TRUE(open->grab().save(out + "/menu.png"));
  open->close();
}

TEST_F(StartupTest, EveryPanesMenuButtonOpensTheMainMenusForThatPane) {
  keep(a, b);
  auto d = launch({});
  Group* g = Group::opened().front();
  g->window()->activateWindow();
  QApplication::setActiveWindow(g->window());
  ASSERT_EQ(g->browsers().size(), 2u);
  Browser* second = g->browsers().at(2);
  ASSERT_NE(g->active(), second);
  IconButton* button = second->bar()->menu;
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->symbol(), "open-menu-symbolic");
  EXPECT_EQ(button->geometry().right(), second->bar()->width() - 21) << "it ends the bar";
  EXPECT_GT(button->x(), second->bar()->info->geometry().right());
  const QString out = QStringLiteral(ZR_BINARY_DIR) + "/grabs";
  QDir().mkpath(out);
  EXPECT_TRUE(second->bar()->grab().save(out + "/bar-with-menu-button.png"));

  ASSERT_TRUE(button->accessibilityPress());
  EXPECT_EQ(g->active(), second) << "the menus act on the pane whose button was pressed";
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(open);
  EXPECT_EQ(open, d->buttonMenu());
  QStringList titles;
  for (QAction* item : open->actions()) {
    ASSERT_TRUE(item->menu());
    titles << item->menu()->title();
  }
  EXPECT_EQ(titles, QStringList({"Zaruruz!", "File", "Edit", "View", "Go", "Window"}));
  EXPECT_EQ(open->actions().at(1)->menu(), d->mainMenu()->menus().at(1)) << "the very menus of the menu bar";
  EXPECT_TRUE(open->grab().save(out + "/menu-button-menu.png"));
  // A submenu opened from it validates its items as the menu bar's do.
  QAction* duplicate = d->mainMenu()->action("duplicateSelection:");
  duplicate->setEnabled(true);
  emit d->mainMenu()->menus().at(1)->aboutToShow();
  EXPECT_FALSE(duplicate->isEnabled()) << "nothing is selected";
  open->close();
}

TEST_F(StartupTest, TheMouseBackAndForwardButtonsGoBackAndForwardInThePaneUnderThePointer) {
  keep(a, b);
  auto d = launch({});
  Group* g = Group::opened().front();
  g->window()->activateWindow();
  QApplication::setActiveWindow(g->window());
  Browser* left = g->browsers().at(1);
  Browser* right = g->browsers().at(2);
  right->go(Place::folder(QUrl::fromLocalFile(c)));
  g->activate(left);
  auto click = [](Browser* pane, Qt::MouseButton button) {
    QWidget* under = pane->gallery()->view->viewport();
    const QPointF at(20, 20);
    QMouseEvent e(QEvent::MouseButtonPress, at, under->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(under, &e);
    return e.isAccepted();
  };
  click(right, Qt::BackButton);
  EXPECT_EQ(g->active(), right);
  EXPECT_EQ(shown(right), b);
  EXPECT_EQ(shown(left), a);
  click(right, Qt::ForwardButton);
  EXPECT_EQ(shown(right), c);
  // With nothing behind it the button does nothing, as the disabled Back item.
  g->activate(left);
  click(left, Qt::BackButton);
  EXPECT_EQ(shown(left), a);
}

TEST_F(StartupTest, HideMinimisesEveryWindowOfTheApplication) {
  auto d = launch({"--open", a});
  d->newWindow();
  ASSERT_EQ(Group::opened().size(), 2u);
  QWidget other(nullptr, Qt::Window);  // stands for a window of ours outside the groups, as Quick Look
  other.show();
  QAction* hide = d->mainMenu()->action("hide:");
  ASSERT_TRUE(d->router()->validate(hide));
  ASSERT_TRUE(d->router()->perform(hide));
  for (Group* g : Group::opened()) EXPECT_TRUE(g->window()->isMinimized());
  EXPECT_TRUE(other.isMinimized());
  EXPECT_FALSE(d->router()->validate(hide)) << "nothing is left to hide";
}

TEST_F(StartupTest, TheApplicationsOwnItemsGoToPlacesAndLooks) {
  auto d = launch({"--open", a});
  MainMenu* m = d->mainMenu();
  QAction* recents = nullptr;
  QAction* home = nullptr;
  for (QAction* item : m->actions()) {
    if (item->text() == "Recents") recents = item;
    if (item->text() == "Home") home = item;
  }
  ASSERT_TRUE(recents && home);
  QApplication::setActiveWindow(Group::opened().front()->window());
  // With a window open the current pane goes there.
  recents->trigger();
  ASSERT_EQ(Group::opened().size(), 1u);
  EXPECT_EQ(shown(Group::current()), "recents");
  // A new window from a pane on Recents opens on the home folder, and keeps no layout.
  m->action("newWindow:")->trigger();
  ASSERT_EQ(Group::opened().size(), 2u);
  EXPECT_EQ(panes(Group::opened().back()), QStringList({QDir::homePath()}));
  EXPECT_FALSE(Group::opened().back()->keeps());

  // With no window open, a place opens a window of its own.
  TearDown();
  home->trigger();
  ASSERT_EQ(Group::opened().size(), 1u);
  EXPECT_EQ(panes(Group::opened().front()), QStringList({QDir::homePath()}));

  // The look items tick the stored look and set it.
  emit m->appearanceMenu()->aboutToShow();
  QStringList ticked;
  for (QAction* item : m->appearanceMenu()->actions())
    if (item->isChecked()) ticked << item->data().toString();
  EXPECT_EQ(ticked, QStringList({Theme::rawValue(Theme::look())}));
  m->appearanceMenu()->actions().last()->trigger();
  EXPECT_EQ(Theme::look(), Theme::Look::dark);
  Theme::setLook(Theme::Look::light);

  // The current pane fills the Sort submenu with its orders, the stored one ticked.
  Prefs::store().setValue("sort", "Largest first");
  emit m->sortMenu()->aboutToShow();
  QStringList orders;
  QStringList on;
  for (QAction* item : m->sortMenu()->actions()) {
    orders << item->text();
    if (item->isChecked()) on << item->text();
  }
  EXPECT_EQ(orders, QStringList({"Newest first", "Oldest first", "Name, A to Z", "Name, Z to A", "Largest first",
                                 "Smallest first", "Type"}));
  EXPECT_EQ(on, QStringList({"Largest first"}));
  // Choosing an order stores it.
  m->sortMenu()->actions().at(2)->trigger();
  EXPECT_EQ(Prefs::store().value("sort").toString(), "Name, A to Z");
  Prefs::store().remove("sort");
}
