#include "platform/Hub.h"
#include "platform/Queues.h"
#include "common/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = new QCoreApplication(argc, argv);
  return *a;
}

void spinUntil(const std::function<bool()>& done, int ms = 10000) { Wait::until(done, ms); }
}  // namespace

TEST(Apply, RunsEveryIndexOnceEvenWhenNested) {
  app();
  // The outer loop occupies the helper threads; each body runs an inner loop, which must still
  // finish because its caller takes part.
  std::vector<std::atomic<int>> hits(64 * 16);
  Queues::apply(64,
                [&](std::size_t outer) { Queues::apply(16, [&](std::size_t inner) { hits[outer * 16 + inner]++; }); });
  for (auto& h : hits) ASSERT_EQ(h.load(), 1);
}

TEST(Apply, RethrowsTheFirstFailureAfterEveryBodyRan) {
  std::atomic<int> ran{0};
  EXPECT_THROW(Queues::apply(100,
                             [&](std::size_t i) {
                               ran++;
                               if (i == 7) throw std::runtime_error("seven");
                             }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 100);
}

TEST(Serial, RunsJobsOneAtATimeInOrder) {
  Queues::Serial queue("test-serial");
  std::mutex m;
  std::vector<int> order;
  std::atomic<int> inside{0}, most{0};
  for (int i = 0; i < 200; ++i) {
    queue.async([&, i] {
      int now = ++inside;
      most = std::max(most.load(), now);
      {
        std::lock_guard hold(m);
        order.push_back(i);
      }
      --inside;
    });
  }
  queue.sync([] {});
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(most.load(), 1);
}

TEST(Serial, EveryJobOfAQueueHasRunOnceTheApplicationHasGone) {
  // Makes and deletes an application object of its own.
  if (QCoreApplication::instance()) GTEST_SKIP() << "another test made the application object";
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  auto application = std::make_unique<QCoreApplication>(argc, argv);
  // Never destroyed, as the queues the program keeps for its whole life; the first job is held
  // until the application is going.
  static auto* queue = new Queues::Serial(QStringLiteral("lives on"));
  static std::promise<void> going;
  static std::atomic<int> ran{0};
  queue->async([gate = going.get_future().share()] {
    gate.wait();
    ++ran;
  });
  queue->async([] { ++ran; });
  // Runs before the routines added earlier, so before the queues are waited for.
  qAddPostRoutine([] { going.set_value(); });
  application.reset();
  EXPECT_EQ(ran.load(), 2);
}

TEST(OnMain, SkipsDeliveryWhenTheContextIsGone) {
  app();
  auto* context = new QObject;
  std::atomic<bool> ran{false};
  Queues::async(Queues::userInitiated(), [&] { Queues::onMain(context, [&] { ran = true; }); });
  Queues::userInitiated()->waitForDone();
  delete context;
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());

  QObject alive;
  std::atomic<bool> ranAlive{false};
  Queues::async(Queues::userInitiated(), [&] { Queues::onMain(&alive, [&] { ranAlive = Queues::isMain(); }); });
  spinUntil([&] { return ranAlive.load(); });
  EXPECT_TRUE(ranAlive.load());
}

TEST(Hub, DeliversPostsFromAnyThreadOnTheMainThread) {
  app();
  QObject observer;
  int colours = 0;
  bool onMainThread = false;
  QObject::connect(&Hub::shared(), &Hub::coloursChanged, &observer, [&] {
    colours++;
    onMainThread = Queues::isMain();
  });
  Queues::async(Queues::utility(), [] { Hub::post(Hub::colours); });
  spinUntil([&] { return colours > 0; });
  EXPECT_EQ(colours, 1);
  EXPECT_TRUE(onMainThread);
  Hub::post(Hub::favourites);  // another name reaches only its own signal
  EXPECT_EQ(colours, 1);
}
