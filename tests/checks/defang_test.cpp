// A defanged menu looks whole but does nothing, and leaves the actions it was built from, which
// may be the main menu's own, exactly as they were.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "checks/Checks.h"
#include "checks/Probes.h"

TEST(Defang, LeavesNothingThatActsAndTouchesNoSharedAction) {
  int fired = 0, validated = 0;
  QMenu shared;  // stands for a main-menu submenu
  auto* bin = shared.addAction(QStringLiteral("Move to Bin"), [&] { ++fired; });
  bin->setObjectName(QStringLiteral("binSelection:"));
  bin->setEnabled(false);

  QMenu menu;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++validated; });
  QObject::connect(&menu, &QMenu::triggered, [&] { ++fired; });
  menu.addAction(bin);
  menu.addSeparator();
  menu.addSection(QStringLiteral("Heading"));
  auto* own = menu.addAction(QStringLiteral("Rename"), [&] { ++fired; });
  own->setCheckable(true);
  own->setChecked(true);
  auto* sub = menu.addMenu(QStringLiteral("Open With"));
  sub->addAction(QStringLiteral("Viewer"), [&] { ++fired; });
  auto* deeper = sub->addMenu(QStringLiteral("More"));
  deeper->addAction(QStringLiteral("Other…"), [&] { ++fired; });

  const QStringList before = Probes::t(&menu, QStringLiteral("  "));
  Checks::defang(&menu);
  EXPECT_EQ(Probes::t(&menu, QStringLiteral("  ")), before);

  // Every leaf, at any depth, is enabled and does nothing when chosen; separators stay
  // disabled; ticks and headings are kept.
  std::function<void(QMenu*)> chooseAll = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) {
        EXPECT_FALSE(a->isEnabled());
        continue;
      }
      if (a->menu()) {
        chooseAll(a->menu());
        continue;
      }
      EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
      a->trigger();
    }
  };
  EXPECT_TRUE(menu.actions().at(3)->isChecked());
  chooseAll(&menu);
  emit menu.aboutToShow();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(validated, 0);
  EXPECT_EQ(menu.actions().at(2)->text().toStdString(), "Heading");
  EXPECT_FALSE(menu.actions().contains(bin));
  EXPECT_NE(menu.actions().at(4)->menu(), sub);  // the submenu is a copy too

  // The shared action is where it was, as it was, and still works.
  EXPECT_EQ(shared.actions(), QList<QAction*>{bin});
  EXPECT_FALSE(bin->isEnabled());
  bin->setEnabled(true);
  bin->trigger();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sub->actions().size(), 2);
}

TEST(Probes, ListingsIndentSubmenusAndMarkItemsWithoutImages) {
  QMenu menu;
  menu.addAction(QStringLiteral("Plain"));
  QPixmap dot(8, 8);
  dot.fill(Qt::black);
  menu.addAction(QIcon(dot), QStringLiteral("Pictured"));
  menu.addSeparator();
  QMenu* open = menu.addMenu(QStringLiteral("Open"));
  open->addAction(QIcon(dot), QStringLiteral("Here"));
  QMenu* with = open->addMenu(QStringLiteral("Open with"));
  with->addAction(QStringLiteral("Viewer"));

  EXPECT_EQ(Probes::t(&menu, QStringLiteral("  ")),
            QStringList({"  Plain", "  Pictured", "  -", "  Open", "    Here", "    Open with", "      Viewer"}));
  // The second listing stops two levels down.
  EXPECT_EQ(Probes::t2(&menu, QStringLiteral("  ")),
            QStringList(
                {"  Plain (NO ICON)", "  Pictured", "  -", "  Open (NO ICON)", "    Here", "    Open with (NO ICON)"}));
  EXPECT_EQ(Probes::titlesWithSeparators(menu.actions()), QStringList({"Plain", "Pictured", "-", "Open"}));
  EXPECT_EQ(Probes::titles(menu.actions()), QStringList({"Plain", "Pictured", "", "Open"}));
}
