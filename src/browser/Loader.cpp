#include "browser/Loader.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include "browser/Contents.h"
#include "files/Disk.h"
#include "platform/Pace.h"
#include "platform/Paths.h"
#include "platform/Queues.h"

namespace {

// The folders that stand for "/Volumes": where removable disks are mounted.
bool isVolumes(const QString& path) {
  const QString user = qEnvironmentVariable("USER");
  return path == QLatin1String("/mnt") ||
         (!user.isEmpty() && (path == QLatin1String("/media/") + user || path == QLatin1String("/run/media/") + user));
}

// Item equality: the same entry, changed at the same millisecond, of the same size, online
// state, tags and kind (items keep their keys, so this compares no URLs).
bool same(const std::vector<Item>& a, const std::vector<Item>& b) { return a == b; }

// Puts items[at[k]] at place k, in place: a second list as long as a large folder is not free.
void permute(std::vector<Item>& items, const std::vector<std::uint32_t>& at) {
  std::vector<bool> done(items.size());
  for (std::size_t start = 0; start < items.size(); ++start) {
    if (done[start]) continue;
    Item held = std::move(items[start]);
    std::size_t k = start;
    while (at[k] != start) {
      items[k] = std::move(items[at[k]]);
      done[k] = true;
      k = at[k];
    }
    items[k] = std::move(held);
    done[k] = true;
  }
}

}  // namespace

Loader::Found Loader::list(const Place& p, const QString& s, const Spotlight::Stop& stop, bool fresh) {
  Found out;
  if (s.isEmpty()) {
    if (p.isFolder()) {
      out.result = Listing::read(p.url(), fresh);
    } else if (p.isTag()) {
      out.result = divided(Spotlight::tagged(p.tagName(), stop));
    } else {
      out.result.media = Spotlight::recents(stop);
    }
  } else {
    QString scope;
    if (p.isFolder())
      scope = p.url().toLocalFile();
    else
      scope = Disk::dropbox() ? *Disk::dropbox() : QDir::homePath();
    out.result = divided(Spotlight::named(s, scope, stop));
  }
  if (s.isEmpty() && p.isFolder() && out.result.media.empty() && !out.result.folders.empty()) {
    out.result.media = Spotlight::newestMedia(p.url().toLocalFile(), 150, stop);
    out.inside = true;
  }
  return out;
}

Listing::Result Loader::divided(const std::vector<Item>& items) {
  Listing::Result r;
  for (const Item& i : items) {
    if (i.kind == Kind::folder)
      r.folders.push_back(i);
    else if (i.isMedia())
      r.media.push_back(i);
    else
      r.files.push_back(i);
  }
  return r;
}

QString Loader::watchPath(const QString& folderPath, const QString& home) {
  const QString parent = Paths::parentOf(folderPath);
  if (parent == QLatin1String("/") || parent == home || isVolumes(parent)) return folderPath;
  return parent;
}

Loader::Loader(Lister lister, QObject* parent) : QObject(parent), lister_(std::move(lister)) {
  // Not scaled by the pace: how soon "Looking…" shows is what the user sees.
  lookingPause_.setSingleShot(true);
  lookingPause_.setInterval(600);
  connect(&lookingPause_, &QTimer::timeout, this, [this] {
    if (!arrived_) emit slow();
  });
  lateReload_.setSingleShot(true);
  connect(&lateReload_, &QTimer::timeout, this, [this] { emit reloadDue(true); });
}

Loader::~Loader() { stop(); }

bool Loader::load(const Place& place, const QString& search, const std::optional<QString>& sort,
                  std::optional<std::vector<Item>> shown, std::function<void(const std::vector<Item>&)> early) {
  const bool keep = shown.has_value();
  if (keep && !arrived_) {
    reloadAfterFresh_ = true;
    return false;
  }
  reloadAfterFresh_ = false;
  const int t = ++turn_;
  // Only the newest load is wanted: the search of an earlier one stops.
  stop_.stop();
  stop_ = Spotlight::Stop();
  const Spotlight::Stop stop = stop_;
  QPointer<Loader> self(this);
  if (!keep) {
    arrived_ = false;
    lookingPause_.start();
  }
  // The order is the one the gallery would use for what is found; whether the media are the
  // newest inside is known only then.
  const bool searching = !search.isEmpty();
  const bool recents = place.isRecents();
  Queues::async(Queues::userInitiated(), [self, t, place, search, stop, sort, searching, recents, lister = lister_,
                                          shown = std::move(shown), early = std::move(early)] {
    auto a = std::make_shared<Arrival>();
    a->found = lister(place, search, stop, !shown);
    a->keep = shown.has_value();
    Listing::Result& r = a->found.result;
    // A listing that is drawn (a fresh one, or a reload that found changed media) has its
    // media sorted in the drawing order here. An unchanged reload is not drawn.
    if (!shown || !same(r.media, *shown)) {
      const SortBy order = Contents::used(sort, searching, a->found.inside, recents);
      const std::vector<std::uint32_t> at = order.order(r.media, r.mediaRanks);
      std::vector<std::size_t>().swap(r.mediaRanks);  // of no use once sorted
      a->arrival.resize(at.size());
      for (std::uint32_t k = 0; k < at.size(); ++k) a->arrival[at[k]] = k;
      a->sorted.emplace(order, std::move(r.media));
      r.media.clear();
      permute(a->sorted->second, at);
      if (early && !shown) early(a->sorted->second);
    }
    Queues::onMain(nullptr, [self, t, a = std::move(a)]() mutable {
      if (self) self->arrive(t, std::move(a));
    });
  });
  watch(place);
  return true;
}

void Loader::arrive(int t, std::shared_ptr<Arrival> a) {
  if (t != turn_) return;  // overtaken
  arrived_ = true;
  lookingPause_.stop();
  listedTurn_ = t;
  QPointer<Loader> self(this);
  emit arrivedListing(t, a);
  if (self && reloadAfterFresh_) emit reloadDue(false);
}

void Loader::stop() {
  watcher_.reset();
  watched_.clear();
  stop_.stop();
}

void Loader::watch(const Place& place) {
  if (!place.isFolder()) {
    watcher_.reset();
    watched_.clear();
    return;
  }
  const QString path = watchPath(place.url().toLocalFile(), QDir::homePath());
  if (path == watched_ && watcher_) return;
  watched_ = path;
  QPointer<Loader> self(this);
  watcher_ = std::make_unique<FolderWatcher>(QStringList{path}, [self](const QStringList& paths) {
    if (!self) return;
    QStringList clean;
    for (QString p : paths) {
      if (p.size() > 1 && p.endsWith('/')) p.chop(1);
      clean << p;
    }
    emit self->changed(clean);
  });
}

void Loader::reloadLate() {
  if (lateReload_.isActive()) return;  // changes meanwhile do not push it back
  lateReload_.start(Pace::ms(5000));
}
