// The step runner as a driver sees it: the first line, unknown steps, trimming, empty steps,
// waiting and quitting.
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Launch.h"
#include "checks/Checks.h"
#include "checks/Run.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

}  // namespace

TEST(Runner, PrintsTheWindowThenOneResultPerStep) {
  Home h;
  struct Case {
    QString script;
    QStringList after;  // the lines after "window <n>"
  };
  const Case cases[] = {
      {"quit", {}},
      {"bogus; quit", {"unknown step bogus"}},
      // The whole step is named, arguments with their inner spaces included; keywords are
      // case-sensitive.
      {"Wait 1; bogus a  b; quit", {"unknown step Wait 1", "unknown step bogus a  b"}},
      // Blanks round a step go, a line break inside it stays.
      {" \t bogus x \t ; quit ", {"unknown step bogus x"}},
      {"bogus a\nb ;quit", {"unknown step bogus a", "b"}},
      // Empty steps are passed over.
      {";; where;;quit;", {"WHERE 1: fx swap hidden"}},
      // "wait" prints nothing, with or without a number.
      {"wait 0.3; wait; wait x; where; quit", {"WHERE 1: fx swap hidden"}},
      // Nothing runs after "quit".
      {"quit; where", {}},
  };
  for (const Case& c : cases) {
    const Launch run = h.run(c.script);
    ASSERT_FALSE(run.lines.isEmpty()) << c.script.toStdString() << "\n" << run.errors.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^window \\d+$")).match(run.lines.front()).hasMatch())
        << run.lines.front().toStdString();
    EXPECT_EQ(joined(run.lines.mid(1)), joined(c.after)) << c.script.toStdString();
    EXPECT_TRUE(run.ended) << c.script.toStdString();
    EXPECT_EQ(run.status, 0) << c.script.toStdString();
  }
}

TEST(Runner, WithoutQuitTheApplicationStaysOpenAfterTheLastStep) {
  Home h;
  const Launch run = h.run(QStringLiteral("where"), LaunchOptions{2000, {}, false, {}});
  EXPECT_FALSE(run.ended);
  ASSERT_EQ(run.lines.size(), 2);
  EXPECT_EQ(run.lines[1], QStringLiteral("WHERE 1: fx swap hidden"));
}

TEST(Runner, AWaitWaitsItsSecondsToTheMillisecond) {
  // The step sets the delay the runner then schedules; neither rounds to whole seconds.
  const struct {
    const char* step;
    double seconds;
    int ms;
  } cases[] = {
      {"wait 0.3", 0.3, 300},
      {"wait 1.25", 1.25, 1250},
      {"wait 0.0004", 0.0004, 0},
      {"wait", 1.0, 1000},
      {"wait x", 1.0, 1000},
      {"wait -2", -2.0, 0},
      {"wait 1e300", 1e300, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    auto run = std::make_shared<::Run>(nullptr, QStringList{QString::fromLatin1(c.step)});
    run->next();
    EXPECT_DOUBLE_EQ(run->delay, c.seconds) << c.step;
    EXPECT_EQ(Checks::delayMs(run->delay), c.ms) << c.step;
  }
  EXPECT_EQ(Checks::delayMs(std::nan("")), 0);
}
