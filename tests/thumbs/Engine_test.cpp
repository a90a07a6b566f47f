// The engine's mechanics: buckets, keys, the memory fall-back order, queue routing and jobs.
#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <semaphore>

#include "Fixtures.h"
#include "thumbs/Thumbs.h"

namespace {

// Size, time and kind are set by hand, so keys come out the same in each run and no real file is
// needed at the path.
Item fake(const QString& path, Kind kind, bool online = false) {
  Item i(path);
  i.kind = kind;
  i.size = 42;
  i.modified = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  i.online = online;
  return i;
}

// The picture is a tenth of the bucket wide, 52 x 26 for 520, to keep the tests cheap. Tests that
// ask which bucket they got must therefore read longest, not the picture's size.
Thumb thumbOf(int bucket) {
  QImage image(bucket / 10, bucket / 20, QImage::Format_RGBX8888);
  image.fill(Qt::gray);
  return Thumb{image, std::nullopt, bucket};
}

// The delay of an hour keeps pruning of the cache folder out of the way while a test runs. Each
// engine here starts from these options.
Thumbs::Options quiet() {
  Thumbs::Options o;
  o.dir = fixtures::path("engine-cache");
  o.pruneDelayMs = 3600 * 1000;
  return o;
}

}  // namespace

// A size goes to the smallest bucket that covers it: 520 stays at 520, while 520.5 already needs
// 1040. Beyond 2080 there is nothing larger, so 5000 gets 2080 as well.
TEST(Engine, StepRoundsToThreeBuckets) {
  const std::pair<double, int> cases[] = {{0, 520},     {520, 520},     {520.5, 1040},
                                          {1040, 1040}, {1040.1, 2080}, {5000, 2080}};
  for (auto [pixels, bucket] : cases) EXPECT_EQ(Thumbs::step(pixels), bucket) << pixels;
}

TEST(Engine, KeysTellOnlineOnlyFromLocal) {
  const Item local = fake("/a/b.jpg", Kind::picture);
  const Item cloud = fake("/a/b.jpg", Kind::picture, true);
  // The key joins path, modification time in milliseconds, size and bucket, so a changed file no
  // longer matches what was kept for it.
  EXPECT_EQ(Thumbs::key(local, 1040), "/a/b.jpg|1700000000123|42|1040");
  EXPECT_EQ(Thumbs::key(cloud, 1040), "/a/b.jpg|1700000000123|42|o1040");

  // A preview kept while the file was online-only is not its full thumbnail later.
  Thumbs engine(quiet());
  engine.keep(Thumbs::key(cloud, 1040), thumbOf(1040));
  EXPECT_TRUE(engine.ready(cloud, 1040));
  EXPECT_FALSE(engine.ready(local, 1040));
}

