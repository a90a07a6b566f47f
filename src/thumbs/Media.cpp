#include "thumbs/Media.h"

#include <QCoreApplication>
#include <QThread>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Fs.h"
#include "platform/Module.h"
#include "thumbs/VipsHome.h"

namespace {

// Before main, while no thread runs: the module starts libvips on a worker.
[[maybe_unused]] const bool vipsHome = (VipsHome::preset(), true);

enum class Stage { free, held, loading, done };

// What loads one module, once. The hold before the first paint is shared by both.
struct Loader {
  const char* file;
  const char* entry;
  std::mutex lock;
  std::condition_variable changed;
  Stage stage = Stage::free;
  void* made = nullptr;
  void* handle = nullptr;
  std::thread loading;  // the thread release() started, joined at exit

  Loader(const char* file, const char* entry) : file(file), entry(entry) {}

  // Runs once, outside the lock: dlopen can take tens of milliseconds.
  void load() {
    static const Media::Host host{&Fs::openForReading, &Fs::encodeName, &Fs::downloadPolicy, &Fs::setDownloadPolicy};
    void* h = Module::open("media", QString::fromLatin1(file), "zaruruz_media_version", Media::version);
    auto make = reinterpret_cast<void* (*)(const Media::Host*)>(Module::symbol(h, entry));
    void* m = make ? make(&host) : nullptr;
    // Never closed: readers, pictures and threads of the module may outlive any caller.
    std::lock_guard<std::mutex> guard(lock);
    made = m;
    handle = m ? h : nullptr;
    stage = Stage::done;
    changed.notify_all();
  }

  void* get() {
    std::unique_lock<std::mutex> guard(lock);
    // The window must never wait for the libraries (60-160 ms): only workers ask before the
    // module is there. Should the main thread ever wait, it says so, so that it is seen.
    const bool window = onMainThread() && stage != Stage::done;
    const auto asked = std::chrono::steady_clock::now();
    struct Said {
      bool window;
      const char* file;
      std::chrono::steady_clock::time_point asked;
      ~Said() {
        if (window)
          std::fprintf(stderr, "Zaruruz: the window waited %.0f ms for the media module (%s)\n",
                       std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count(),
                       file);
      }
    } said{window, file, asked};
    for (;;) {
      switch (stage) {
        case Stage::done:
          return made;
        case Stage::loading:
          changed.wait(guard);
          break;
        case Stage::held:
          // A window that never paints (a run without one) must not keep the readers away.
          if (!onMainThread() && changed.wait_for(guard, std::chrono::seconds(1)) == std::cv_status::no_timeout) break;
          if (stage != Stage::held) break;
          [[fallthrough]];
        case Stage::free:
          stage = Stage::loading;
          guard.unlock();
          load();
          guard.lock();
          break;
      }
    }
  }

  void hold() {
    std::lock_guard<std::mutex> guard(lock);
    if (stage == Stage::free) stage = Stage::held;
  }

  // Lets the module load; `now` starts the loading on a thread of its own.
  void release(bool now) {
    std::lock_guard<std::mutex> guard(lock);
    if (stage != Stage::held) return;
    stage = now ? Stage::loading : Stage::free;
    changed.notify_all();
    // Started under the lock so that close() finds it; load() takes the lock only at its end.
    if (now) loading = std::thread([this] { load(); });
  }

  // At exit nothing starts loading any more, and a loading under way is waited for until its
  // thread has ended: neither the libraries' own start-up nor the end of that thread (its
  // thread-local cleanup) may run beside the process's end.
  void close() {
    std::thread started;
    {
      std::unique_lock<std::mutex> guard(lock);
      changed.wait(guard, [this] { return stage != Stage::loading; });
      stage = Stage::done;
      changed.notify_all();
      started = std::move(loading);
    }
    if (started.joinable()) started.join();
  }

  static bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
  }
};

// Never destroyed: worker threads may ask while the app ends.
Loader& pictures() {
  static Loader* l = [] {
    auto* made = new Loader("zaruruz-media.so", "zaruruz_media");
    std::atexit([] { pictures().close(); });
    return made;
  }();
  return *l;
}

Loader& videos() {
  static Loader* l = [] {
    auto* made = new Loader("zaruruz-video.so", "zaruruz_videos");
    std::atexit([] { videos().close(); });
    return made;
  }();
  return *l;
}

}  // namespace

Media* Media::get() { return static_cast<Media*>(pictures().get()); }

Videos* Media::videos() { return static_cast<Videos*>(::videos().get()); }

void* Media::symbol(const char* name) {
  if (!get()) return nullptr;
  return dlsym(pictures().handle, name);
}

void Media::holdUntilPainted() {
  pictures().hold();
  ::videos().hold();
}

void Media::wanted() { pictures().release(true); }

void Media::painted() {
  pictures().release(true);
  // Videos load when the first one is read.
  ::videos().release(false);
}

// ---- the readers of this layer, handed to the module ---------------------------------------

namespace Pictures {

std::optional<Header> header(const QString& path, const QString& ext) {
  Media* m = Media::get();
  return m ? m->header(path, ext) : std::nullopt;
}

std::optional<QImage> thumbnail(const QString& path, const QString& ext, int longest) {
  Media* m = Media::get();
  return m ? m->thumbnail(path, ext, longest) : std::nullopt;
}

}  // namespace Pictures

namespace Video {

std::unique_ptr<Reader> Reader::open(const QString& path, std::chrono::milliseconds wait) {
  Videos* v = Media::videos();
  return v ? v->open(path, wait) : nullptr;
}

std::optional<Facts> facts(const QString& path, std::chrono::milliseconds wait) {
  Videos* v = Media::videos();
  return v ? v->facts(path, wait) : std::nullopt;
}

std::optional<QImage> still(const QString& path, double longest, std::chrono::milliseconds wait) {
  Videos* v = Media::videos();
  return v ? v->still(path, longest, wait) : std::nullopt;
}

}  // namespace Video

namespace Draw {

// A document or page exists only when the module made it.
void PdfDeleter::operator()(PopplerDocument* doc) const {
  if (doc) Media::get()->release(doc);
}
void PageDeleter::operator()(PopplerPage* page) const {
  if (page) Media::get()->release(page);
}

Pdf openPdf(const QString& path) {
  Media* m = Media::get();
  return Pdf(m ? m->openPdf(path) : nullptr);
}

Page pdfPage(PopplerDocument* doc, int index) { return Page(doc ? Media::get()->pdfPage(doc, index) : nullptr); }

int pdfPages(PopplerDocument* doc) { return doc ? Media::get()->pdfPages(doc) : 0; }

QSizeF pageSize(PopplerPage* page) { return page ? Media::get()->pageSize(page) : QSizeF(); }

std::optional<QImage> page(PopplerPage* page, double longest, bool paper) {
  return page ? Media::get()->page(page, longest, paper) : std::nullopt;
}

std::optional<Vector> Vector::load(const QString& path) {
  Media* m = Media::get();
  return m ? m->vector(path) : std::nullopt;
}

std::optional<QImage> nsImage(const Vector& image, double longest) {
  Media* m = Media::get();
  return m ? m->vectorImage(image, longest) : std::nullopt;
}

}  // namespace Draw
