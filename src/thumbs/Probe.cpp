#include "thumbs/Probe.h"

#include <QHash>

#include <mutex>
#include <utility>

#include "files/Disk.h"
#include "files/Item.h"
#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
#include "thumbs/Shared.h"
#include "thumbs/Video.h"

namespace Probe {

namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}
QHash<QString, MediaInfo>& facts() {
  static QHash<QString, MediaInfo> table;
  return table;
}

// What is known of a file without reading it. Linux has no metadata index of pixel sizes and
// durations; the desktop's shared thumbnails carry them (Thumb::Image::Width and Height,
// Thumb::Movie::Length) for files some program has previewed.
MediaInfo spotlight(const Item& item) {
  MediaInfo m;
  const auto file = Shared::thumbnail(item.path(), 1024);
  if (!file) return m;
  const auto t = Shared::texts(*file);
  bool okW = false, okH = false, okD = false;
  const double w = t.value("Thumb::Image::Width").toDouble(&okW);
  const double h = t.value("Thumb::Image::Height").toDouble(&okH);
  if (okW && okH && item.kind == Kind::picture) {
    m.width = w;
    m.height = h;
  }
  const double d = t.value("Thumb::Movie::Length").toDouble(&okD);
  if (okD) m.duration = d;
  return m;
}

MediaInfo read(const Item& item) {
  const QString path = item.path();
  const QString ext = item.ext();
  MediaInfo m;
  if (item.kind == Kind::video) {
    if (auto f = Video::facts(path, std::chrono::milliseconds(videoWaitMs))) {
      m.width = std::abs(f->shown.width());
      m.height = std::abs(f->shown.height());
      m.duration = f->duration;
    } else {
      m.duration = spotlight(item).duration;
    }
    return m;
  }
  if (ext == "pdf" || ext == "ai" || ext == "ait") {
    if (Draw::Pdf doc = Draw::openPdf(path)) {
      if (Draw::Page page = Draw::pdfPage(doc.get(), 0)) {
        const QSizeF size = Draw::pageSize(page.get());
        m.width = size.width();
        m.height = size.height();
        m.pages = Draw::pdfPages(doc.get());
        m.vector = true;
        return m;
      }
    }
  }
  if (ext == "svg") {
    auto v = Draw::Vector::load(path);
    if (v && v->size.width() > 0) {
      m.width = v->size.width();
      m.height = v->size.height();
    }
    m.colour = QStringLiteral("RGB");
    m.vector = true;
    return m;
  }
  if (ext == "eps" || ext == "indd" || ext == "indt" || ext == "idml") {
    m.vector = true;
    return m;
  }
  if (auto h = Pictures::header(path, ext)) {
    m.width = h->width;
    m.height = h->height;
    if (h->orientation > 4) std::swap(m.width, m.height);
    m.colour = h->colour;
    m.alpha = h->alpha;
  }
  return m;
}

}  // namespace

MediaInfo info(const Item& item) {
  const QString key = item.key();
  {
    std::lock_guard guard(lock());
    auto it = facts().constFind(key);
    if (it != facts().constEnd()) return *it;
  }
  MediaInfo m =
      Disk::isOnlineOnly(item.path()) ? spotlight(item) : Disk::withoutDownloading([&] { return read(item); });
  std::lock_guard guard(lock());
  facts().insert(key, m);
  return m;
}

std::optional<MediaInfo> cached(const Item& item) { return cached(item.key()); }

std::optional<MediaInfo> cached(const QString& key) {
  std::lock_guard guard(lock());
  auto it = facts().constFind(key);
  if (it == facts().constEnd()) return std::nullopt;
  return *it;
}

void remember(const Item& item, const MediaInfo& m) {
  std::lock_guard guard(lock());
  facts().insert(item.key(), m);
}

}  // namespace Probe