// The largest held bucket wins even when the exact one is there: with 520 and 1040 held, asking
// for 520 gives 1040. The result is sharp when its bucket is at least the one asked for, so 1040
// for a wanted 2080 is returned but not sharp.
TEST(Engine, ReadyFallsBackFromLargerToSmallerBuckets) {
  struct Case {
    std::vector<int> held;
    int want;
    std::optional<int> got;  // the bucket returned
    bool sharp;
  };
  const Case cases[] = {
      {{}, 520, std::nullopt, false}, {{}, 2080, std::nullopt, false},  {{2080}, 520, 2080, true},
      {{2080}, 1040, 2080, true},     {{520}, 520, 520, true},          {{520}, 1040, 520, false},
      {{520}, 2080, 520, false},      {{1040}, 2080, 1040, false},      {{1040}, 520, 1040, true},
      {{520, 1040}, 520, 1040, true}, {{520, 1040}, 2080, 1040, false}, {{520, 2080}, 1040, 2080, true},
      {{2080}, 520, 2080, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new engine for each case, so that what an earlier case kept cannot answer this one.
    Thumbs engine(quiet());
    // The counter is raised here, before the checks, so the case numbers in the messages count
    // from one.
    const Item item = fake(QString("/f/%1.jpg").arg(n++), Kind::picture);
    for (int b : c.held) engine.keep(Thumbs::key(item, b), thumbOf(b));
    auto r = engine.ready(item, c.want);
    ASSERT_EQ(r.has_value(), c.got.has_value()) << "case " << n;
    if (!r) continue;
    EXPECT_EQ(r->first.longest, *c.got) << "case " << n;
    EXPECT_EQ(r->second, c.sharp) << "case " << n;
  }
}

// Being online-only outweighs kind and extension. Among local items the extension can decide
// within one kind, as mov against mkv or psd against eps, and its letter case does not matter, as
// MP4 shows.
TEST(Engine, RoutesItemsToTheirQueues) {
  using Q = Thumbs::Queue;
  struct Case {
    const char* path;
    Kind kind;
    bool online;
    Q queue;
  };
  const Case cases[] = {
      {"/v/a.mkv", Kind::video, false, Q::odd},     {"/v/a.mov", Kind::video, false, Q::heavy},
      {"/v/a.MP4", Kind::video, false, Q::heavy},   {"/p/a.jpg", Kind::picture, false, Q::fast},
      {"/p/a.psd", Kind::design, false, Q::heavy},  {"/p/a.eps", Kind::design, false, Q::odd},
      {"/p/a.pdf", Kind::design, false, Q::heavy},  {"/d/folder", Kind::folder, false, Q::odd},
      {"/d/notes.txt", Kind::other, false, Q::odd}, {"/p/a.jpg", Kind::picture, true, Q::online},
      {"/v/a.mkv", Kind::video, true, Q::online},   {"/d/folder", Kind::folder, true, Q::online},
  };
  for (const Case& c : cases) EXPECT_EQ(Thumbs::route(fake(c.path, c.kind, c.online)), c.queue) << c.path << c.online;
}

TEST(Engine, QueuesHaveTheirWidths) {
  Thumbs engine(quiet());
  using Q = Thumbs::Queue;
  // Two threads are left free, but the queue never falls below four workers: 8 threads give 6, and
  // 4 threads still give 4.
  EXPECT_EQ(engine.queue(Q::fast)->maxThreadCount(), std::max(QThread::idealThreadCount() - 2, 4));
  EXPECT_EQ(engine.queue(Q::heavy)->maxThreadCount(), 4);
  EXPECT_EQ(engine.queue(Q::odd)->maxThreadCount(), 6);
  EXPECT_EQ(engine.queue(Q::online)->maxThreadCount(), 12);
}

namespace {

// A renderer whose calls are counted and that holds every call until released.
struct Gate {
  // Starts at zero, so each render blocks until a test releases a permit, and each permit lets
  // exactly one render through.
  std::counting_semaphore<1000> open{0};
  // Raised before the wait at the gate, so a test can tell that a job occupies a worker although
  // it has not finished.
  std::atomic<int> started{0};
  std::mutex mutex;
  std::vector<QString> rendered;

  // The lock is taken after the gate, not before. A render waiting with the mutex held would block
  // wasRendered and the other workers.
  std::optional<Thumb> render(const Item& item, int bucket) {
    ++started;
    open.acquire();
    std::lock_guard g(mutex);
    rendered.push_back(item.path());
    return thumbOf(bucket);
  }
  bool wasRendered(const QString& path) {
    std::lock_guard g(mutex);
    return std::find(rendered.begin(), rendered.end(), path) != rendered.end();
  }
};

}  // namespace

TEST(Engine, DeliversOnceOnTheMainThreadAndKeepsTheResult) {
  // The render function captures this shared pointer by value, which keeps the gate alive for as
  // long as a worker may still call it.
  auto gate = std::make_shared<Gate>();
  auto o = quiet();
  o.render = [gate](const Item& i, int b) { return gate->render(i, b); };
  Thumbs engine(o);
  const Item item = fake("/p/one.jpg", Kind::picture);
  int calls = 0;
  bool onMain = false;
  std::optional<Thumb> got;
  engine.load(item, 1040, [&](std::optional<Thumb> t) {
    ++calls;
    onMain = QThread::currentThread() == qApp->thread();
    got = t;
  });
  gate->open.release();
  ASSERT_TRUE(fixtures::waitFor([&] { return calls > 0; }));
  // One more round of events gives a second, unwanted delivery the chance to show up in the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->longest, 1040);
  auto ready = engine.ready(item, 1040);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->second);
}

