#pragma once
// What the gallery and tile tests share: files made in a scratch folder, a thumbnail engine
// that draws plain coloured pictures (or holds them back), and media facts given by name.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>

#include "files/Item.h"
#include "platform/Queues.h"
#include "thumbs/Probe.h"
#include "thumbs/Thumbs.h"
#include "views/Gallery.h"
#include "views/TileView.h"
#include "common/Wait.h"

namespace gallery_fixture {

inline bool waitFor(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

// Lets the event loop run for a while (timers that must not fire yet, or must have fired).

// Files in a scratch folder, made on demand (contents do not matter: facts and thumbnails
// come from the fixture).
struct Folder {
  QTemporaryDir dir;
  Item item(const QString& name) {
    const QString path = dir.path() + "/" + name;
    if (!QFile::exists(path)) {
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write("x");
    }
    return *Item::init(path);
  }
  std::vector<Item> items(const QStringList& names) {
    std::vector<Item> out;
    for (const QString& n : names) out.push_back(item(n));
    return out;
  }
};

// A thumbnail engine whose pictures are plain colours of a chosen pixel size; names listed in
// `failing` have none; with `hold` on, every render waits until released.
struct Engine {
  QTemporaryDir cache;
  std::mutex mutex;
  QHash<QString, QSize> sizes;  // by file name; 450 x 300 otherwise
  QSet<QString> failing;
  std::atomic<bool> hold{false};
  std::counting_semaphore<1000> go{0};
  std::atomic<int> renders{0};
  QStringList rendered;  // the names rendered, under mutex
  std::unique_ptr<Thumbs> thumbs;

  Engine() {
    Thumbs::Options o;
    o.dir = cache.path();
    o.pruneDelayMs = 1 << 30;
    o.diskAfter = 1e9;
    o.render = [this](const Item& item, int) -> std::optional<Thumb> {
      {
        std::lock_guard g(mutex);
        rendered << item.name;
      }
      ++renders;
      if (hold) go.acquire();
      QSize size(450, 300);
      {
        std::lock_guard g(mutex);
        if (failing.contains(item.name)) return std::nullopt;
        size = sizes.value(item.name, size);
      }
      QImage image(size, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(int(qHash(item.name) % 360), 160, 220));
      Thumb t;
      t.image = image;
      t.longest = 520;
      return t;
    };
    thumbs = std::make_unique<Thumbs>(o);
  }
  ~Engine() {
    hold = false;
    go.release(1000);
  }
  // What tiles read through: this engine, and the given video frames.
  TileView::Services tiles(TileView::Scrubbers scrubbers = TileView::videoFrames) {
    return {[this]() -> Thumbs& { return *thumbs; }, std::move(scrubbers)};
  }
  // No load runs or waits on any of the engine's queues; what they made has been posted.
  bool idle() const {
    for (const auto q : {Thumbs::Queue::fast, Thumbs::Queue::heavy, Thumbs::Queue::odd, Thumbs::Queue::online})
      if (!thumbs->queue(q)->waitForDone(0)) return false;
    return true;
  }
};

// Media facts by file name; with `hold` on, every read waits until released.
struct Facts {
  std::mutex mutex;
  QHash<QString, MediaInfo> byName;
  std::atomic<bool> hold{false};
  std::counting_semaphore<1 << 20> go{0};
  std::atomic<int> asked{0};

  // The gallery's services, reading facts from here and tiles through `tiles`.
  Gallery::Services services(TileView::Services tiles) {
    return {[this](const Item& item) {
              ++asked;
              if (hold) go.acquire();
              std::lock_guard g(mutex);
              return byName.value(item.name, MediaInfo());
            },
            std::move(tiles)};
  }
  ~Facts() {
    release();
    // A probe still reading would read through this object after it is gone.
    Queues::userInitiated()->waitForDone();
  }
  // Lets every held read and every later one through.
  void release() {
    hold = false;
    go.release(1 << 16);
  }
  void set(const QString& name, double w, double h, std::optional<double> duration = {}) {
    std::lock_guard g(mutex);
    MediaInfo m;
    m.width = w;
    m.height = h;
    m.duration = duration;
    byName.insert(name, m);
  }
};

}  // namespace gallery_fixture
