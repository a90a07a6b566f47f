#pragma once
// The pane's one selection: the gallery's chosen tiles or the file list's chosen rows, never
// both, with what the next listing is to choose or rename. The pane holds it; the gallery and
// the file list show it. The rules that change it are plain functions of values, so they are
// tested without a display.
#include <QSet>
#include <QString>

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

  // Paths the next listing is to choose; any choice the user makes forgets them.
  const QSet<QString>& afterLoad() const { return afterLoad_; }
  void chooseAfterLoad(QSet<QString> paths) { afterLoad_ = std::move(paths); }
  void forgetAfterLoad() { afterLoad_.clear(); }
  // The folder whose folder-column row opens its rename field once it is listed.
  const std::optional<QString>& renameAfterLoad() const { return renameAfterLoad_; }
  void renameAfterLoad(const QString& path) { renameAfterLoad_ = path; }
  // The pending rename, once its row is there: answered once, then forgotten.
  std::optional<QString> takeRename();

  // What a pending after-load choice becomes once a listing is shown: the gallery's tiles with
  // those paths (in display order) when there are any, else the listed files with them. Both
  // empty: nothing matched, and the paths wait for the next listing.
  struct Arrival {
    std::vector<int> tiles;
    QSet<QString> rows;
  };
  static Arrival arrive(const QSet<QString>& wanted, const std::vector<Item>& tiles,
                        const std::vector<Item>& files);

  // The rows whose chosen look differs between two file-list choices: only they are drawn again.
  static QSet<QString> changed(const QSet<QString>& before, const QSet<QString>& after);

  bool operator==(const Selection&) const = default;

private:
  bool inGallery_ = true;
  QSet<QString> rows_;
  QSet<QString> afterLoad_;
  std::optional<QString> renameAfterLoad_;
};
