// Menus as the harness sees them: the plus-button listing, and a popped menu that the script
// goes on past and closes.
#include <gtest/gtest.h>

#include "Launch.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

}  // namespace

TEST(MenuSteps, PlusMenuListsTheMenuIndentedWithItsSubmenu) {
  Home h;
  const QStringList across = {"PLUS MENU",
                              "  Open",
                              "    Here",
                              "    fx",
                              "    -",
                              "    Inside fx",
                              "    a",
                              "    pics",
                              "    -",
                              "    Beside fx",
                              "    Desktop",
                              "    Downloads",
                              "  Add New to Right",
                              "  Add New Below",
                              "  -",
                              "  Add Desktop to Right",
                              "  Add Desktop Below",
                              "  -",
                              "  Add Downloads to Right",
                              "  Add Downloads Below"};
  const Launch run = h.run(QStringLiteral("plusmenu; plusmenu below; quit"));
  ASSERT_FALSE(run.lines.isEmpty());
  EXPECT_EQ(joined(run.lines.mid(1)), joined(across + across));
}

TEST(MenuSteps, PlusMenuIsCutToThirtyLines) {
  Home h;
  for (int i = 0; i < 40; ++i) QDir().mkpath(h.fx + QStringLiteral("/sub%1").arg(i, 2, 10, QLatin1Char('0')));
  const Launch run = h.run(QStringLiteral("plusmenu; quit"));
  ASSERT_EQ(run.lines.size(), 32) << joined(run.lines);  // the window, the heading and 30 items
  EXPECT_EQ(run.lines[1], QStringLiteral("PLUS MENU"));
  // "Open", its two headings, "fx", a separator, "a", "pics", then the first 23 of the 40.
  EXPECT_EQ(run.lines.back().toStdString(), "    sub22");
}

TEST(MenuSteps, APoppedMenuStaysOpenWhileTheScriptGoesOnUntilClosed) {
  Home h;
  // A pop-up menu stands in the window list at the menus' layer while it is open.
  const QString png = h.dir.path() + QStringLiteral("/s.png");
  const Launch run = h.run(
      QStringLiteral("pluspop; pointer 100 100; pluspop; where; screen %1; closemenu; screen %1; closemenu; quit").arg(png));
  ASSERT_EQ(run.lines.size(), 7) << joined(run.lines);
  // Before the pointer came by no plus button belonged to a pane.
  EXPECT_EQ(run.lines[1], QStringLiteral("NO PLUS BUTTON"));
  EXPECT_EQ(run.lines[2], QStringLiteral("WHERE 1: fx swap hidden"));
  EXPECT_TRUE(run.lines[3].startsWith(QStringLiteral("OWN WINDOWS ON SCREEN ")));
  EXPECT_TRUE(run.lines[3].contains(QStringLiteral("layer 101 "))) << run.lines[3].toStdString();
  EXPECT_EQ(run.lines[4], QStringLiteral("no capture"));
  EXPECT_FALSE(run.lines[5].contains(QStringLiteral("layer 101 "))) << run.lines[5].toStdString();
  EXPECT_TRUE(run.ended);
}
