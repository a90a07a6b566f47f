// The step runner as a driver sees it: the first line, unknown steps, trimming, empty steps,
// waiting and quitting.
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <memory>

#include "Launch.h"
#include "browser/Browser.h"
#include "browser/Loader.h"
#include "checks/Checks.h"
#include "checks/Run.h"
#include "common/Wait.h"
#include "platform/Pace.h"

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
  // The quiet is timed only once both lines are out, however long the pane takes to settle.
  const Launch run = h.run(QStringLiteral("where"), LaunchOptions{2000, {}, false, {}, 2});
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

namespace {

// Holds back the listings made while `held` is set until it is opened; opened at the latest when
// it goes, so no worker is left waiting.
struct Gate {
  std::promise<void> promise;
  std::shared_future<void> opened = promise.get_future().share();
  std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);
  bool open = false;
  void release() {
    if (open) return;
    open = true;
    promise.set_value();
  }
  ~Gate() { release(); }
  Browser::Services services() const {
    Browser::Services s;
    s.lister = [opened = opened, held = held](const Place& p, const QString& search, const Spotlight::Stop& stop,
                                              bool fresh) {
      if (held->load()) opened.wait();
      return Loader::list(p, search, stop, fresh);
    };
    return s;
  }
};

}  // namespace

TEST(Runner, AStepStartsOnceThePanesHaveSettledButAWaitCountsFromWhenItIsReached) {
  QTemporaryDir dir;
  const QString next = dir.path() + "/next";
  QDir().mkpath(next);
  for (const char* name : {"one.png", "two.png"})
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(next + '/' + name));
  std::unique_ptr<Browser> pane;
  Gate gate;  // goes first, so the pane never waits on a held listing as it closes
  pane = std::make_unique<Browser>(Place::folder(QUrl::fromLocalFile(dir.path())), false, gate.services());
  ASSERT_TRUE(Wait::until([&] { return pane->idle(); }));
  *gate.held = true;
  pane->go(Place::folder(QUrl::fromLocalFile(next)), true, {});
  ASSERT_FALSE(pane->idle());

  // The second picture is there only in the listing still held back.
  auto pick = std::make_shared<::Run>(pane.get(), QStringList{"pick 1"});
  pick->next();
  EXPECT_TRUE(pane->selection().empty());
  auto wait = std::make_shared<::Run>(pane.get(), QStringList{"wait 0.5"});
  wait->next();
  EXPECT_DOUBLE_EQ(wait->delay, 0.5);

  gate.release();
  ASSERT_TRUE(Wait::until([&] { return pane->selection().size() == 1; }));
  EXPECT_TRUE(pane->selection().front().path().startsWith(next + '/'));
}

// A pane that never settles fails the step that waits for it once the bound is over: standard
// error names the pane and what it still waits for, the step is not run, and the run goes on
// without waiting for that pane again.
TEST(Runner, AStepWaitingOnAPaneThatNeverSettlesFailsAndTheRunGoesOn) {
  QTemporaryDir dir;
  for (const char* name : {"one.png", "two.png"})
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(dir.path() + '/' + name));
  std::unique_ptr<Browser> pane;
  Gate gate;
  pane = std::make_unique<Browser>(Place::folder(QUrl::fromLocalFile(dir.path())), false, gate.services());
  ASSERT_TRUE(Wait::until([&] { return pane->idle(); }));
  // A reload held for as long as the test runs: the pictures stay shown, the pane busy.
  *gate.held = true;
  pane->load(true);
  ASSERT_FALSE(pane->idle());

  const Pace::Scaled quick(0.001);
  testing::internal::CaptureStderr();
  auto run = std::make_shared<::Run>(pane.get(), QStringList{"pick 1", "pick 0"});
  run->next();
  ASSERT_TRUE(Wait::until([&] { return pane->selection().size() == 1; }));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pane->selection().front().name, "one.png") << "the failed step did not run";
  EXPECT_EQ(errors, "self-check: the step \"pick 1\" failed: a pane (" + dir.path().toStdString() +
                        ") did not settle within 0.03 s, still waiting for the listing\n");
  EXPECT_FALSE(pane->idle());
}
