#include "thumbs/Probe.h"

#include <QHash>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "files/Disk.h"
#include "files/Item.h"
#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
#include "thumbs/Shared.h"
#include "thumbs/Video.h"

namespace Probe {

namespace {

// Facts as the cache holds them, one per picture of every folder shown: 32 bytes, where a
// MediaInfo takes 80.
struct Kept {
  double width = 0;
  double height = 0;
  double duration = 0;
  std::int32_t pages = 0;
  std::uint16_t colour = 0;  // place in colours() plus one; 0 for none
  std::uint8_t flags = 0;
};
enum : std::uint8_t { hasDuration = 1, hasPages = 2, hasAlpha = 4, alphaOn = 8, isVector = 16 };

std::mutex& lock() {
  static std::mutex m;
  return m;
}
// What the cache is keyed by: two 64-bit hashes of Item::key with seeds of their own, so the
// cache does not hold every key a second time (the items of a folder shown again hold fresh
// copies). Two keys share both hashes with odds of about 2^-128.
struct Digest {
  quint64 a = 0;
  quint64 b = 0;
  bool operator==(const Digest&) const = default;
};
size_t qHash(const Digest& d, size_t seed) { return size_t(d.a) ^ seed; }

Digest digest(const QString& key) {
  return {quint64(::qHash(QStringView(key), size_t(0x9e3779b97f4a7c15ULL))),
          quint64(::qHash(QStringView(key), size_t(0xc2b2ae3d27d4eb4fULL)))};
}

Digest digest(const Item& item) { return digest(item.key()); }

// Under lock, as the one below.
QHash<Digest, Kept>& facts() {
  static QHash<Digest, Kept> table;
  return table;
}
// The colour model names met so far (a handful), each held once.
std::vector<QString>& colours() {
  static std::vector<QString> names;
  return names;
}

// None when the facts cannot be held (more colour names than a place can count): they are
// then read again when asked.
std::optional<Kept> pack(const MediaInfo& m) {
  Kept k;
  k.width = m.width;
  k.height = m.height;
  if (m.duration) {
    k.flags |= hasDuration;
    k.duration = *m.duration;
  }
  if (m.pages) {
    k.flags |= hasPages;
    k.pages = *m.pages;
  }
  if (m.alpha) k.flags |= *m.alpha ? hasAlpha | alphaOn : hasAlpha;
  if (m.vector) k.flags |= isVector;
  if (m.colour) {
    std::vector<QString>& names = colours();
    std::size_t at = 0;
    while (at < names.size() && names[at] != *m.colour) ++at;
    if (at == names.size()) {
      if (names.size() >= UINT16_MAX) return std::nullopt;
      names.push_back(*m.colour);
    }
    k.colour = std::uint16_t(at + 1);
  }
  return k;
}

MediaInfo unpack(const Kept& k) {
  MediaInfo m;
  m.width = k.width;
  m.height = k.height;
  if (k.flags & hasDuration) m.duration = k.duration;
  if (k.flags & hasPages) m.pages = k.pages;
  if (k.flags & hasAlpha) m.alpha = bool(k.flags & alphaOn);
  m.vector = k.flags & isVector;
  if (k.colour) m.colour = colours()[k.colour - 1];
  return m;
}

void keep(const Digest& key, const MediaInfo& m) {
  if (const std::optional<Kept> k = pack(m)) facts().insert(key, *k);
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
  const Digest key = digest(item);
  {
    std::lock_guard guard(lock());
    auto it = facts().constFind(key);
    if (it != facts().constEnd()) return unpack(*it);
  }
  MediaInfo m =
      Disk::isOnlineOnly(item.path()) ? spotlight(item) : Disk::withoutDownloading([&] { return read(item); });
  std::lock_guard guard(lock());
  keep(key, m);
  return m;
}

std::optional<MediaInfo> cached(const Item& item) { return cached(item.key()); }

std::optional<MediaInfo> cached(const QString& key) {
  std::lock_guard guard(lock());
  auto it = facts().constFind(digest(key));
  if (it == facts().constEnd()) return std::nullopt;
  return unpack(*it);
}

void remember(const Item& item, const MediaInfo& m) {
  std::lock_guard guard(lock());
  keep(digest(item), m);
}

}  // namespace Probe
