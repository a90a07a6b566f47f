#include "thumbs/Probe.h"

#include <QHash>

#include <mutex>
#include <utility>

#include "files/Disk.h"
#include "files/Item.h"
#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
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

// What the metadata index knows of a file whose contents are not on this machine. Linux keeps
// no index of pixel sizes or durations for cloud placeholders, so only the defaults remain.
MediaInfo spotlight(const Item&) { return MediaInfo(); }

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
  MediaInfo m = Disk::isOnlineOnly(item.path())
                    ? spotlight(item)
                    : Disk::withoutDownloading([&] { return read(item); });
  std::lock_guard guard(lock());
  facts().insert(key, m);
  return m;
}

std::optional<MediaInfo> cached(const Item& item) {
  std::lock_guard guard(lock());
  auto it = facts().constFind(item.key());
  if (it == facts().constEnd()) return std::nullopt;
  return *it;
}

void remember(const Item& item, const MediaInfo& m) {
  std::lock_guard guard(lock());
  facts().insert(item.key(), m);
}

}  // namespace Probe
