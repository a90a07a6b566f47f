// Loading in the background by turn, the "Looking…" message, settling what waits for a
// listing, and the folder watcher.
#include <QDir>
#include <QTimer>

#include <cstdio>

#include "browser/Browser.h"
#include "platform/Session.h"
#include "browser/Contents.h"
#include "files/Disk.h"
#include "files/Prefs.h"
#include "kit/ToolsView.h"
#include "platform/Pace.h"
#include "platform/Paths.h"

namespace {

bool timed() { return Session::arguments().contains(QStringLiteral("--timing")); }

// The folders that stand for "/Volumes": where removable disks are mounted.
bool isVolumes(const QString& path) {
  const QString user = qEnvironmentVariable("USER");
  return path == QLatin1String("/mnt") || (!user.isEmpty() && (path == QLatin1String("/media/") + user ||
                                                              path == QLatin1String("/run/media/") + user));
}

struct Arrived {
  Listing::Result result;
  bool inside = false;
  std::optional<std::pair<SortBy, std::vector<Item>>> sorted;  // the media in drawing order
};

std::optional<QString> storedSort() {
  const QVariant v = Prefs::store().value(QStringLiteral("sort"));
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

// Item equality: the same entry, changed at the same millisecond, of the same size, online
// state, tags and kind (items keep their keys, so this compares no URLs).
bool same(const std::vector<Item>& a, const std::vector<Item>& b) { return a == b; }

// `was`: the media shown now, for a reload in place; none for a fresh load.
Arrived listPlace(const Place& p, const QString& s, const Spotlight::Stop& stop,
                  const std::optional<std::vector<Item>>& was) {
  if (Browser::beforeList) Browser::beforeList(p, s);
  Arrived out;
  if (s.isEmpty()) {
    if (p.isFolder()) {
      out.result = Listing::read(p.url(), !was);
    } else if (p.isTag()) {
      out.result = Browser::divided(Spotlight::tagged(p.tagName(), stop));
    } else {
      out.result.media = Spotlight::recents(stop);
    }
  } else {
    QString scope;
    if (p.isFolder()) scope = p.url().toLocalFile();
    else scope = Disk::dropbox() ? *Disk::dropbox() : QDir::homePath();
    out.result = Browser::divided(Spotlight::named(s, scope, stop));
  }
  if (s.isEmpty() && p.isFolder() && out.result.media.empty() && !out.result.folders.empty()) {
    out.result.media = Spotlight::newestMedia(p.url().toLocalFile(), 150, stop);
    out.inside = true;
  }
  // A listing that is drawn (a fresh one, or a reload that found changed media) has its media
  // sorted in the drawing order here, off the main thread. An unchanged reload is not drawn.
  if (!was || !same(out.result.media, *was)) {
    const SortBy order = Contents::used(storedSort(), !s.isEmpty(), out.inside, p.isRecents());
    out.sorted.emplace(order, order.sort(out.result.media, out.result.mediaRanks));
    std::vector<std::size_t>().swap(out.result.mediaRanks);  // of no use once sorted
  }
  return out;
}

}  // namespace

void Browser::load(bool keep) {
  // A fresh load is never overtaken by a reload in place (a folder that keeps changing would
  // otherwise never arrive): the reload follows once it has arrived.
  if (keep && !arrived) {
    reloadAfterFresh_ = true;
    return;
  }
  reloadAfterFresh_ = false;
  const int t = ++turn;
  const Place p = place;
  const QString s = search;
  // Only the newest load is wanted: the search of an earlier one stops.
  stop_.stop();
  stop_ = Spotlight::Stop();
  const Spotlight::Stop stop = stop_;
  if (!keep) {
    media.clear();
    listing = Listing::Result();
    arrived = false;
    // What the pane showed belongs to the place it left: it goes at once, so neither the eye
    // nor a command takes it for the new place's.
    clearShown();
    QPointer<Browser> self(this);
    QTimer::singleShot(600, this, [self, t] {
      if (self) self->looking(t);
    });
  }
  QPointer<Browser> self(this);
  // No arrival can come between here and this load's own: older turns are dropped.
  std::optional<std::vector<Item>> was;
  if (keep) was = listing.media;
  Queues::async(Queues::userInitiated(), [self, t, p, s, stop, keep, was = std::move(was)] {
    Arrived a = listPlace(p, s, stop, was);
    Queues::onMain(nullptr, [self, t, keep, a = std::move(a)]() mutable {
      if (!self || self->turn != t) return;
      self->presorted_ = std::move(a.sorted);
      self->got(a.result, a.inside, keep);
    });
  });
  watch();
}

void Browser::clearShown() {
  gallery->fill({}, std::nullopt, false, {}, false, {});
  gallery->tools->seg->setParts({{QStringLiteral("All"), 0}, {QStringLiteral("Pictures"), 0}, {QStringLiteral("Videos"), 0}});
  gallery->tools->types->setParts({});
  gallery->tools->update();
  gallery->relayout();
  gallery->say(QString());
  drawFiles();
  showChoice();
}

void Browser::looking(int t) {
  if (turn != t || arrived) return;
  gallery->say(QStringLiteral("Looking…"));
}

Listing::Result Browser::divided(const std::vector<Item>& items) {
  Listing::Result r;
  for (const Item& i : items) {
    if (i.kind == Kind::folder) r.folders.push_back(i);
    else if (i.isMedia()) r.media.push_back(i);
    else r.files.push_back(i);
  }
  return r;
}

void Browser::got(const Listing::Result& result, bool in, bool keep) {
  timing(QStringLiteral("folder read"));
  listedTurn_ = turn;
  arrived = true;
  ++arrivals;
  // The listing keeps the media in the order they arrived in, so a reload compares like with
  // like; `media` may hold them already in drawing order.
  const bool unchanged = keep && same(result.media, listing.media) && same(result.files, listing.files) &&
                         same(result.folders, listing.folders) && in == inside && result.problem == listing.problem;
  // An unchanged result equals what is held already, so nothing needs copying.
  if (!unchanged) {
    listing = result;
    if (presorted_) {
      mediaSorted_ = presorted_->first;
      media = std::move(presorted_->second);
    } else {
      mediaSorted_.reset();
      media = result.media;
    }
    inside = in;
  }
  presorted_.reset();
  status.reset();
  gallery->toast->show(std::nullopt, busy > 0);
  if (unchanged) settle();
  else draw(keep);
  drawFiles();
  if (!folder()) column_->draw();
  if (reloadAfterFresh_) load(true);
}

void Browser::settle() {
  if (!afterLoad.isEmpty()) {
    if (gallery->select(afterLoad)) {
      afterLoad.clear();
    } else {
      QSet<QString> found;
      for (const Item& f : listing.files)
        if (afterLoad.contains(f.path())) found.insert(f.path());
      if (!found.isEmpty()) {
        afterLoad.clear();
        fileChoice = found;
        chosenInGallery = false;
        gallery->select(std::vector<int>{}, false);
        drawFiles();
      }
    }
  }
  if (editAfterLoad && column_->folders()->list->rect(*editAfterLoad)) {
    const QString path = *editAfterLoad;
    editAfterLoad.reset();
    renameFolder(path);
  }
  showChoice();
  status.reset();
  gallery->toast->show(std::nullopt, busy > 0);
  if (sayAfterSettle_) {
    const auto [text, seconds] = *sayAfterSettle_;
    sayAfterSettle_.reset();
    say(text, seconds);
  }
  ended();
}

QString Browser::watchPath(const QString& folderPath, const QString& home) {
  const QString parent = Paths::parentOf(folderPath);
  if (parent == QLatin1String("/") || parent == home || isVolumes(parent)) return folderPath;
  return parent;
}

void Browser::watch() {
  if (!place.isFolder()) {
    watcher.reset();
    watched.clear();
    return;
  }
  const QString path = watchPath(place.url().toLocalFile(), QDir::homePath());
  if (path == watched && watcher) return;
  watched = path;
  QPointer<Browser> self(this);
  watcher = std::make_unique<FolderWatcher>(QStringList{path}, [self](const QStringList& paths) {
    if (!self) return;
    QStringList clean;
    for (QString p : paths) {
      if (p.size() > 1 && p.endsWith('/')) p.chop(1);
      clean << p;
    }
    self->changed(clean);
  });
}

void Browser::changed(const QStringList& paths) {
  if (!place.isFolder()) return;
  const QString here = place.url().toLocalFile();
  if (paths.contains(here)) {
    load(true);
  } else if (inside && !lateReload) {
    for (const QString& p : paths) {
      if (!p.startsWith(here + '/')) continue;
      if (Spotlight::isNoise(p + QStringLiteral("/x"), here)) continue;
      lateReload = true;
      QPointer<Browser> self(this);
      QTimer::singleShot(Pace::ms(5000), this, [self] {
        if (!self) return;
        self->lateReload = false;
        if (self->inside) self->load(true);
      });
      break;
    }
  }
  column_->changed(paths, here);
}

void Browser::timing(const QString& text) {
  if (!timed()) return;
  const double ms = double(started.nsecsElapsed()) / 1e6;
  std::fprintf(stderr, "TIMING %6.0f ms  %s\n", ms, text.toLocal8Bit().constData());
  std::fflush(stderr);
}

void Browser::arm() {
  if (!timed()) return;
  QPointer<Browser> self(this);
  gallery->timing = [self](const QString& text) {
    if (self) self->timing(text);
  };
  Spotlight::setLog([](const QString& text) {
    std::fprintf(stderr, "TIMING %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
  });
}
