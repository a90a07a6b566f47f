#include "views/Selection.h"

void Selection::chooseRows(QSet<QString> paths) {
  rows_ = std::move(paths);
  inGallery_ = false;
}

QSet<QString> Selection::toGallery() {
  inGallery_ = true;
  QSet<QString> out;
  out.swap(rows_);
  return out;
}

std::optional<QString> Selection::takeRename() {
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
  if (!out.tiles.empty()) return out;
  for (const Item& f : files)
    if (wanted.contains(f.path())) out.rows.insert(f.path());
  return out;
}

QSet<QString> Selection::changed(const QSet<QString>& before, const QSet<QString>& after) {
  QSet<QString> out;
  for (const QString& p : before)
    if (!after.contains(p)) out.insert(p);
  for (const QString& p : after)
    if (!before.contains(p)) out.insert(p);
  return out;
}
