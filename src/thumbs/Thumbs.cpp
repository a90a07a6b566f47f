#include "thumbs/Thumbs.h"

#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

#include "files/Disk.h"
#include "platform/Fs.h"
#include "platform/Queues.h"
#include "thumbs/CachePolicy.h"
#include "thumbs/Pictures.h"
#include "thumbs/Video.h"

namespace {

constexpr const char* bundleId = "com.rediza.zaruruz";

// When and at what cost each thumbnail in memory was last shown, by key.
struct Seen {
  std::int64_t cost = 0;
  std::int64_t shown = 0;
};

// Where the pictures the cache lets go of while this thread holds its lock are put, to be
// freed once it is released: freeing large pictures is slow, and other threads wait for it.
thread_local std::vector<QImage>* released = nullptr;

// Holds a thumbnail in the object cache; as the cache lets go of it, its times go too.
class Holder {
public:
  Holder(Thumb thumb, QString key, QHash<QString, Seen>* seen)
      : t(std::move(thumb)), key_(std::move(key)), seen_(seen) {}
  ~Holder() {
    seen_->remove(key_);
    if (released) released->push_back(std::move(t.image));
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  Thumb t;

private:
  QString key_;
  QHash<QString, Seen>* seen_;
};

}  // namespace

// QCache is not thread-safe on its own. It keeps no times of its own and reading an entry
// reorders it, so when and at what cost each thumbnail was last shown is kept beside it.
struct Thumbs::Memory {
  // The lock, held for as little as a lookup: what the cache lets go of meanwhile is freed
  // after it is released.
  class Held {
  public:
    explicit Held(const Memory& memory) : lock_(memory.mutex) { released = &dead_; }
    ~Held() {
      released = nullptr;
      lock_.unlock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

  private:
    std::vector<QImage> dead_;  // freed after the lock is released (members go in reverse)
    std::unique_lock<std::mutex> lock_;
  };
  mutable std::mutex mutex;
  mutable QHash<QString, Seen> seen;  // before the cache: its holders leave it as they go
  mutable QCache<QString, Holder> cache{qsizetype(CachePolicy::limit(Pressure::physical()))};
  CachePolicy policy;
};

void Thumbs::Job::run() {
  if (!cancelled_ && work) work(*this);
  work = nullptr;  // nothing the closure captured outlives the job's run
}

struct Thumbs::Lane {
  QThreadPool* pool = nullptr;
  std::mutex mutex;
  std::deque<Op> waiting;  // under mutex: asked for by something that shows them
  std::deque<Op> ahead;    // under mutex: made ahead, kept in memory only
  int runners = 0;         // under mutex
  int asked = 0;           // under mutex: jobs of `waiting` running now

