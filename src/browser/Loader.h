#pragma once
// Lists one pane's place in the background, by turn: only the newest load is applied, a search
// of an overtaken load stops, a fresh load that takes longer than its pause says so, and a
// watcher reports changes to the folder shown. What arrives is sorted in drawing order off the
// main thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/FolderWatcher.h"
#include "files/Item.h"
#include "files/Listing.h"
#include "files/Place.h"
#include "files/SortBy.h"
#include "files/Spotlight.h"

class Loader : public QObject {
  Q_OBJECT
public:
  // What a lister found. `inside`: the media are the newest found in the folders below.
  struct Found {
    Listing::Result result;
    bool inside = false;
  };
  // Lists a place, or searches it when `search` is not empty. Runs on a worker; `fresh`: none
  // of the place is shown yet.
  using Lister =
      std::function<Found(const Place& place, const QString& search, const Spotlight::Stop& stop, bool fresh)>;
  // The real lister: the folder on disk, a tag, Recents, or a search by name.
  static Found list(const Place& place, const QString& search, const Spotlight::Stop& stop, bool fresh);

  // A listing of the current turn, as it comes back.
  struct Arrival {
    Found found;
    bool keep = false;  // a reload in place
    // The media in drawing order, moved out of the result so each is held once; with it, for
    // each in the order it was listed, its place there.
    std::optional<std::pair<SortBy, std::vector<Item>>> sorted;
    std::vector<std::uint32_t> arrival;
  };

  // The folder a watcher on `folder` watches: its parent, or the folder itself when the
  // parent is "/", the home folder or a volumes folder.
  static QString watchPath(const QString& folder, const QString& home);
  static Listing::Result divided(const std::vector<Item>& items);

  explicit Loader(Lister lister = &Loader::list, QObject* parent = nullptr);
  ~Loader() override;
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Starts a load of `place` in a new turn and watches it. `shown`: for a reload in place, the
  // media shown now (an unchanged reload is not sorted); none for a fresh load. `sort`: the
  // stored sort setting. A reload asked for while a fresh load runs follows once that has
  // arrived (a folder that keeps changing would otherwise never arrive): then nothing starts
  // and this returns false. `early` (a fresh load only) gets the media in drawing order on the
  // worker as soon as they are sorted, before the listing reaches the main thread.
  bool load(const Place& place, const QString& search, const std::optional<QString>& sort,
            std::optional<std::vector<Item>> shown, std::function<void(const std::vector<Item>&)> early = {});
  // Stops watching and the search under way (the pane is closing).
  void stop();
  // Asks for a reload once the watcher's late window has passed; one at a time.
  void reloadLate();

  int turn() const { return turn_; }
  bool arrived() const { return arrived_; }             // the listing of the current turn has arrived
  bool listed() const { return listedTurn_ == turn_; }  // ... and has been handed on
  const QString& watched() const { return watched_; }   // empty when nothing is watched
  const FolderWatcher* watcher() const { return watcher_.get(); }
  bool lateReloadPending() const { return lateReload_.isActive(); }
  // Runs from the start of a fresh load until it arrives; "Looking…" is due when it ends first.
  const QTimer& lookingPause() const { return lookingPause_; }

signals:
  // The listing of turn `turn` arrived; the receiver may take what `arrival` holds.
  void arrivedListing(int turn, const std::shared_ptr<Loader::Arrival>& arrival);
  // A fresh load has taken longer than its pause.
  void slow();
  // A reload in place is due: asked for during a fresh load that has now arrived, or late.
  void reloadDue(bool late);
  // The folders whose contents changed, without trailing slashes.
  void changed(const QStringList& paths);

private:
  void watch(const Place& place);
  void arrive(int turn, std::shared_ptr<Arrival> arrival);

  Lister lister_;
  QTimer lookingPause_;
  int turn_ = 0;
  int listedTurn_ = 0;
  bool arrived_ = true;
  bool reloadAfterFresh_ = false;
  Spotlight::Stop stop_;  // abandons the search of an overtaken load
  std::unique_ptr<FolderWatcher> watcher_;
  QString watched_;
  QTimer lateReload_;
};
