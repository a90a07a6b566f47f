#pragma once
// The thumbnail engine: a memory cache of made thumbnails in three size buckets, four operation
// queues that make them (pictures, heavy media, odd formats with folders and other files,
// online-only files), a disk cache of the slow ones, and the renderers for every kind of file.
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "files/Item.h"
#include "platform/Pressure.h"
#include "thumbs/Draw.h"

class QThreadPool;

struct Thumb {
  QImage image;                        // sRGB or grey
  std::optional<Draw::Ground> ground;  // backdrop for a picture with transparent parts
  int longest = 0;                     // the bucket it was made for, not its pixel size
};

class Thumbs : public QObject {
public:
  // One queued thumbnail. Cancelling it before it starts keeps it from rendering; cancelling
  // it later only keeps its result from being delivered.
  class Job : public std::enable_shared_from_this<Job> {
  public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    // Made ahead of being shown (a load without `done`): it runs while nothing asked for does.
    bool madeAhead() const { return ahead_; }
    // Called by its queue: runs the work unless cancelled, then drops it.
    void run();

  private:
    friend class Thumbs;
    std::function<void(Job&)> work;
    std::atomic<bool> cancelled_{false};
    bool ahead_ = false;
  };
  using Op = std::shared_ptr<Job>;

  enum class Queue { fast, heavy, odd, online };

  // A picture made from a thumbnail for one place on screen (scaled to it, corners cut), on
  // the worker that made the thumbnail, so the main thread only copies pixels.
  struct Finish {
    std::function<QString(const Thumb&)> key;  // names the result in memory; any thread
    std::function<QImage(const Thumb&)> make;  // any thread
    explicit operator bool() const { return key && make; }
  };

  // While one lives, the engine's loads are gathered and handed to their queues together when
  // the last one ends (a screenful of tiles asks at once).
  class Batch {
  public:
    explicit Batch(Thumbs& engine);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    Thumbs& engine_;
  };

  struct Options {
    QString dir;               // disk cache folder; empty: the user's cache folder
    int pruneDelayMs = 20000;  // the disk cache is trimmed this long after start
    qint64 pruneLimit = 1'500'000'000;
    double diskAfter = 0.04;  // renders slower than this (seconds) go to disk
    // Replaces make() (tests): the renderer every job calls.
    std::function<std::optional<Thumb>(const Item&, int)> render;
    // What the memory's trim reads (tests replace them): the machine's memory readings,
    // whether a window of the application is active, and a steady clock in milliseconds.
    std::function<Pressure::Reading()> readings;
    std::function<bool()> active;
    std::function<std::int64_t()> clock;
    int trimEveryMs = 2000;  // how often the memory is trimmed; 0: only when trim() is called
  };

  explicit Thumbs(Options options);
  ~Thumbs() override;

  // The engine of the application, made on first use.
  static Thumbs& shared();

  static int step(double pixels);
  static QString key(const Item& item, int bucket);
  static const std::set<QString>& oddOnes();
  static Queue route(const Item& item);

  // A thumbnail in memory that is at least `want` (sharp), or a smaller one (not sharp).
  std::optional<std::pair<Thumb, bool>> ready(const Item& item, int want) const;
  // Makes the thumbnail on its queue; `done` runs at most once, on the main thread. A sharp
  // thumbnail already in memory is not made again. With a finish, `done` also gets the
  // finished picture (none without a thumbnail). Without `done` the results are only kept.
  Op load(const Item& item, int want, std::function<void(std::optional<Thumb>)> done);
  Op load(const Item& item, int want, Finish finish, std::function<void(std::optional<Thumb>, QImage picture)> done);
  // Finishes a picture from a source (a thumbnail at hand, a type icon) on the fast queue;
  // `done` as for load, with none when the source gives nothing.
  Op finish(std::function<std::optional<Thumb>()> source, Finish finish, std::function<void(QImage picture)> done);
  // A finished picture kept in memory under its key.
  std::optional<QImage> finished(const QString& key) const;

  // Renders (or reads from the disk cache) the thumbnail of a bucket. Any thread.
  std::optional<Thumb> make(const Item& item, int bucket) const;
  QString cacheFile(const Item& item, int bucket) const;
  const QString& dir() const { return dir_; }
  QThreadPool* queue(Queue q) const;

  // Stores a thumbnail in memory under its key (what a finished job does).
  void keep(const QString& key, const Thumb& thumb) const;
  // Lets go of what the memory policy says (pressure, a minute unseen in the background);
  // the number of thumbnails dropped.
  int trim();
  // The memory's cost limit, and the cost of what it holds, in bytes.
  std::int64_t memoryLimit() const;
  std::int64_t memoryUsed() const;

  // The thumbnail a desktop thumbnailer makes (documents no reader here handles), waiting 20 s
  // when side is 1200 (online-only previews) and 8 s otherwise.
  static std::optional<QImage> quickLook(const QString& path, double side);
  // One still frame of a video, waiting at most 12 s.
  static std::optional<QImage> frame(const QString& path, double longest);
  // Writes a cache file through a temporary name: JPEG without a ground, PNG with one.
  static void toDisk(const QImage& image, std::optional<Draw::Ground> ground, const QString& file);
  // Removes the least recently used files until the folder is below 3/4 of the limit, when
  // it holds more than the limit.
  static void prune(const QString& dir, qint64 limit = 1'500'000'000);

private:
  // Drops queued work and waits for the running jobs, so no worker outlives the library state
  // it uses when the process exits.
  void stopWork();
  std::optional<QImage> render(const Item& item, int bucket) const;
  // A thumbnail as make() gives it, with the cache file it should be written to left as work
  // to run later (none when it came from the cache or renders quickly).
  struct Made {
    std::optional<Thumb> thumb;
    std::function<void()> write;
  };
  Made made(const Item& item, int bucket) const;
  std::int64_t now() const;
  void submit(Queue queue, Op job);
  // Hands a result to the main thread (any thread).
  void deliver(std::function<void()> fn);
  void keepFinished(const QString& key, const QImage& picture) const;
  QImage finished(const Finish& finish, const Thumb& thumb) const;

  // Jobs waiting for a queue's workers: a few runners drain them, so a screenful of requests
  // costs a few pool starts rather than one each.
  struct Lane;
  std::unique_ptr<Lane> lanes_[4];
  int batching_ = 0;  // main thread only
  std::vector<std::pair<Queue, Op>> gathered_;
  std::mutex outMutex_;
  std::vector<std::function<void()>> out_;  // under outMutex_

  struct Memory;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<QThreadPool> fast_, heavy_, odd_, online_;
  QString dir_;
  Options options_;
  // What jobs hold instead of the engine, so a job never reaches a destroyed engine.
  std::shared_ptr<std::atomic<Thumbs*>> self_;
};