TEST(Engine, FailedRendersAreDeliveredAsNothingAndNotKept) {
  auto o = quiet();
  o.render = [](const Item&, int) -> std::optional<Thumb> { return std::nullopt; };
  Thumbs engine(o);
  const Item item = fake("/p/bad.jpg", Kind::picture);
  bool called = false;
  // Starts filled, so that finding it empty afterwards proves that nothing was delivered, not that
  // the variable was left untouched.
  std::optional<Thumb> got = thumbOf(520);
  engine.load(item, 520, [&](std::optional<Thumb> t) {
    called = true;
    got = t;
  });
  ASSERT_TRUE(fixtures::waitFor([&] { return called; }));
  EXPECT_FALSE(got);
  EXPECT_FALSE(engine.ready(item, 520));
}

TEST(Engine, CancelledJobsNeverRenderOrDeliver) {
  auto gate = std::make_shared<Gate>();
  auto o = quiet();
  o.render = [gate](const Item& i, int b) { return gate->render(i, b); };
  Thumbs engine(o);
  // With as many held jobs as the queue has workers, the next load cannot start and is certain to
  // be pending when it is cancelled.
  const int width = engine.queue(Thumbs::Queue::online)->maxThreadCount();

  // Fill the online queue with running jobs, then queue one more and cancel it while pending.
  std::atomic<int> delivered{0};
  std::vector<Thumbs::Op> running;
  for (int i = 0; i < width; ++i)
    running.push_back(engine.load(fake(QString("/c/run%1.jpg").arg(i), Kind::picture, true), 520,
                                  [&](std::optional<Thumb>) { ++delivered; }));
  ASSERT_TRUE(fixtures::waitFor([&] { return gate->started == width; }));
  bool pendingCalled = false;
  const Item pending = fake("/c/pending.jpg", Kind::picture, true);
  Thumbs::Op op = engine.load(pending, 520, [&](std::optional<Thumb>) { pendingCalled = true; });
  op->cancel();

  // One of the running jobs is cancelled while it renders: it still fills the memory cache.
  const Item runningItem = fake("/c/run0.jpg", Kind::picture, true);
  running[0]->cancel();
  // One permit more than there are running jobs: should the cancelled job run after all, it would
  // get through and be seen in the list instead of hanging the test.
  gate->open.release(width + 1);
  ASSERT_TRUE(fixtures::waitFor([&] { return delivered == width - 1; }));
  // A wrong delivery could still be on its way when the count is reached, so the workers are
  // drained first and then the events they posted.
  engine.queue(Thumbs::Queue::online)->waitForDone();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  EXPECT_EQ(delivered, width - 1);
  EXPECT_FALSE(pendingCalled);
  EXPECT_FALSE(gate->wasRendered(pending.path()));
  EXPECT_FALSE(engine.ready(pending, 520));
  EXPECT_TRUE(gate->wasRendered(runningItem.path()));
  EXPECT_TRUE(engine.ready(runningItem, 520));
}

