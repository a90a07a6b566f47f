// The pane and window steps, read back through "where" and "panes".
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

#include "Launch.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

struct Frame {
  int x, y, w, h;
};

// The parts of a "panes" line.
struct Layout {
  int count = 0, width = 0, height = 0, minWidth = 0, minHeight = 0, active = -1;
  std::map<int, Frame> frames;
};

std::optional<Layout> layout(const QString& line) {
  static const QRegularExpression whole(
      QStringLiteral("^PANES (\\d+) window (\\d+)x(\\d+) min (\\d+)x(\\d+) (.*) active (\\d+)$"));
  static const QRegularExpression one(QStringLiteral("^(\\d+): (-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"));
  const auto m = whole.match(line);
  if (!m.hasMatch()) return std::nullopt;
  Layout l{m.captured(1).toInt(),
           m.captured(2).toInt(),
           m.captured(3).toInt(),
           m.captured(4).toInt(),
           m.captured(5).toInt(),
           m.captured(7).toInt(),
           {}};
  for (const QString& part : m.captured(6).split(QStringLiteral(" | "))) {
    const auto f = one.match(part);
    if (!f.hasMatch()) return std::nullopt;
    l.frames[f.captured(1).toInt()] = {f.captured(2).toInt(), f.captured(3).toInt(), f.captured(4).toInt(),
                                       f.captured(5).toInt()};
  }
  return l;
}

}  // namespace

TEST(PaneSteps, WhereListsThePanesAndTheirSwapHandles) {
  Home h;
  const QString pics = h.fx + QStringLiteral("/pics");
  struct Case {
    QString script;
    QStringList after;
  };
  const Case cases[] = {
      {"where", {"WHERE 1: fx swap hidden"}},
      {"addright " + pics + "; where", {"WHERE 1: fx swap shown | 2: pics swap shown"}},
      // Without a path the new pane shows the current pane's place.
      {"addbelow; where", {"WHERE 1: fx swap shown | 2: fx swap shown"}},
      {"addright " + pics + "; swap 1 2; where", {"WHERE 1: pics swap shown | 2: fx swap shown"}},
      // Only exactly two whole numbers swap.
      {"addright " + pics + "; swap 1; swap 1 2 3; swap 1 x; where", {"WHERE 1: fx swap shown | 2: pics swap shown"}},
      // The last pane left hides its handle again.
      {"addright " + pics + "; closepane 1; where", {"WHERE 2: pics swap hidden"}},
      {"addright " + pics + "; closepane; closepane x; where", {"WHERE 1: fx swap shown | 2: pics swap shown"}},
      {"addright " + pics + "; addbelow " + h.fx + "/a; where",
       {"WHERE 1: fx swap shown | 2: pics swap shown | 3: a swap shown"}},
      // Closing the last pane closes the window: the steps after it have no window to act on.
      {"closepane 1; where; panes", {}},
  };
  for (const Case& c : cases) {
    const Launch run = h.run(c.script + QStringLiteral("; quit"));
    ASSERT_FALSE(run.lines.isEmpty()) << run.errors.toStdString();
    EXPECT_EQ(joined(run.lines.mid(1)), joined(c.after)) << c.script.toStdString();
  }
}