  // Queues the jobs and starts runners for them while the pool has room.
  void push(std::vector<Op> jobs);
  void drain();
  // Under mutex: whether a runner has a job to take. A job made ahead waits while an asked
  // one runs, so that it never takes a core from a picture the screen waits for.
  bool runnable() const { return !waiting.empty() || (!ahead.empty() && asked == 0); }
  void clear() {
    std::lock_guard guard(mutex);
    waiting.clear();
    ahead.clear();
  }
};

// A worker of a lane: runs waiting jobs until there are none. A worker that leaves others
// waiting wakes one more, so the thread that queued them starts one at most. A worker that
// leaves made-ahead jobs behind an asked one is not needed: the asked one's worker takes them.
void Thumbs::Lane::drain() {
  bool ran = false;  // the last job run was an asked one
  for (;;) {
    Op job;
    bool more = false;
    {
      std::lock_guard guard(mutex);
      if (ran) --asked;
      if (!runnable()) {
        --runners;
        return;
      }
      std::deque<Op>& from = waiting.empty() ? ahead : waiting;
      ran = &from == &waiting;
      if (ran) ++asked;
      job = std::move(from.front());
      from.pop_front();
      if (runnable() && runners < pool->maxThreadCount()) {
        ++runners;
        more = true;
      }
    }
    if (more) pool->start([this] { drain(); });
    job->run();
  }
}

void Thumbs::Lane::push(std::vector<Op> jobs) {
  bool start = false;
  {
    std::lock_guard guard(mutex);
    for (Op& job : jobs) (job->madeAhead() ? ahead : waiting).push_back(std::move(job));
    if (runnable() && runners < pool->maxThreadCount()) {
      ++runners;
      start = true;
    }
  }
  if (start) pool->start([this] { drain(); });
}

Thumbs::Thumbs(Options options)
    : memory_(std::make_unique<Memory>()),
      fast_(std::make_unique<QThreadPool>()),
      heavy_(std::make_unique<QThreadPool>()),
      odd_(std::make_unique<QThreadPool>()),
      online_(std::make_unique<QThreadPool>()),
      options_(std::move(options)),
      self_(std::make_shared<std::atomic<Thumbs*>>(this)) {
  fast_->setMaxThreadCount(std::max(QThread::idealThreadCount() - 2, 4));
  heavy_->setMaxThreadCount(4);
  odd_->setMaxThreadCount(6);
  odd_->setThreadPriority(QThread::LowPriority);  // utility
  online_->setMaxThreadCount(12);
  for (Queue q : {Queue::fast, Queue::heavy, Queue::odd, Queue::online}) {
    auto lane = std::make_unique<Lane>();
    lane->pool = queue(q);
    lanes_[int(q)] = std::move(lane);
  }

  dir_ = options_.dir;
  if (dir_.isEmpty()) {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty()) qFatal("There is no cache folder for this user.");
    dir_ = caches + "/" + bundleId + "/thumbs";
  }
  // A failure only means later disk writes fail too. Thumbnails show private pictures: the
  // folder is the user's alone, as the desktop's own thumbnail folders are.
  if (QDir().mkpath(dir_)) QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // Deliveries and the prune timer belong to the main thread, wherever the engine was made.
  if (auto* app = QCoreApplication::instance()) {
    if (thread() != app->thread()) moveToThread(app->thread());
    const QString dir = dir_;
    const qint64 limit = options_.pruneLimit;
    const int delay = options_.pruneDelayMs;
    Queues::onMain(this, [this, dir, limit, delay] {
      QTimer::singleShot(delay, this,
                         [dir, limit] { Queues::async(Queues::utility(), [dir, limit] { prune(dir, limit); }); });
      if (options_.trimEveryMs > 0) {
        auto* every = new QTimer(this);
        connect(every, &QTimer::timeout, this, [this] { trim(); });
        every->start(options_.trimEveryMs);
      }
    });
  }
}

Thumbs::~Thumbs() {
  self_->store(nullptr);
  stopWork();
}

void Thumbs::stopWork() {
  for (auto& lane : lanes_) lane->clear();
  for (QThreadPool* pool : {fast_.get(), heavy_.get(), odd_.get(), online_.get()}) {
    pool->clear();
    pool->waitForDone();
  }
}

namespace {
Thumbs* sharedEngine = nullptr;
}

Thumbs& Thumbs::shared() {
  // Lives as long as the process. Its workers must not: a decode still running when the exit
  // handlers free the type database or the codecs' state would crash on the way out.
  static Thumbs* engine = [] {
    sharedEngine = new Thumbs(Options{});
    qAddPostRoutine([] { sharedEngine->stopWork(); });
    return sharedEngine;
  }();
  return *engine;
}

int Thumbs::step(double pixels) {
  if (pixels <= 520) return 520;
  if (pixels <= 1040) return 1040;
  return 2080;
}

QString Thumbs::key(const Item& item, int bucket) {
  return item.key() + "|" + (item.online ? "o" : "") + QString::number(bucket);
}

const std::set<QString>& Thumbs::oddOnes() {
  static const std::set<QString> odd{"eps", "indd", "indt", "idml", "webm", "mkv", "avi", "wmv", "mxf"};
  return odd;
}

Thumbs::Queue Thumbs::route(const Item& item) {
  if (item.online) return Queue::online;
  if (item.kind == Kind::picture) return Queue::fast;
  if (item.isMedia()) return oddOnes().count(item.ext()) ? Queue::odd : Queue::heavy;
  return Queue::odd;
}

QThreadPool* Thumbs::queue(Queue q) const {
  switch (q) {
    case Queue::fast:
      return fast_.get();
    case Queue::heavy:
      return heavy_.get();
    case Queue::odd:
      return odd_.get();
    case Queue::online:
      return online_.get();
  }
  return odd_.get();
}

std::int64_t Thumbs::now() const {
  if (options_.clock) return options_.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t Thumbs::memoryLimit() const {
  Memory::Held guard(*memory_);
  return memory_->cache.maxCost();
}

std::int64_t Thumbs::memoryUsed() const {
  Memory::Held guard(*memory_);
  return memory_->cache.totalCost();
}

void Thumbs::keep(const QString& key, const Thumb& thumb) const {
  const qsizetype cost = std::max<qsizetype>(qsizetype(thumb.image.bytesPerLine()) * thumb.image.height(), 1);
  const std::int64_t at = now();
  auto* holder = new Holder(thumb, key, &memory_->seen);
  Memory::Held guard(*memory_);
  if (memory_->cache.insert(key, holder, cost)) memory_->seen.insert(key, {cost, at});
}

int Thumbs::trim() {
  const Pressure::Reading reading = options_.readings ? options_.readings() : Pressure::read();
  const bool active =
      options_.active ? options_.active() : QGuiApplication::applicationState() == Qt::ApplicationActive;
  const std::int64_t at = now();
  std::vector<QString> drop;
  {
    Memory::Held guard(*memory_);
    std::vector<CachePolicy::Entry> entries;
    entries.reserve(size_t(memory_->seen.size()));
    for (auto i = memory_->seen.cbegin(); i != memory_->seen.cend(); ++i)
      entries.push_back({i.key(), i->cost, i->shown});
    drop = memory_->policy.evict(std::move(entries), at, active, reading);
    for (const QString& key : drop) memory_->cache.remove(key);
  }
  // Freed pictures often sit in the allocator's free lists; hand the pages back, off the main
  // thread, since walking every arena of a large heap takes a while.
  if (!drop.empty()) Queues::async(Queues::utility(), [] { ::malloc_trim(0); });
  return int(drop.size());
}

std::optional<std::pair<Thumb, bool>> Thumbs::ready(const Item& item, int want) const {
  // The buckets to look in, best first, with whether each is sharp; the keys are made before
  // the lock is taken.
  struct Look {
    QString key;
    bool sharp;
  };
  Look looks[3];
  int n = 0;
  for (int bucket : {2080, 1040, 520})
    if (bucket >= want) looks[n++] = {key(item, bucket), true};
  if (want > 1040) looks[n++] = {key(item, 1040), false};
  if (want >= 521) looks[n++] = {key(item, 520), false};
  const std::int64_t at = now();
  Memory::Held guard(*memory_);
  for (int i = 0; i < n; ++i)
    if (const Holder* h = memory_->cache.object(looks[i].key)) {
      if (auto seen = memory_->seen.find(looks[i].key); seen != memory_->seen.end()) seen->shown = at;
      return std::pair{h->t, looks[i].sharp};
    }
  return std::nullopt;
}

Thumbs::Batch::Batch(Thumbs& engine) : engine_(engine) { ++engine_.batching_; }

Thumbs::Batch::~Batch() {
  if (--engine_.batching_ > 0) return;
  std::vector<Op> by[4];
  for (auto& [q, job] : engine_.gathered_) by[int(q)].push_back(std::move(job));
  engine_.gathered_.clear();
  for (int q = 0; q < 4; ++q)
    if (!by[q].empty()) engine_.lanes_[q]->push(std::move(by[q]));
}

void Thumbs::deliver(std::function<void()> fn) {
  bool first;
  {
    std::lock_guard guard(outMutex_);
    first = out_.empty();
    out_.push_back(std::move(fn));
  }
  // One hop to the main thread carries every result that arrives before it runs.
  if (first)
    Queues::onMain(this, [this] {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard guard(outMutex_);
        now.swap(out_);
      }
      for (auto& fn : now) fn();
    });
}

void Thumbs::submit(Queue q, Op job) {
  if (batching_ > 0 && Queues::isMain()) {
    gathered_.emplace_back(q, std::move(job));
    return;
  }
  lanes_[int(q)]->push({std::move(job)});
}

namespace {
// Finished pictures share the memory cache with thumbnails, under keys no thumbnail has.
QString finishedKey(const QString& key) { return QStringLiteral("=") + key; }
}  // namespace

void Thumbs::keepFinished(const QString& key, const QImage& picture) const {
  if (key.isEmpty() || picture.isNull()) return;
  keep(finishedKey(key), Thumb{picture, std::nullopt, 0});
}

std::optional<QImage> Thumbs::finished(const QString& key) const {
  if (key.isEmpty()) return std::nullopt;
  const QString k = finishedKey(key);
  const std::int64_t at = now();
  Memory::Held guard(*memory_);
  const Holder* h = memory_->cache.object(k);
  if (!h) return std::nullopt;
  if (auto seen = memory_->seen.find(k); seen != memory_->seen.end()) seen->shown = at;
  return h->t.image;
}

Thumbs::Op Thumbs::load(const Item& item, int want, std::function<void(std::optional<Thumb>)> done) {
  if (!done) return load(item, want, Finish{}, nullptr);
  return load(item, want, Finish{}, [done = std::move(done)](std::optional<Thumb> thumb, QImage) {
    if (done) done(std::move(thumb));
  });
}

Thumbs::Op Thumbs::load(const Item& item, int want, Finish finish,
                        std::function<void(std::optional<Thumb>, QImage)> done) {
  auto job = std::make_shared<Job>();
  job->ahead_ = !done;
  std::weak_ptr<std::atomic<Thumbs*>> weak = self_;
  job->work = [weak, item, want, finish = std::move(finish), done = std::move(done)](Job& self) {
    auto cell = weak.lock();
    Thumbs* engine = cell ? cell->load() : nullptr;
    if (!engine) return;
    std::optional<Thumb> thumb;
    std::function<void()> write;
    if (auto held = engine->ready(item, want); held && held->second) {
      thumb = held->first;
    } else {
      if (engine->options_.render) {
        thumb = engine->options_.render(item, want);
      } else {
        Made made = engine->made(item, want);
        thumb = std::move(made.thumb);
        write = std::move(made.write);
      }
      // Kept even when cancelled meanwhile: the work is done, and the next tile may want it.
      if (thumb) engine->keep(key(item, want), *thumb);
    }
    QImage picture;
    if (thumb && finish && !self.isCancelled()) picture = engine->finished(finish, *thumb);
    if (done)  // without one, made ahead: kept in memory only
      engine->deliver([job = self.shared_from_this(), thumb, picture, done] {
        if (!job->isCancelled() && done) done(thumb, picture);
      });
    // The picture goes to the screen first; its cache file is written after.
    if (write) write();
  };
  submit(route(item), job);
  return job;
}

Thumbs::Op Thumbs::finish(std::function<std::optional<Thumb>()> source, Finish finish,
                          std::function<void(QImage)> done) {
  auto job = std::make_shared<Job>();
  std::weak_ptr<std::atomic<Thumbs*>> weak = self_;
  job->work = [weak, source = std::move(source), finish = std::move(finish), done = std::move(done)](Job& self) {
    auto cell = weak.lock();
    Thumbs* engine = cell ? cell->load() : nullptr;
    if (!engine || !finish) return;
    QImage picture;
    if (std::optional<Thumb> thumb = source()) picture = engine->finished(finish, *thumb);
    engine->deliver([job = self.shared_from_this(), picture, done] {
      if (!job->isCancelled() && done) done(picture);
    });
  };
  submit(Queue::fast, job);
  return job;
}

QImage Thumbs::finished(const Finish& finish, const Thumb& thumb) const {
  const QString key = finish.key(thumb);
  if (auto made = finished(key)) return *made;
  QImage picture = finish.make(thumb);
  keepFinished(key, picture);
  return picture;
}

// ---- rendering ------------------------------------------------------------------------------

QString Thumbs::cacheFile(const Item& item, int bucket) const {
  const QByteArray digest =
      QCryptographicHash::hash(Fs::encodeName(key(item, bucket)), QCryptographicHash::Sha256).toHex();
  return dir_ + "/" + QString::fromLatin1(digest) + ".img";
}

namespace {

// A cache file's image, whatever its format; its access time is renewed, since the trim
// goes by last use and Linux mounts rarely keep access times up to date.
std::optional<QImage> readCache(const QString& file) {
  const int fd = Fs::openForReading(file);
  if (fd < 0) return std::nullopt;
  QFile f;
  if (!f.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  QImageReader reader(&f);
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
  ::futimens(fd, times);
  if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  return image;
}

}  // namespace

std::optional<Thumb> Thumbs::make(const Item& item, int bucket) const {
  Made out = made(item, bucket);
  if (out.write) out.write();
  return std::move(out.thumb);
}

Thumbs::Made Thumbs::made(const Item& item, int bucket) const {
  const QString path = item.path();
  if (Disk::isOnlineOnly(path)) {
    // Only a provider's preview, and only for Dropbox; never the disk cache, never the file.
    const auto& dropbox = Disk::dropbox();
    if (dropbox && path.startsWith(*dropbox + "/"))
      if (auto image = quickLook(path, 1200)) return {Thumb{*image, Draw::ground(*image), bucket}, {}};
    return {};
  }
  return Disk::withoutDownloading([&]() -> Made {
    const QString file = cacheFile(item, bucket);
    if (auto image = readCache(file)) return {Thumb{*image, Draw::ground(*image), bucket}, {}};
    QElapsedTimer clock;
    clock.start();
    std::optional<QImage> image = render(item, bucket);
    if (!image || image->isNull()) return {};
    QImage shown = Draw::screen(*image);
    std::optional<Draw::Ground> ground;
    if (item.isMedia() && item.ext() != "pdf") ground = Draw::ground(shown);
    Made out{Thumb{shown, ground, bucket}, {}};
    if (double(clock.nsecsElapsed()) / 1e9 > options_.diskAfter)
      out.write = [shown, ground, file] { toDisk(shown, ground, file); };
    return out;
  });
}

namespace {

// The icon a desktop shows for an application bundle, as a 512-pixel bitmap.
std::optional<QImage> appIcon() {
  for (const char* file : {"/usr/share/icons/Adwaita/512x512/mimetypes/application-x-executable.png",
                           "/usr/share/icons/Adwaita/256x256/mimetypes/application-x-executable.png",
                           "/usr/share/icons/hicolor/256x256/apps/application-x-executable.png"}) {
    QImage image(QString::fromLatin1(file));
    if (!image.isNull())
      return image.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }
  return std::nullopt;
}

}  // namespace

std::optional<QImage> Thumbs::render(const Item& item, int bucket) const {
  const QString path = item.path();
  const QString ext = item.ext();
  if (!item.isMedia()) {
    if (ext == "app") return appIcon();
    return quickLook(path, bucket);
  }
  std::optional<QImage> image;
  if (ext == "pdf" || ext == "ai" || ext == "ait") {
    if (Draw::Pdf doc = Draw::openPdf(path))
      if (Draw::Page page = Draw::pdfPage(doc.get(), 0)) image = Draw::page(page.get(), bucket, ext == "pdf");
  } else if (ext == "svg") {
    if (auto vector = Draw::Vector::load(path)) image = Draw::nsImage(*vector, std::min(1600, bucket));
  } else if (ext == "eps" || ext == "indd" || ext == "indt" || ext == "idml") {
    return quickLook(path, bucket);
  } else if (item.kind == Kind::video) {
    image = frame(path, bucket);
  } else {
    image = Pictures::thumbnail(path, ext, bucket);
  }
  if (image && !image->isNull()) return image;
  return quickLook(path, bucket);
}

std::optional<QImage> Thumbs::frame(const QString& path, double longest) {
  return Video::still(path, longest, std::chrono::seconds(12));
}

void Thumbs::toDisk(const QImage& image, std::optional<Draw::Ground> ground, const QString& file) {
  const QString temp = file + "." + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray tempName = Fs::encodeName(temp);
  bool ok = false;
  {
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
    QImageWriter writer(&out, ground ? "png" : "jpeg");
    writer.setQuality(88);
    ok = writer.write(ground ? image : image.convertToFormat(QImage::Format_RGB888));
    ok = out.flush() && ok;
    out.close();
    ok = ok && out.error() == QFileDevice::NoError;
  }
  if (ok && ::rename(tempName.constData(), Fs::encodeName(file).constData()) == 0) return;
  ::unlink(tempName.constData());
}

void Thumbs::prune(const QString& dir, qint64 limit) {
  struct Entry {
    QByteArray path;
    std::int64_t used;  // access time, nanoseconds since 1970
    qint64 size;
  };
  const QByteArray folder = Fs::encodeName(dir);
  DIR* d = ::opendir(folder.constData());
  if (!d) return;
  std::vector<Entry> entries;
  qint64 total = 0;
  while (dirent* e = ::readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    const QByteArray p = folder + "/" + e->d_name;
    struct stat st {};
    std::int64_t used = std::numeric_limits<std::int64_t>::min();  // the distant past
    qint64 size = 0;
    if (::lstat(p.constData(), &st) == 0) {
      used = std::int64_t(st.st_atim.tv_sec) * 1'000'000'000 + st.st_atim.tv_nsec;
      size = st.st_size;
    }
    total += size;
    entries.push_back({p, used, size});
  }
  ::closedir(d);
  if (total <= limit) return;
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  const qint64 target = (limit * 3) / 4;
  for (const Entry& e : entries) {
    if (total < target) break;
    ::unlink(e.path.constData());
    total -= e.size;
  }
}