TEST(Engine, ResultsArrivingAfterTheEngineIsGoneAreDropped) {
  auto gate = std::make_shared<Gate>();
  bool called = false;
  {
    auto o = quiet();
    o.render = [gate](const Item& i, int b) { return gate->render(i, b); };
    Thumbs engine(o);
    engine.load(fake("/g/a.jpg", Kind::picture), 520, [&](std::optional<Thumb>) { called = true; });
    // The job has to be inside its render before the engine goes, otherwise the test would not
    // cover a result that arrives late.
    ASSERT_TRUE(fixtures::waitFor([&] { return gate->started == 1; }));
    // The permit must come before the closing brace: the engine waits there for its running job,
    // which would otherwise stay at the gate for good.
    gate->open.release();
  }  // the engine waits for its running job, and its delivery dies with it
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(Engine, ABatchHandsItsLoadsOverWhenItEnds) {
  std::atomic<int> renders{0};
  auto o = quiet();
  o.render = [&renders](const Item&, int b) -> std::optional<Thumb> {
    ++renders;
    return thumbOf(b);
  };
  Thumbs engine(o);
  // A plain int will do, as deliveries come on the main thread, while renders is raised on the
  // workers and has to be atomic.
  int delivered = 0;
  {
    Thumbs::Batch outer(engine);
    {
      // Batches nest: the end of the inner one hands nothing over while the outer one is still
      // open.
      Thumbs::Batch inner(engine);
      for (int i = 0; i < 30; ++i)
        engine.load(fake(QString("/b/%1.jpg").arg(i), Kind::picture), 520,
                    [&](std::optional<Thumb> t) { delivered += t ? 1 : 0; });
    }
    // Nothing was handed to a queue, so nothing can run before the batch ends.
    for (const auto q : {Thumbs::Queue::fast, Thumbs::Queue::heavy, Thumbs::Queue::odd, Thumbs::Queue::online})
      EXPECT_TRUE(engine.queue(q)->waitForDone(0));
    EXPECT_EQ(renders, 0) << "nothing runs while a batch is open";
  }
  ASSERT_TRUE(fixtures::waitFor([&] { return delivered == 30; }));
  // Thirty loads give exactly thirty renders, so ending two batches does not hand a load over
  // twice.
  EXPECT_EQ(renders, 30);
}

// A thumbnail made ahead (no one to deliver to) never takes a worker from one a tile waits
// for: it starts once no asked-for job runs, even when it was queued before them.
TEST(Engine, ThumbnailsMadeAheadWaitWhileAskedForOnesRun) {
  auto gate = std::make_shared<Gate>();
  auto o = quiet();
  o.render = [gate](const Item& i, int b) { return gate->render(i, b); };
  Thumbs engine(o);
  // Two asked-for jobs and a spare worker are needed. With fewer threads the job made ahead would
  // wait for lack of room, and the test would prove nothing about its rank.
  ASSERT_GE(engine.queue(Thumbs::Queue::fast)->maxThreadCount(), 3);
  auto asked = [&](const QString& path) { engine.load(fake(path, Kind::picture), 520, [](std::optional<Thumb>) {}); };
  asked("/w/first.jpg");
  ASSERT_TRUE(fixtures::waitFor([&] { return gate->started == 1; }));
  // The null callback is what marks this load as made ahead.
  engine.load(fake("/w/ahead.jpg", Kind::picture), 520, nullptr);
  asked("/w/second.jpg");
  ASSERT_TRUE(fixtures::waitFor([&] { return gate->started == 2; }));
  // Two permits let just the two asked-for renders finish. The third start is then the one made
  // ahead, which stops at the gate and so is not yet in the list.
  gate->open.release(2);
  ASSERT_TRUE(fixtures::waitFor([&] { return gate->started == 3; }));
  {
    std::lock_guard g(gate->mutex);
    // The two renders may finish in either order, so the list is sorted before it is compared.
    std::sort(gate->rendered.begin(), gate->rendered.end());
    EXPECT_EQ(gate->rendered, (std::vector<QString>{"/w/first.jpg", "/w/second.jpg"}))
        << "the one made ahead started while an asked one ran";
  }
  // The job made ahead still needs a permit of its own; without it the wait on the next line would
  // not end.
  gate->open.release();
  engine.queue(Thumbs::Queue::fast)->waitForDone();
  EXPECT_TRUE(gate->wasRendered("/w/ahead.jpg"));
}

TEST(Engine, FinishedPicturesAreMadeOnWorkersOnceAndKept) {
  auto o = quiet();
  o.render = [](const Item&, int b) -> std::optional<Thumb> { return thumbOf(b); };
  Thumbs engine(o);
  std::atomic<int> made{0};
  std::atomic<bool> onMain{false};
  Thumbs::Finish finish;
  // The key names the finished picture, not its source: a thumbnail of 520 is kept as "half|520",
  // which is the name looked up further down.
  finish.key = [](const Thumb& t) { return QString("half|%1").arg(t.longest); };
  finish.make = [&](const Thumb& t) {
    ++made;
    if (QThread::currentThread() == qApp->thread()) onMain = true;
    return t.image.scaled(t.image.size() / 2);
  };
  const Item item = fake("/f/a.jpg", Kind::picture);
  std::vector<QSize> got;
  // The rounds run one after the other, so the first result is already in memory when the second
  // load asks. Both expect half of 52 x 26, that is 26 x 13.
  for (int round = 0; round < 2; ++round) {
    engine.load(item, 520, finish, [&](std::optional<Thumb> t, QImage picture) {
      ASSERT_TRUE(t);
      got.push_back(picture.size());
    });
    ASSERT_TRUE(fixtures::waitFor([&] { return int(got.size()) == round + 1; }));
  }
  EXPECT_EQ(got, (std::vector<QSize>{QSize(26, 13), QSize(26, 13)}));
  EXPECT_EQ(made, 1) << "the second load found the finished picture in memory";
  EXPECT_FALSE(onMain);
  EXPECT_EQ(engine.finished("half|520")->size(), QSize(26, 13));

  // A picture at hand is finished the same way; a source that gives nothing delivers nothing.
  std::vector<QImage> pictures;
  // The source gives 104 x 52 for bucket 1040, so the finished picture is 52 x 26.
  engine.finish([] { return std::optional<Thumb>(thumbOf(1040)); }, finish, [&](QImage p) { pictures.push_back(p); });
  engine.finish([] { return std::optional<Thumb>(); }, finish, [&](QImage p) { pictures.push_back(p); });
  ASSERT_TRUE(fixtures::waitFor([&] { return pictures.size() == 2; }));
  // The two jobs may end in either order. A null picture has width 0, so sorting by width puts it
  // first.
  std::sort(pictures.begin(), pictures.end(), [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
  EXPECT_TRUE(pictures[0].isNull());
  EXPECT_EQ(pictures[1].size(), QSize(52, 26));
  EXPECT_FALSE(onMain);
}

TEST(Engine, MemoryLetsGoInTheBackgroundAndUnderPressure) {
  // Time is a number the test moves by hand, so ages of a minute and more need no real waiting.
  std::atomic<std::int64_t> clock{1'000'000};
  std::atomic<bool> active{true};
  std::atomic<bool> pressed{false};
  std::atomic<std::uint64_t> stalled{0};
  Thumbs::Options o = quiet();
  o.clock = [&] { return clock.load(); };
  o.active = [&] { return active.load(); };
  o.readings = [&] {
    Pressure::Reading r;
    // The reading takes the account before it is raised below, so each pressed reading prepares
    // the difference that the next one will see: 1,000,000 microseconds within 2,000 milliseconds.
    r.stalled = stalled.load();
    if (pressed) {  // a second of stalls in the two seconds before the next reading
      stalled += 1'000'000;
      clock += 2000;
    }
    return r;
  };
  o.trimEveryMs = 10;
  Thumbs engine(o);
  EXPECT_LE(engine.memoryLimit(), std::max<std::int64_t>(Pressure::physical() / 8, 1));
  EXPECT_LE(engine.memoryLimit(), std::int64_t(900) * 1048576);

  std::vector<Item> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back(fake(QString("/m/%1.jpg").arg(i), Kind::picture));
    engine.keep(Thumbs::key(items.back(), 520), thumbOf(520));
    clock += 1000;
  }
  // The first one is shown again later; then the application goes to the background.
  clock += 50'000;
  // Asking for a thumbnail counts as showing it. When the trim comes the clock stands at
  // 1,069,000, so this one is 15 seconds old, while the others, kept at 1,001,000 to 1,003,000,
  // are 66 to 68 seconds old and go.
  ASSERT_TRUE(engine.ready(items[0], 520));
  active = false;
  clock += 15'000;  // the others were last seen over a minute ago
  EXPECT_EQ(engine.trim(), 3);
  EXPECT_FALSE(engine.ready(items[1], 520));
  EXPECT_FALSE(engine.ready(items[2], 520));
  EXPECT_FALSE(engine.ready(items[3], 520));
  EXPECT_TRUE(engine.ready(items[0], 520));

  // Active again with the machine short of memory: half goes at each reading that stalls,
  // the trim running by itself.
  active = true;
  // Puts back the three that were dropped, so that four are held again when the pressure starts.
  for (int i = 0; i < 3; ++i) engine.keep(Thumbs::key(items[size_t(i + 1)], 520), thumbOf(520));
  pressed = true;
  // No call to trim here: the interval of 10 milliseconds has to do the work. Asking refreshes the
  // times on each poll, yet under stalls age decides just the order, so the four still dwindle to
  // none.
  ASSERT_TRUE(fixtures::waitFor([&] {
    int held = 0;
    for (const Item& i : items) held += engine.ready(i, 520) ? 1 : 0;
    return held == 0;
  }));
}
