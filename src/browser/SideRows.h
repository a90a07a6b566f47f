#pragma once
// The sidebar's rows and rules as plain functions: which rows there are, which one the shown
// place highlights, where a drop between rows may land and how dropped folders join the
// favourites. The pane draws and acts with them (BrowserSide.cpp).
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "files/Place.h"
#include "platform/Volumes.h"
#include "views/ListRow.h"

namespace SideRows {

// What the rows are made from.
struct Facts {
  QStringList favourites;  // in stored order
  QString home;
  bool demo = false;  // "--demo": the home row is titled "Home"
  std::vector<Volumes::Volume> volumes;
  QStringList tags;  // the favourite tags
  QString bin;       // the Bin folder
};
// The facts as they are now (settings, home folder, tags) and the volumes as last read.
Facts now();

// The Bin folder: the home Trash's files.
QString binPath();
// Whether the path is the Bin folder or lies inside it.
bool inBin(const QString& path, const QString& bin = binPath());
// The symbol of a favourite's icon; coloured favourites without a symbol of their own get
// the filled folder.
QString favouriteSymbol(const QString& path, const QString& home, bool coloured);

// Every row, in order: Recents, the favourites, the locations (home, volumes, the Bin), tags.
std::vector<ListRow> rows(const Facts& facts);

// The id of the row the place highlights, or none. Rows are compared by where their folder
// really is (real resolves links; it answers the path itself when it cannot).
std::optional<QString> chosen(const std::vector<ListRow>& rows, const Place& place, const QString& home,
                              const std::function<QString(const QString&)>& real);
// Gives the row with that id the grey style.
void highlight(std::vector<ListRow>& rows, const std::optional<QString>& id);

// Whether a drop into gap g (above row g) may land: only among the favourites.
bool allowsBetween(const std::vector<ListRow>& rows, int g);
// The favourites after dropping the paths into gap g: a path already there moves, new ones
// are inserted, keeping their order. None when there is no favourite row to count from.
std::optional<QStringList> dropped(const QStringList& favourites, const std::vector<ListRow>& rows, int g,
                                   const QStringList& paths);
// The favourites without those whose row id is given.
QStringList without(const QStringList& favourites, const QString& rowId);

}  // namespace SideRows
