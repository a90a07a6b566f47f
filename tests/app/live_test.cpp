// What windows do outside test mode: the kept frame under "main", cascading, growing with an
// animation. These run in a child process of this program started without "--test" (settings
// still go to the scratch folder).
#include <QProcess>

#include "app/Board.h"
#include "fixture.h"
#include "common/Wait.h"

namespace {

bool live() { return qEnvironmentVariableIsSet("ZR_WINDOW_LIVE"); }

void waitFor(const std::function<bool()>& done) { Wait::until(done); }

}  // namespace

TEST(LiveMode, RunsItsTestsInAChild) {
  if (live()) GTEST_SKIP();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZR_WINDOW_LIVE", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowTest.Live*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
  EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << qPrintable(out);
}

TEST_F(WindowTest, LiveKeptFrameAndCascade) {
  if (!live()) GTEST_SKIP() << "runs in the child";
  Prefs::store().setValue("frame main", "100 120 1500 900");
  Group* first = Group::open(folder("Work"), true);
  settle();
  EXPECT_EQ(first->window()->geometry(), QRect(100, 120, 1500, 900));
  Group* second = Group::open(folder("Work"), false);
  settle();
  EXPECT_EQ(second->window()->geometry().topLeft(), QPoint(130, 150));
  // Moving the kept window keeps its new frame; the second window never writes it.
  first->window()->move(200, 220);
  second->window()->move(5, 5);
  settle();
  waitFor([] { return Prefs::store().value("frame main").toString() == "200 220 1500 900"; });
  EXPECT_EQ(Prefs::store().value("frame main").toString(), "200 220 1500 900");
  second->window()->close();
  first->window()->close();
  settle();
  EXPECT_EQ(Prefs::store().value("frame main").toString(), "200 220 1500 900");
}

TEST_F(WindowTest, LiveAddingGrowsTheWindowByAnAnimation) {
  if (!live()) GTEST_SKIP() << "runs in the child";
  Prefs::store().remove("frame main");
  Group* g = Group::open(folder("Work"), false);
  settle();
  g->add(folder("Work"), 1, true);
  EXPECT_NE(g->window()->width(), 2560);  // not at once
  waitFor([&] { return g->window()->geometry() == QRect(0, 168, 2560, 1080); });
  EXPECT_EQ(g->window()->geometry(), QRect(0, 168, 2560, 1080));
  settle();
  EXPECT_EQ(g->panes().frames(QRectF(g->board()->rect())).at(2).right(), 2560);
}
