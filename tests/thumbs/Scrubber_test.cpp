/*
 * Drives a Scrubber with a hand-held frame source, so each test decides when a request finishes
 * and what it gives. Requests block on a worker thread until the test releases them, which lets
 * the assertions look at the state between a request's start and its end. Finished frames come
 * back through the main thread's event loop, so tests wait with fixtures::waitFor or pump events
 * before counting callbacks. The last test swaps the fake source for a real video file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <semaphore>

#include "Fixtures.h"
#include "platform/Queues.h"
#include "thumbs/Scrubber.h"

namespace {

// A frame source whose requests are recorded and held until released one by one.
struct Source {
  // Guards asked, which the generator fills on a pool thread while the test thread reads it.
  std::mutex mutex;
  std::vector<double> asked;
  // Starts empty, so a request blocks until released. A release that comes before its request is
  // kept as a permit, so tests may release right after show.
  std::counting_semaphore<100> go{0};
  std::atomic<bool> fail{false};

  Scrubber::Generate generate() {
    return [this](double seconds) -> std::optional<QImage> {
      {
        std::lock_guard g(mutex);
        // Recorded before blocking, so count() tells how many requests have begun, not how many
        // have finished.
        asked.push_back(seconds);
      }
      go.acquire();
      // Read after the wait, so a test must set fail before it releases the request.
      if (fail) return std::nullopt;
      QImage image(4, 4, QImage::Format_RGBX8888);
      image.fill(QColor::fromHsv(int(seconds) % 360, 255, 255));
      return image;
    };
  }
  size_t count() {
    std::lock_guard g(mutex);
    return asked.size();
  }
};

}  // namespace

TEST(Scrubber, PositionsMapToEightySteps) {
  // The fraction is clamped to 0..1, then scaled by 79 and cut down: 0.5 gives 39.5, so step 39,
  // and 0.999 gives 78.9, so step 78.
  const std::pair<double, int> cases[] = {{0, 0}, {1, 79}, {0.5, 39}, {0.999, 78}, {-0.2, 0}, {1.5, 79}};
  for (auto [fraction, step] : cases) EXPECT_EQ(Scrubber::stepOf(fraction), step) << fraction;
  Scrubber s(80.0, [](double) { return std::optional<QImage>(); });
  EXPECT_DOUBLE_EQ(s.timeOf(0), 0);
  EXPECT_DOUBLE_EQ(s.timeOf(79), 79);
}

TEST(Scrubber, ToleranceIsHalfAStepButAtLeastAFrame) {
  // A step of a 2 s video is 0.025 s and half of it 0.0125 s, so the 0.05 floor applies. At 160 s
  // a step is 2 s and half is 1 s.
  EXPECT_DOUBLE_EQ(Scrubber::tolerance(2), 0.05);
  EXPECT_DOUBLE_EQ(Scrubber::tolerance(160), 1.0);
}

TEST(Scrubber, AFastSweepMakesOnlyTheNewestWantedStep) {
  Source src;
  Scrubber s(80.0, src.generate());  // step k is k seconds
  std::vector<int> shown;
  auto done = [&](const QImage&) { shown.push_back(int(shown.size())); };
  // The small addition keeps rounding from leaving k / 79 * 79 just under k, which would be cut
  // down to step k - 1.
  for (int k : {10, 11, 12, 13}) s.show(k / 79.0 + 1e-9, done);
  ASSERT_TRUE(fixtures::waitFor([&] { return src.count() == 1; }));
  EXPECT_TRUE(s.busy());
  EXPECT_EQ(s.wanted(), 13);
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return src.count() == 2; }));
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return !s.busy(); }));
  std::lock_guard g(src.mutex);
  // Step 10 was already running when 11, 12 and 13 came; each replaced the one waiting, so 13
  // alone followed. Both finished frames were shown.
  EXPECT_EQ(src.asked, (std::vector<double>{10, 13}));
  EXPECT_EQ(shown.size(), 2u);
}

TEST(Scrubber, MadeStepsShowAtOnceAndClearTheWaitingStep) {
  Source src;
  Scrubber s(80.0, src.generate());
  int frames = 0;
  auto done = [&](const QImage&) { ++frames; };
  s.show(5 / 79.0 + 1e-9, done);
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return frames == 1 && !s.busy(); }));

  s.show(40 / 79.0 + 1e-9, done);  // starts step 40 and holds it
  ASSERT_TRUE(fixtures::waitFor([&] { return src.count() == 2; }));
  s.show(41 / 79.0 + 1e-9, done);  // waits behind it
  EXPECT_EQ(s.wanted(), 41);
  s.show(5 / 79.0 + 1e-9, done);  // back on a made step: shown now, 41 forgotten
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(s.wanted());
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return !s.busy(); }));
  QCoreApplication::processEvents();
  // Had step 41 still been waiting, the end of step 40 would have started it as a third request.
  EXPECT_EQ(src.count(), 2u);
}

TEST(Scrubber, AFailedStepIsTriedAgainLater) {
  Source src;
  src.fail = true;
  Scrubber s(80.0, src.generate());
  int frames = 0;
  s.show(0.5, [&](const QImage&) { ++frames; });
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return src.count() == 1 && !s.busy(); }));
  EXPECT_EQ(frames, 0);
  src.fail = false;
  s.show(0.5, [&](const QImage&) { ++frames; });
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return frames == 1; }));
  // The same position is asked for twice, so a failure is not kept as the step's result.
  EXPECT_EQ(src.count(), 2u);
}

TEST(Scrubber, AReleasedScrubberDropsItsLateFrame) {
  Source src;
  bool called = false;
  {
    // The scrubber goes away while its request is still blocked, so its destructor must not wait
    // for the job: the release comes after this scope. The source is declared outside because the
    // job still uses it.
    Scrubber s(80.0, src.generate());
    s.show(0.3, [&](const QImage&) { called = true; });
    ASSERT_TRUE(fixtures::waitFor([&] { return src.count() == 1; }));
  }
  src.go.release();
  // The frame is made on the pool and posted before its job ends; delivering it calls nobody.
  ASSERT_TRUE(Queues::userInitiated()->waitForDone(30000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(Scrubber, StopForgetsTheWaitingStepAndDropsWhatIsOutstanding) {
  Source src;
  Scrubber s(80.0, src.generate());
  int frames = 0;
  auto done = [&](const QImage&) { ++frames; };
  s.show(0.2, done);
  ASSERT_TRUE(fixtures::waitFor([&] { return src.count() == 1; }));
  s.show(0.6, done);
  s.stop();
  EXPECT_FALSE(s.wanted());
  src.go.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return !s.busy(); }));
  EXPECT_EQ(frames, 0);
  // 0.6 is step 47, which was waiting behind step 15; a second request would mean stop() had left
  // it in place.
  EXPECT_EQ(src.count(), 1u);
}

TEST(Scrubber, FramesComeFromTheVideoFile) {
  auto file = fixtures::video("scrub.mp4", 64, 32, 0, 2.0);
  if (!file) GTEST_SKIP() << "ffmpeg cannot make an H.264 video here";
  Scrubber s(*file, 2.0, 32);
  std::vector<QImage> frames;
  s.show(0.9, [&](const QImage& f) { frames.push_back(f); });
  ASSERT_TRUE(fixtures::waitFor([&] { return !frames.empty(); }));
  EXPECT_EQ(frames[0].size(), QSize(32, 16));
  s.show(0.9, [&](const QImage& f) { frames.push_back(f); });
  // Checked without waiting, so the callback has to run inside show().
  EXPECT_EQ(frames.size(), 2u);  // kept, shown at once

  // Stopping mid-request drops that frame; the scrubber still works afterwards.
  s.show(0.1, [&](const QImage& f) { frames.push_back(f); });
  s.stop();
  ASSERT_TRUE(fixtures::waitFor([&] { return !s.busy(); }));
  EXPECT_EQ(frames.size(), 2u);
  s.show(0.5, [&](const QImage& f) { frames.push_back(f); });
  ASSERT_TRUE(fixtures::waitFor([&] { return frames.size() == 3; }));
}