TEST(PaneSteps, PanesReportsTheLayoutAndTheActivePane) {
  Home h;
  const QString pics = h.fx + QStringLiteral("/pics");
  const Launch run = h.run(
      QStringLiteral("panes; addright %1; panes; addbelow; panes; pane 1; panes; closepane 1; panes; quit").arg(pics));
  ASSERT_EQ(run.lines.size(), 6) << joined(run.lines);
  std::vector<Layout> seen;
  for (const QString& line : run.lines.mid(1)) {
    const auto l = layout(line);
    ASSERT_TRUE(l) << line.toStdString();
    seen.push_back(*l);
  }
  EXPECT_EQ(seen[0].count, 1);
  EXPECT_EQ(seen[0].active, 1);
  ASSERT_EQ(seen[0].frames.size(), 1u);
  EXPECT_EQ(seen[0].frames[1].x, 0);

  // Side by side: the second pane starts one width and the gap after the first.
  Layout two = seen[1];
  EXPECT_EQ(two.count, 2);
  EXPECT_EQ(two.active, 2);
  ASSERT_EQ(two.frames.size(), 2u);
  EXPECT_EQ(two.frames[2].x, two.frames[1].w + 7);
  EXPECT_EQ(two.frames[1].y, two.frames[2].y);
  EXPECT_LE(two.frames[2].x + two.frames[2].w, two.width);
  EXPECT_GE(two.width, two.minWidth);

  // Below the current pane, pane 1: it starts one height and the gap under it.
  Layout three = seen[2];
  EXPECT_EQ(three.count, 3);
  EXPECT_EQ(three.active, 3);
  EXPECT_EQ(three.frames[3].x, three.frames[1].x);
  EXPECT_EQ(three.frames[3].y, three.frames[1].h + 7);
  EXPECT_GT(three.minHeight, two.minHeight);

  EXPECT_EQ(seen[3].active, 1);
  // Closing the current pane makes the window's new active pane the current one.
  EXPECT_EQ(seen[4].count, 2);
  EXPECT_EQ(seen[4].frames.count(1), 0u);
  EXPECT_NE(seen[4].active, 0);
}

TEST(PaneSteps, DividersAreGrabbedEvenedAndPanesSwappedByDrop) {
  Home h;
  const QString pics = h.fx + QStringLiteral("/pics");
  const Launch first = h.run(QStringLiteral("addright %1; panes; quit").arg(pics));
  ASSERT_EQ(first.lines.size(), 2) << joined(first.lines);
  const auto start = layout(first.lines[1]);
  ASSERT_TRUE(start);
  const double line = start->frames.at(1).w + 3.5;  // the middle of the divider
  const int middle = start->height / 2;
  const int inTwo = start->frames.at(2).x + 100;

  const Launch run = h.run(QStringLiteral("addright %1; grab 5 5 50 50; grab %2 %3 %4 %3; panes; even %5 %3; panes; "
                                          "swaphover %6 %3; swapdrop %6 %3; where; quit")
                               .arg(pics)
                               .arg(line)
                               .arg(middle)
                               .arg(line - 100)
                               .arg(line - 100)
                               .arg(inTwo));
  ASSERT_EQ(run.lines.size(), 6) << joined(run.lines);
  EXPECT_EQ(run.lines[1], QStringLiteral("GRABBED nothing"));
  EXPECT_EQ(run.lines[2], QStringLiteral("GRABBED a line"));
  const auto moved = layout(run.lines[3]);
  const auto evened = layout(run.lines[4]);
  ASSERT_TRUE(moved && evened);
  EXPECT_EQ(moved->frames.at(1).w, start->frames.at(1).w - 100);
  EXPECT_EQ(evened->frames.at(1).w, start->frames.at(1).w);
  // The current pane is still pane 1: dropped on pane 2 it trades places with it.
  EXPECT_EQ(run.lines[5], QStringLiteral("WHERE 1: pics swap shown | 2: fx swap shown"));
}

TEST(PaneSteps, PaneChoosesTheCurrentPane) {
  Home h;
  const QString pics = h.fx + QStringLiteral("/pics");
  struct Case {
    QString choose;
    int beside;  // the pane the next pane goes below
  };
  // The run starts on pane 1, and adding a pane does not change that; a number the window
  // does not hold leaves it too.
  const Case cases[] = {
      {"", 1}, {"pane 2;", 2}, {"pane 2; pane 7;", 2}, {"pane 2; pane x;", 2}, {"pane 2; pane 1;", 1}};
  for (const Case& c : cases) {
    const Launch run = h.run(QStringLiteral("addright %1; %2 addbelow; panes; quit").arg(pics, c.choose));
    ASSERT_EQ(run.lines.size(), 2) << joined(run.lines);
    const auto l = layout(run.lines[1]);
    ASSERT_TRUE(l) << run.lines[1].toStdString();
    ASSERT_EQ(l->frames.count(3), 1u);
    EXPECT_EQ(l->frames.at(3).x, l->frames.at(c.beside).x) << c.choose.toStdString();
    EXPECT_EQ(l->frames.at(3).y, l->frames.at(c.beside).h + 7) << c.choose.toStdString();
  }
}
