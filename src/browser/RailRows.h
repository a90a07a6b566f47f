#pragma once
// The folder column's rows as plain functions: the head row that leads up, the tree of the
// shown folder among its siblings with expanded subfolders, the found folders of a search,
// and the reading of the expanded folders. The rows are made from what was read, never from
// the disk, so the column makes them on a worker; only their icons are put in on the main
// thread (putIcons).
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

#include "files/Item.h"
#include "views/ListGeometry.h"
#include "views/ListRow.h"

namespace RailRows {

// What was read of a folder for its row.
struct Facts {
  std::optional<int> colour;  // the folder colour of where it leads
  bool hidden = false;
  friend bool operator==(const Facts&, const Facts&) = default;
};

// What a folder row depends on besides its item.
struct State {
  QSet<QString> open;                        // expanded folders by target path
  QHash<QString, std::vector<Item>> kidsOf;  // subfolders read, by target path
  QHash<QString, int> counts;                // entry counts by target path
  QHash<QString, Facts> facts;               // by the item's own path (the head row's by its path)
  bool showHidden = false;
};

inline constexpr int deepest = 6;    // rows go from depth 0 to this
inline constexpr int mostRead = 60;  // expanded folders read per column read

// The mint folder and the white one of highlighted rows.
const QPixmap& folderIcon();
const QPixmap& folderWhite();

// One folder row, without its icons; here is the shown folder's path (none: never
// highlighted). A folder without facts shows no colour and is not faint.
ListRow folderRow(const Item& item, int depth, const std::optional<QString>& here, const State& state);
// The head row for the parent folder; its title is diskName when the parent is "/", and "Bin"
// when it is the Bin folder. colour is the parent's folder colour.
ListRow headRow(const QString& parent, const QString& diskName, const QString& bin = {},
                std::optional<int> colour = std::nullopt);
// Gives the folder rows their icons in their folders' colours (the theme's images: main
// thread only).
void putIcons(std::vector<ListRow>& rows, const QHash<QString, Facts>& facts);

// The rows of the tree: the head row (unless the shown folder is a root: "/" or the Bin), then
// the siblings with the expanded folders below them. shownItem is the item of the shown folder,
// used when it is not among the siblings (a hidden folder reached by path). The head row's
// colour is state.facts of the parent's path.
std::vector<ListRow> tree(const QString& shown, const std::vector<Item>& siblings, const std::optional<Item>& shownItem,
                          const State& state, const QString& diskName, const QString& bin = {});
// The rows of a search, tag or Recents: a section head and the folders found.
std::vector<ListRow> found(const std::vector<Item>& folders, bool searching, const State& state);

// The subfolders read for one column read: the expanded folders below the siblings, depth
// first, at most mostRead of them, then the shown folder itself when it was not read.
QHash<QString, std::vector<Item>> grow(const std::vector<Item>& siblings, const QSet<QString>& open,
                                       const QString& shown,
                                       const std::function<std::vector<Item>(const QUrl&)>& subfolders);

// The width each row needs to show `chars` characters of its title, without its count, in a
// list with that inset and text size (headers and rules need none), folder rows with the icons
// putIcons gives them. Made where the rows are made: shaping thousands of titles takes longer
// than a frame.
std::vector<double> titleNeeds(const std::vector<ListRow>& rows, int chars, double inset, double textSize);
// The width the rows need with the counts they have now, as the list would measure it, from
// their titleNeeds; m measures the counts.
double needed(const std::vector<ListRow>& rows, const std::vector<double>& titleNeeds, const ListGeometry::Measure& m);

// The folder paths of the rows, in order: every row with a url but the head row.
QStringList paths(const std::vector<ListRow>& rows);
// Puts the known counts into the folder rows; a folder that cannot be read (-1) shows none.
void putCounts(std::vector<ListRow>& rows, const QHash<QString, int>& counts);
// The column's width for rows that need `needed` points, in a split `room` wide: within 180 and
// 460 points, and leaving the gallery and the info panel 420 (so a narrow pane may go below 180).
double width(double needed, double room);

// The path of the folder whose siblings the column shows (a root, "/" or the Bin, shows its own
// subfolders).
QString base(const QString& shown, const QString& bin = {});

}  // namespace RailRows
