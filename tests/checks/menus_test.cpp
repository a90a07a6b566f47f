// Menus as the harness sees them: the plus-button listing, and a popped menu that the script
// goes on past and closes.
#include <algorithm>

#include <gtest/gtest.h>

#include "Studio.h"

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
  const Launch run =
      h.run(QStringLiteral("pluspop; pointer 100 100; pluspop; where; screen %1; closemenu; screen %1; closemenu; quit")
                .arg(png));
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

TEST(MenuSteps, ContextAndTileMenusAreListed) {
  Studio s;
  const Launch run = s.run("menu; name c.png; menu; tilemenu 5; tilemenu 99; state; quit");
  ASSERT_GE(run.lines.size(), 5) << joined(run.lines);
  // One line each: titles joined by " | ", separators as "-".
  for (int i : {1, 2}) {
    EXPECT_TRUE(run.lines[i].startsWith("MENU ")) << run.lines[i].toStdString();
    EXPECT_TRUE(run.lines[i].contains(" | - | ")) << run.lines[i].toStdString();
  }
  EXPECT_FALSE(run.lines[1].contains("Move to Bin"));  // nothing chosen
  EXPECT_TRUE(run.lines[2].contains("Move to Bin"));
  EXPECT_EQ(run.lines[3], "TILE MENU");
  const QStringList tile = run.lines.mid(4, run.lines.size() - 5);
  ASSERT_FALSE(tile.isEmpty());
  EXPECT_LE(tile.size(), 40);
  for (const QString& line : tile) EXPECT_TRUE(line.startsWith("  ")) << line.toStdString();
  EXPECT_TRUE(std::any_of(tile.begin(), tile.end(), [](const QString& l) { return l.startsWith("    "); }));
  // The tile's item is chosen alone; a tile that is not on screen gives nothing.
  EXPECT_EQ(run.lines.back(), R"(items 7 selected ["c.png"] online 0)");
}

TEST(MenuSteps, APoppedTileMenuClosesOnCloseMenu) {
  Studio s;
  const QString png = s.dir.path() + "/s.png";
  const Launch run = s.run(QStringLiteral("tilepop 1; screen %1; menukeys down up x; closemenu; screen %1; "
                                          "closemenu; railpop Nothing; quit")
                               .arg(png));
  ASSERT_EQ(run.lines.size(), 6) << joined(run.lines);
  EXPECT_TRUE(run.lines[1].contains("layer 101 ")) << run.lines[1].toStdString();
  EXPECT_FALSE(run.lines[3].contains("layer 101 ")) << run.lines[3].toStdString();
  EXPECT_EQ(run.lines[5], "NO ROW Nothing");
}
