// Navigation: the one road every move takes, back and forward, up, and new windows.
#include <QDir>
#include <QFileInfo>

#include "browser/Browser.h"
#include "browser/SideRows.h"
#include "platform/Session.h"
#include "files/Prefs.h"
#include "platform/Paths.h"

void Browser::go(const Place& to, bool record, const QSet<QString>& chooseAfter) {
  Place next = to;
  if (to.isFolder()) {
    QString path = to.url().toLocalFile();
    // A trailing slash is cut, "/home/a/" to "/home/a", but a lone "/" is kept.
    if (path.size() > 1 && path.endsWith('/')) path.chop(1);
    next = Place::folder(QUrl::fromLocalFile(real(path)));
  }
  // Leaving a search counts as a move even when the place stays the same. This reads the old place
  // and search, so it must run before both are replaced below.
  if (record && (!(next == place_) || !search.isEmpty())) visits_.record(place_);
  if (place_.isFolder()) {
    const std::vector<Item> chosen = selection();
    // The first chosen item is remembered for this folder; back() chooses it again on return.
    if (!chosen.empty()) visits_.leave(place_.url().toLocalFile(), chosen.front().path());
  }
  if (!search.isEmpty()) {
    search.clear();
    bar_->search->clear();
  }
  place_ = next;
  // Set before load(), since settle() looks for it once the listing arrives.
  chosen_->chooseAfterLoad(chooseAfter);
  filter = 0;
  only.reset();
  chosen_->clearRows();
  if (place_.isFolder()) {
    const QString path = place_.url().toLocalFile();
    column_->expand(path);
    if (!Session::test()) Prefs::store().setValue(QStringLiteral("last"), path);
  }
  if (group_) group_->save();
  started.restart();
  applyTint();
  load(false);
  column_->load();
  drawBar();
  drawSide();
}

void Browser::back(const Place& to) {
  if (to.isFolder())
    if (const auto chosen = visits_.leftAt(to.url().toLocalFile())) {
      go(to, false, {*chosen});
      return;
    }
  go(to, false, {});
}

void Browser::goBack(QObject*) {
  // During a search, Back just ends the search and leaves the visits alone.
  if (!search.isEmpty()) {
    clearSearch();
    return;
  }
  if (const auto to = visits_.back(place_)) back(*to);
}

void Browser::goForward(QObject*) {
  if (const auto to = visits_.forward(place_)) back(*to);
}

void Browser::goUp(QObject*) {
  if (!place_.isFolder()) return;
  const QString path = place_.url().toLocalFile();
  // The Bin is a root, like a disk.
  if (path == QLatin1String("/") || path == SideRows::binPath()) return;
  // The folder being left is chosen in its parent: up from "/a/b" shows "/a" with "b" chosen.
  go(Place::folder(QUrl::fromLocalFile(Paths::parentOf(path))), true, {path});
}

void Browser::newWindow(const Place& to) {
  if (group_) group_->openWindow(to);
}

void Browser::newFolder(QObject*) {
  if (!place_.isFolder() || !search.isEmpty()) return;
  makeFolder(place_.url());
}
