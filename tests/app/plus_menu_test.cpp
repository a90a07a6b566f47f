// The plus-button menu: its entries for a pane and what choosing them adds.
#include <QFile>
#include <QMenu>

#include <memory>

#include "app/Chrome.h"
#include "fixture.h"

namespace {

// One line per entry: "-" for a separator, "[title]" for a section header, "title >" for a
// submenu, followed by its entries indented.
QStringList entries(const QMenu* menu, const QString& indent = "") {
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() && a->text().isEmpty())
      out << indent + "-";
    else if (a->isSeparator())
      out << indent + "[" + a->text() + "]";
    else if (a->menu()) {
      out << indent + a->text() + " >";
      out += entries(a->menu(), indent + "  ");
    } else
      out << indent + a->text();
  }
  return out;
}

QAction* find(const QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions()) {
    if (a->text() == title) return a;
    if (a->menu())
      if (QAction* inner = find(a->menu(), title)) return inner;
  }
  return nullptr;
}

const QStringList tail{"Add New to Right",       "Add New Below",      "-",
                       "Add Desktop to Right",   "Add Desktop Below",  "-",
                       "Add Downloads to Right", "Add Downloads Below"};

}  // namespace

TEST_F(WindowTest, PlusMenuOfATagOrRecentsPane) {
  Group* g = Group::open(Place::recents(), false);
  settle();
  EXPECT_FALSE(g->menu(9, true));
  std::unique_ptr<QMenu> m(g->menu(1, true));
  EXPECT_EQ(entries(m.get()), QStringList({"Open >", "  Here"}) + tail);
  g->add(Place::tag("Red"), 1, false);
  m = g->menu(2, true);
  EXPECT_EQ(entries(m.get()), QStringList({"Open >", "  Here"}) + tail + QStringList({"-", "Close this pane"}));
  // "Here" adds the same place in the button's direction.
  find(m.get(), "Here")->trigger();
  EXPECT_EQ(g->browsers().at(3)->state().place, Place::tag("Red"));
  EXPECT_TRUE(g->panes().root.kids[1].across);
}

TEST_F(WindowTest, PlusMenuOfAFolderListsInsideAndBeside) {
  // Work holds Autumn, Clients and a link to Desktop; beside Work lie Desktop and Downloads.
  ASSERT_TRUE(QFile::link(home.filePath("Desktop"), home.filePath("Work/Shortcut")));
  Group* g = Group::open(folder("Work"), false);
  settle();
  std::unique_ptr<QMenu> m(g->menu(1, false));
  EXPECT_EQ(entries(m.get()),
            QStringList({"Open >", "  [Here]", "  Work", "  -", "  [Inside Work]", "  Autumn", "  Clients", "  Desktop",
                         "  -", "  [Beside Work]", "  Desktop", "  Downloads"}) +
                tail);
  // The link shows and opens its target.
  QMenu* open = m->actions()[0]->menu();
  ASSERT_TRUE(open);
  open->actions()[6]->trigger();
  EXPECT_EQ(g->browsers().at(2)->state().place, folder("Desktop"));
  EXPECT_FALSE(g->panes().root.across);  // below, as the button said

  // A folder with no subfolders has no Inside section; the current folder is never beside
  // itself.
  m = g->menu(2, true);
  EXPECT_EQ(entries(m.get()).mid(0, 6),
            QStringList({"Open >", "  [Here]", "  Desktop", "  -", "  [Beside Desktop]", "  Downloads"}));
}

TEST_F(WindowTest, PlusMenuNamesItsDirectionAndCapsFolders) {
  for (int i = 0; i < 200; ++i) QDir().mkpath(home.filePath(QString("Many/%1").arg(i, 3, 10, QChar('0'))));
  Group* g = Group::open(folder("Many"), false);
  settle();
  std::unique_ptr<QMenu> m(g->menu(1, true));
  QMenu* open = m->actions()[0]->menu();
  int folders = 0;
  for (QAction* a : open->actions())
    if (!a->isSeparator() && a->text() != "Many") ++folders;
  EXPECT_EQ(folders, 80 + 3);  // the first 80 inside, and Desktop, Downloads and Work beside

  // In the right button's menu, adding Downloads below adds below.
  find(m.get(), "Add Downloads Below")->trigger();
  EXPECT_EQ(g->browsers().at(2)->state().place, folder("Downloads"));
  EXPECT_FALSE(g->panes().root.across);
}

TEST_F(WindowTest, PlusButtonMenuForTests) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  testing::internal::CaptureStdout();
  g->plusForTests(true, [](QMenu*) { FAIL() << "no menu before the pointer rested in a pane"; });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NO PLUS BUTTON\n");
  g->pointer(QPointF(200, 200));
  bool prepared = false;
  g->plusForTests(false, [&](QMenu* m) {
    prepared = true;
    EXPECT_EQ(m->actions()[1]->text(), "Add New to Right");
  });
  EXPECT_TRUE(prepared);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w)) m->close();
}

TEST_F(WindowTest, PlusMenuOutlivingItsPaneOrWindowDoesNothing) {
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->add(folder("Work"), 1, true);
  std::unique_ptr<QMenu> m(g->menu(2, false));
  g->close(2);
  // The pane the menu was made for is gone: neither adding beside it nor closing it acts.
  find(m.get(), "Add New Below")->trigger();
  find(m.get(), "Close this pane")->trigger();
  find(m.get(), "Work")->trigger();
  EXPECT_EQ(g->panes(), Panes(1));
  EXPECT_EQ(g->browsers().size(), 1u);

  // Its window is gone too.
  m = g->menu(1, true);
  g->window()->close();
  settle();
  ASSERT_TRUE(Group::opened().empty());
  find(m.get(), "Add New to Right")->trigger();
  find(m.get(), "Add Desktop Below")->trigger();
  EXPECT_TRUE(Group::opened().empty());
}
