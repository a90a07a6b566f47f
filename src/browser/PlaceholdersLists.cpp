// Placeholders for the pane's folder column, sidebar, file list and selection, until the lists'
// owner builds them: they keep the pane's state consistent and show nothing. The owner deletes
// each entry here as it lands the real one.
#include "browser/Browser.h"

void Browser::wireSide() {}   // placeholderWireSide
void Browser::wireRail() {}   // placeholderWireRail
void Browser::wireFiles() {}  // placeholderWireFiles

void Browser::loadRail() {}                  // placeholderLoadRail
void Browser::drawRail() {}                  // placeholderDrawRail
void Browser::count(const QStringList&) {}   // placeholderCount
bool Browser::railKey(QKeyEvent*) { return false; }                      // placeholderRailKey
QMenu* Browser::railMenu(const std::optional<ListRow>&) { return nullptr; }  // placeholderRailMenu
void Browser::focusRail() {}                 // placeholderFocusRail
ListRow Browser::folderRow(const Item& item, int, const std::optional<QString>&) const {  // placeholderFolderRow
  ListRow row;
  row.id = item.path();
  row.title = item.name;
  row.url = item.target;
  return row;
}
const QPixmap& Browser::folderIcon() {  // placeholderFolderIcon
  static const QPixmap none;
  return none;
}
const QPixmap& Browser::folderWhite() {  // placeholderFolderWhite
  static const QPixmap none;
  return none;
}

void Browser::drawSide() {}     // placeholderDrawSide
void Browser::sideChanged() {}  // placeholderSideChanged
void Browser::sideClick(const ListRow&) {}  // placeholderSideClick
QMenu* Browser::sideMenu(const std::optional<ListRow>&) { return nullptr; }  // placeholderSideMenu
bool Browser::sideDrop(const DragInfo&, const std::optional<ListRow>&, std::optional<int>) {  // placeholderSideDrop
  return false;
}

void Browser::drawFiles() {}  // placeholderDrawFiles
void Browser::fileClick(const ListRow&, QMouseEvent*) {}  // placeholderFileClick
bool Browser::fileKey(QKeyEvent*) { return false; }       // placeholderFileKey
// placeholderSelection: the gallery's selected tiles, or the chosen file-list rows.
std::vector<Item> Browser::selection() const {
  if (chosenInGallery) return gallery->selectedItems();
  std::vector<Item> out;
  for (const Item& f : listing.files)
    if (fileChoice.contains(f.path())) out.push_back(f);
  return out;
}
void Browser::open(const std::vector<Item>&) {}  // placeholderOpen
void Browser::chose() { afterLoad.clear(); }     // placeholderChose
