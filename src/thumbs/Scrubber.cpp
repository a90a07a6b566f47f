#include "thumbs/Scrubber.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "files/Disk.h"
#include "platform/Queues.h"
#include "thumbs/Video.h"

// The frame source, shared with the requests in flight so that it outlives a scrubber
// released meanwhile.
struct Scrubber::Gen {
  Generate generate;
  std::function<void()> cancel;  // gives up the request being made, when the source can
  std::atomic<int> epoch{0};     // stop() moves it on; answers of an older epoch are dropped
};

namespace {

// One open video, reused by the scrubber's requests (they never overlap).
struct Source {
  QString path;
  double longest;
  double tolerance;
  std::mutex mutex;
  std::shared_ptr<Video::Reader> reader;
  std::atomic<std::shared_ptr<Video::Reader>> active;  // the reader at work, for cancel()

  std::optional<QImage> frame(double seconds) {
    std::lock_guard guard(mutex);
    return Disk::withoutDownloading([&]() -> std::optional<QImage> {
      if (!reader) reader = Video::Reader::open(path, std::chrono::seconds(12));
      if (!reader) return std::nullopt;
      reader->setDeadline(std::chrono::seconds(12));
      active.store(reader);
      auto image = reader->frame(seconds, tolerance, tolerance, longest);
      active.store(nullptr);
      if (!image) reader.reset();  // failed or cancelled: start afresh next time
      return image;
    });
  }
  void cancel() {
    if (auto r = active.load()) r->cancel();
  }
};

}  // namespace

Scrubber::Scrubber(const QString& path, double length, double longest) : length(length) {
  auto source = std::make_shared<Source>();
  source->path = path;
  source->longest = longest;
  source->tolerance = tolerance(length);
  gen = std::make_shared<Gen>();
  gen->generate = [source](double seconds) { return source->frame(seconds); };
  gen->cancel = [source] { source->cancel(); };
}

Scrubber::Scrubber(double length, Generate generate) : length(length) {
  gen = std::make_shared<Gen>();
  gen->generate = std::move(generate);
}

Scrubber::~Scrubber() = default;

double Scrubber::tolerance(double length) { return std::max(length / steps * 0.5, 0.05); }

int Scrubber::stepOf(double fraction) {
  if (!std::isfinite(fraction)) return 0;
  return std::clamp(int(fraction * (steps - 1)), 0, steps - 1);
}

void Scrubber::show(double fraction, std::function<void(const QImage&)> done) {
  const int k = stepOf(fraction);
  auto it = frames_.constFind(k);
  if (it != frames_.constEnd()) {
    want.reset();
    if (done) done(*it);
    return;
  }
  want = k;
  next(std::move(done));
}

std::optional<QImage> Scrubber::frame(int step) const {
  auto it = frames_.constFind(step);
  if (it == frames_.constEnd()) return std::nullopt;
  return *it;
}

void Scrubber::next(std::function<void(const QImage&)> done) {
  if (busy_ || !want) return;
  const int k = *want;
  want.reset();
  busy_ = true;
  const double seconds = timeOf(k);
  const int epoch = gen->epoch.load();
  QPointer<Scrubber> self(this);
  std::shared_ptr<Gen> g = gen;
  Queues::async(Queues::userInitiated(), [g, seconds, epoch, self, k, done] {
    std::optional<QImage> image = g->epoch.load() == epoch ? g->generate(seconds) : std::nullopt;
    // The pointer is only looked at on the main thread.
    Queues::onMain(nullptr, [self, g, epoch, k, image, done] {
      if (!self) return;
      self->busy_ = false;
      if (image && !image->isNull() && g->epoch.load() == epoch) {
        self->frames_.insert(k, *image);
        if (done) done(*image);
      }
      self->next(done);
      if (self->answered) self->answered();
    });
  });
}

void Scrubber::stop() {
  want.reset();
  gen->epoch.fetch_add(1);
  if (gen->cancel) gen->cancel();
}
