// The back and forward history as a value: moves, steps back and forward, the cap, and the
// item each folder had chosen when it was left.
#include <gtest/gtest.h>

#include "browser/Navigation.h"
#include "common/Print.h"

namespace {

using Trail = Navigation::History<QString>;

QStringList list(const std::vector<QString>& v) { return QStringList(v.begin(), v.end()); }

// Runs "go X" (a recorded move from the place shown to X), "back" and "forward" from `start`;
// answers the place shown at the end.
QString run(Trail& h, const QString& start, const QStringList& steps) {
  QString here = start;
  for (const QString& s : steps) {
    if (s.startsWith("go ")) {
      h.record(here);
      here = s.mid(3);
    } else if (const auto to = s == "back" ? h.back(here) : h.forward(here)) {
      here = *to;
    }
  }
  return here;
}

}  // namespace

TEST(NavigationHistory, MovesAndStepsKeepPastAndAheadInOrder) {
  struct Case {
    const char* name;
    QStringList steps;
    QString here;
    QStringList past, ahead;
  };
  const std::vector<Case> cases = {
      {"nothing yet", {}, "a", {}, {}},
      {"moves go behind, oldest first", {"go b", "go c"}, "c", {"a", "b"}, {}},
      {"back moves the shown place ahead", {"go b", "go c", "back"}, "b", {"a"}, {"c"}},
      {"two back: the next place is last", {"go b", "go c", "back", "back"}, "a", {}, {"c", "b"}},
      {"forward returns", {"go b", "go c", "back", "back", "forward"}, "b", {"a"}, {"c"}},
      {"a move drops what was ahead", {"go b", "go c", "back", "go d"}, "d", {"a", "b"}, {}},
      {"back with nothing behind stays", {"back"}, "a", {}, {}},
      {"forward with nothing ahead stays", {"go b", "forward"}, "b", {"a"}, {}},
      {"the same place may be recorded twice", {"go a"}, "a", {"a"}, {}},
  };
  for (const Case& c : cases) {
    Trail h;
    EXPECT_EQ(run(h, "a", c.steps), c.here) << c.name;
    EXPECT_EQ(list(h.past()), c.past) << c.name;
    EXPECT_EQ(list(h.ahead()), c.ahead) << c.name;
    EXPECT_EQ(h.canBack(), !c.past.isEmpty()) << c.name;
    EXPECT_EQ(h.canForward(), !c.ahead.isEmpty()) << c.name;
  }
}

TEST(NavigationHistory, KeepsTheNewestPlacesUpToItsCap) {
  Trail h;
  QStringList steps;
  for (size_t i = 1; i <= Trail::cap + 5; ++i) steps << "go " + QString::number(i);
  EXPECT_EQ(run(h, "0", steps), QString::number(Trail::cap + 5));
  ASSERT_EQ(h.past().size(), Trail::cap);
  EXPECT_EQ(h.past().front(), "5");  // 0 to 4 fell off the old end
  EXPECT_EQ(h.past().back(), QString::number(Trail::cap + 4));
  // Stepping back moves places ahead one for one: none is lost.
  QString here = QString::number(Trail::cap + 5);
  for (int i = 0; i < 10; ++i) here = *h.back(here);
  EXPECT_EQ(h.past().size(), Trail::cap - 10);
  EXPECT_EQ(h.ahead().size(), 10u);
  EXPECT_EQ(here, QString::number(Trail::cap - 5));
}

TEST(NavigationHistory, RemembersTheLastItemChosenInEachFolder) {
  Trail h;
  EXPECT_EQ(h.leftAt("/a"), std::nullopt);
  h.leave("/a", "/a/1.jpg");
  h.leave("/b", "/b/2.jpg");
  h.leave("/a", "/a/3.jpg");
  EXPECT_EQ(h.leftAt("/a"), QString("/a/3.jpg"));
  EXPECT_EQ(h.leftAt("/b"), QString("/b/2.jpg"));
  EXPECT_EQ(h.leftAt("/a/"), std::nullopt);  // paths as given: the pane gives them clean
}
