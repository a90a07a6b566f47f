// The view steps read back through the pane's frames, the window's size and the look line.
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Studio.h"

namespace {

// One string, so a failed comparison of sizes can show everything the run printed.
std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// Whether the named view is hidden in a "FRAMES" line; none when the line does not name it.
std::optional<bool> hidden(const QString& frames, const QString& view) {
  // Brackets and bars enclose the entries, so each piece begins with a view's name. The space
  // added to the name keeps a longer name with the same beginning from matching.
  for (const QString& part : frames.split(QRegularExpression("[\\[\\]|]"))) {
    const QString p = part.trimmed();
    if (p.startsWith(view + ' ')) return p.endsWith(" hidden");
  }
  // None equals neither true nor false, so a view absent from the line fails the comparison
  // instead of passing as visible.
  return std::nullopt;
}

}  // namespace

// A bare "info" or "side" shows its panel and is no toggle: "info on; info; info" leaves InfoPanel
// visible. Repeating "on" changes nothing either.
TEST(ViewSteps, PanelsShowAndHide) {
  Studio s;
  struct Case {
    QString script;
    QString view;
    bool hidden;
  };
  const Case cases[] = {
      {"info on; info on", "InfoPanel", false},
      {"info on; info off", "InfoPanel", true},
      {"info off; info", "InfoPanel", false},
      {"info on; info; info", "InfoPanel", false},
      {"side off", "Panel", true},
      {"side off; side", "Panel", false},
      {"rail off", "RailView", true},
      {"rail off; rail on", "RailView", false},
  };
  for (const Case& c : cases) {
    const Launch run = s.run(c.script + "; frames; quit");
    // The window line and the FRAMES line are the only two, so the show and hide steps print
    // nothing themselves.
    ASSERT_EQ(run.lines.size(), 2) << joined(run.lines);
    ASSERT_TRUE(run.lines[1].startsWith("FRAMES ")) << run.lines[1].toStdString();
    EXPECT_EQ(hidden(run.lines[1], c.view), c.hidden) << c.script.toStdString() << "\n" << run.lines[1].toStdString();
  }
}

// "frame" needs both sides: after 900x700, neither "frame 800" nor "frame x" alters the window.
// "width 1000" changes only the width, leaving the height at 900.
TEST(ViewSteps, FrameAndWidthSizeTheWindow) {
  Studio s;
  struct Case {
    QString script;
    QString size;
  };
  const Case cases[] = {
      {"frame 800x600", "800x600"},
      {"frame 900x700; frame 800", "900x700"},
      {"frame 900x700; frame x", "900x700"},
      {"width", "1200x900"},
      {"width 1000", "1000x900"},
  };
  for (const Case& c : cases) {
    const Launch run = s.run(c.script + "; panes; quit");
    ASSERT_EQ(run.lines.size(), 2) << joined(run.lines);
    // The space after the size ends the number, so 900x700 cannot match a window 7000 high.
    EXPECT_TRUE(run.lines[1].startsWith("PANES 1 window " + c.size + " ")) << c.script.toStdString() << "\n"
                                                                           << run.lines[1].toStdString();
  }
}

// Each appearance step prints a LOOK line, even one whose name is refused, so three steps and the
// window line make four.
TEST(ViewSteps, AppearanceSetsTheLookAndReportsIt) {
  Studio s;
  const Launch run = s.run("appearance dark; appearance nonsense; appearance light; quit");
  ASSERT_EQ(run.lines.size(), 4) << joined(run.lines);
  EXPECT_EQ(run.lines[1].toStdString(), "LOOK app dark effective dark window dark gallery dark");
  // A name that is no look changes nothing.
  EXPECT_EQ(run.lines[2].toStdString(), "LOOK app dark effective dark window dark gallery dark");
  EXPECT_EQ(run.lines[3].toStdString(), "LOOK app light effective light window light gallery light");
  const Launch mac = s.run("appearance mac; quit");
  ASSERT_EQ(mac.lines.size(), 2) << joined(mac.lines);
  // What "mac" comes out as is left open here, so only the part before the effective look is
  // compared.
  EXPECT_TRUE(mac.lines[1].startsWith("LOOK app mac effective ")) << mac.lines[1].toStdString();
}
