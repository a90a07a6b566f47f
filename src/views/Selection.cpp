/*
 * Holds the chosen file rows as paths and the chosen gallery tiles as one flag per item with a
 * running count. press() and move() work out what a click or key should choose and return it
 * without touching the flags, though they do update their own anchors. The caller applies the
 * answer, and the next call starts from whatever flags are then set.
 */
#include "views/Selection.h"

#include <algorithm>

void Selection::chooseRows(QSet<QString> paths) {
  rows_ = std::move(paths);
  inGallery_ = false;
}

// The swap leaves no row chosen and hands the old paths back to the caller.
QSet<QString> Selection::toGallery() {
  inGallery_ = true;
  QSet<QString> out;
  out.swap(rows_);
  return out;
}

std::vector<int> Selection::tiles() const {
  std::vector<int> out;
  if (tileCount_ == 0) return out;
  out.reserve(size_t(tileCount_));
  // The indexes come out ascending, which the binary searches in press() and move() rely on.
  for (int i = 0; i < int(tiles_.size()); ++i)
    if (tiles_[size_t(i)]) out.push_back(i);
  return out;
}

void Selection::setTiles(const std::vector<int>& indexes) {
  std::fill(tiles_.begin(), tiles_.end(), 0);
  tileCount_ = 0;
  for (int i : indexes) {
    // Skipping duplicates and indexes out of range keeps the count equal to the flags set: {2, 2,
    // 9} among five items chooses one tile.
    if (i < 0 || i >= int(tiles_.size()) || tiles_[size_t(i)]) continue;
    tiles_[size_t(i)] = 1;
    ++tileCount_;
  }
}

void Selection::chooseAllTiles() {
  std::fill(tiles_.begin(), tiles_.end(), 1);
  tileCount_ = int(tiles_.size());
}

void Selection::resetTiles(size_t items) {
  tiles_.assign(items, 0);
  tileCount_ = 0;
}

// Unlike resetTiles(), this keeps the flags of the items that remain. New items start unchosen,
// and shrinking may cut off chosen ones, hence the recount.
void Selection::resizeTiles(size_t items) {
  if (tiles_.size() == items) return;
  tiles_.resize(items, 0);
  tileCount_ = int(std::count(tiles_.begin(), tiles_.end(), 1));
}

Selection::Press Selection::press(int i, bool toggle, bool extend) {
  Press out;
  std::vector<int> now = tiles();
  if (toggle) {
    auto it = std::lower_bound(now.begin(), now.end(), i);
    const bool taken = it != now.end() && *it == i;
    if (taken)
      now.erase(it);
    else
      now.insert(it, i);
    // A tile taken out of the selection is no anchor for Shift-clicks, nor does it drag.
    if (taken)
      clickAnchor_.reset();
    else
      clickAnchor_ = i;
    out.tiles = std::move(now);
    out.drags = !taken;
  } else if (extend) {
    // An anchor past the end, left from a longer list, is ignored in favour of the first chosen
    // tile, or of i itself. The span joins the present choice: anchor 3 and a press on 6 turn {1,
    // 3} into {1, 3, 4, 5, 6}. The anchor stays, so the next Shift-click spans from the same tile.
    const int start = clickAnchor_ && *clickAnchor_ < int(tiles_.size()) ? *clickAnchor_
                      : now.empty()                                      ? i
                                                                         : now.front();
    for (int k = std::min(start, i); k <= std::max(start, i); ++k) now.push_back(k);
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    out.tiles = std::move(now);
  } else {
    // Several chosen tiles can be dragged together; a click without a drag picks one.
    if (hasTile(i))
      out.alone = true;
    else
      out.tiles = std::vector<int>{i};
    clickAnchor_ = i;
  }
  return out;
}

Selection::Step Selection::move(Move key, bool shift, int count,
                                const std::function<std::optional<int>(int, bool)>& neighbour) {
  Step out;
  if (count <= 0) return out;
  const bool up = key == Move::up, left = key == Move::left;
  const std::vector<int> s = tiles();
  if (s.empty()) {
    from_.reset();
    lead_ = key == Move::end || up ? count - 1 : 0;
    out.tiles = std::vector<int>{lead_};
    out.showFirst = true;
    return out;
  }
  // After a band or a click the lead may lie outside the choice: it starts from the choice's
  // end in the direction of travel.
  if (!std::binary_search(s.begin(), s.end(), lead_)) lead_ = up || left ? s.front() : s.back();
  // Shift keeps the fixed end of the span while that tile is still chosen; otherwise the span
  // starts anew at the lead. From tile 4, Shift with right twice gives 4 to 6, and Shift with left
  // then shrinks it to 4 to 5.
  if (!(shift && from_ && std::binary_search(s.begin(), s.end(), *from_))) from_ = lead_;
  std::optional<int> next;
  switch (key) {
    case Move::home:
      next = 0;
      break;
    case Move::end:
      next = count - 1;
      break;
    case Move::left:
      next = lead_ - 1;
      break;
    case Move::right:
      next = lead_ + 1;
      break;
    case Move::up:
    case Move::down:
      next = neighbour(lead_, key == Move::down);
      break;
  }
  // This check also stops left at the first tile and right at the last. With Shift, or with one
  // tile chosen, such a move fills in no new choice.
  if (next && *next >= 0 && *next < count) {
    lead_ = *next;
    std::vector<int> chosen;
    if (shift)
      for (int i = std::min(*from_, lead_); i <= std::max(*from_, lead_); ++i) chosen.push_back(i);
    else
      chosen.push_back(lead_);
    out.tiles = std::move(chosen);
  } else if (!shift && s.size() >= 2) {
    // Nowhere to go: several collapse to the lead.
    out.tiles = std::vector<int>{lead_};
    out.showFirst = true;
  }
  return out;
}

std::optional<QString> Selection::takeRename() {
  // Swapping with an empty value hands a pending rename out once; a second call gets none.
  std::optional<QString> out;
  out.swap(renameAfterLoad_);
  return out;
}

Selection::Arrival Selection::arrive(const QSet<QString>& wanted, const std::vector<Item>& tiles,
                                     const std::vector<Item>& files) {
  Arrival out;
  if (wanted.isEmpty()) return out;
  for (int i = 0; i < int(tiles.size()); ++i)
    if (wanted.contains(tiles[size_t(i)].path())) out.tiles.push_back(i);
  // Tiles win: files are searched only when no tile matches, so the answer never holds both.
  if (!out.tiles.empty()) return out;
  for (const Item& f : files)
    if (wanted.contains(f.path())) out.rows.insert(f.path());
  return out;
}

// Paths in exactly one of the two sets: {a, b} and {b, c} give {a, c}.
QSet<QString> Selection::changed(const QSet<QString>& before, const QSet<QString>& after) {
  QSet<QString> out;
  for (const QString& p : before)
    if (!after.contains(p)) out.insert(p);
  for (const QString& p : after)
    if (!before.contains(p)) out.insert(p);
  return out;
}
