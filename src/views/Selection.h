#pragma once
// The pane's one selection: the gallery's chosen tiles or the file list's chosen rows, never
// both, the gallery's keyboard and pointer anchors, and what the next listing is to choose or
// rename. The pane holds it; the gallery and the file list show it. The rules that change it
// are plain functions of values, so they are tested without a display.
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "files/Item.h"

class Selection {
public:
  // True while the selection lives in the gallery, false while it lives in the file list.
  bool inGallery() const { return inGallery_; }
  // The file list's chosen paths; paths that leave the listing simply stop counting.
  const QSet<QString>& rows() const { return rows_; }
  // The file list takes the selection with exactly these paths.
  void chooseRows(QSet<QString> paths);
  // The gallery takes the selection; answers the rows the file list lets go.
  QSet<QString> toGallery();
  // The file list chooses nothing, wherever the selection lives (a new place or search).
  void clearRows() { rows_.clear(); }

  // The gallery's chosen tiles by item index, ascending, within the items it was last given.
  std::vector<int> tiles() const;
  bool hasTile(int i) const { return i >= 0 && i < int(tiles_.size()) && tiles_[size_t(i)]; }
  int tileCount() const { return tileCount_; }
  // Exactly these tiles; indexes outside the items are left out.
  void setTiles(const std::vector<int>& indexes);
  void chooseAllTiles();
  // New items: none chosen (fresh), or the chosen ones kept where the count allows.
  void resetTiles(size_t items);
  void resizeTiles(size_t items);

  // The keyboard's lead tile and the anchor of a Shift range, and the tile a Shift-click
  // extends from. None is reset by a refill: a stale one is replaced when next used.
  int lead() const { return lead_; }
  void setLead(int i) { lead_ = i; }
  const std::optional<int>& from() const { return from_; }
  const std::optional<int>& clickAnchor() const { return clickAnchor_; }

  // Paths the next listing is to choose; any choice the user makes forgets them.
  const QSet<QString>& afterLoad() const { return afterLoad_; }
  void chooseAfterLoad(QSet<QString> paths) { afterLoad_ = std::move(paths); }
  void forgetAfterLoad() { afterLoad_.clear(); }
  // The folder whose folder-column row opens its rename field once it is listed.
  const std::optional<QString>& renameAfterLoad() const { return renameAfterLoad_; }
  void renameAfterLoad(const QString& path) { renameAfterLoad_ = path; }
  // The pending rename, once its row is there: answered once, then forgotten.
  std::optional<QString> takeRename();

  // A press of the left button on tile i (Ctrl toggles, Shift extends); moves the anchor of
  // later Shift-clicks. Answers the tiles to choose, or none when the choice stays as it is
  // (a press on a chosen tile picks it alone only when released without a drag: `alone`);
  // `drags`: the press may start a drag.
  struct Press {
    std::optional<std::vector<int>> tiles;
    bool alone = false;
    bool drags = true;
  };
  Press press(int i, bool toggle, bool extend);

  // An arrow, Home or End over `count` tiles in rows; neighbour(i, down) is the nearest tile
  // in the row below or above, none when there is no such row. Moves the lead and the range
  // anchor; answers the tiles to choose (none: the choice stays) and whether the first is to
  // be shown (else the lead is revealed).
  enum class Move { up, down, left, right, home, end };
  struct Step {
    std::optional<std::vector<int>> tiles;
    bool showFirst = false;
  };
  Step move(Move key, bool shift, int count, const std::function<std::optional<int>(int, bool)>& neighbour);

  // What a pending after-load choice becomes once a listing is shown: the gallery's tiles with
  // those paths (in display order) when there are any, else the listed files with them. Both
  // empty: nothing matched, and the paths wait for the next listing.
  struct Arrival {
    std::vector<int> tiles;
    QSet<QString> rows;
  };
  static Arrival arrive(const QSet<QString>& wanted, const std::vector<Item>& tiles, const std::vector<Item>& files);

  // The rows whose chosen look differs between two file-list choices: only they are drawn again.
  static QSet<QString> changed(const QSet<QString>& before, const QSet<QString>& after);

  bool operator==(const Selection&) const = default;

private:
  bool inGallery_ = true;
  QSet<QString> rows_;
  std::vector<char> tiles_;  // one flag per item
  int tileCount_ = 0;
  int lead_ = 0;
  std::optional<int> from_;
  std::optional<int> clickAnchor_;
  QSet<QString> afterLoad_;
  std::optional<QString> renameAfterLoad_;
};
