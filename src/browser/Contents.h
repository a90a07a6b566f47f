#pragma once
// What a pane's gallery shows for a listing: the segment counts, the type tabs, the order, the
// items, the title, the folder labels and, when nothing is left to show, the sentence that
// says why. Pure: no views, no disk.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "files/Item.h"
#include "files/Listing.h"
#include "files/SortBy.h"
#include "kit/BarLayout.h"

struct Contents {
  struct In {
    Listing::Result listing;            // folders, files and problem of the last listing
    ItemList media = shareItems();      // what the gallery draws from
    bool inside = false;                // newest-media mode
    int filter = 0;                     // 0 all, 1 pictures, 2 videos
    std::optional<QString> only;        // the chosen type tab
    QString search;                     // empty: none
    std::optional<QString> folder;      // the shown folder's path; none for a tag, Recents, a search
    bool recents = false;               // the place is Recents
    std::optional<QString> sort;        // the stored "sort" text
    std::optional<SortBy> mediaSorted;  // the order `media` is already in, if any
  };

  std::vector<BarLayout::Counted> segs;  // All, Pictures, Videos
  int segOn = 0;                         // the chosen segment, -1 while a tab is chosen
  std::vector<BarLayout::Counted> tabs;
  std::optional<QString> only;  // the tab still chosen
  SortBy order;                 // the order used
  // The media list itself when it is shown as it stands, so it is not held twice.
  ItemList items;
  std::optional<QString> title;
  bool labelled = false;
  QString empty;            // "" while there is something to show
  bool openButton = false;  // the empty text offers to open the folder elsewhere

  static Contents make(const In& in);
  // The saved order: the stored text, newest when missing or unknown.
  static SortBy saved(const std::optional<QString>& stored);
  // The order the media are drawn in: the saved one, except that oldest turns into newest for
  // the newest media of a folder and for Recents, when no search is active.
  static SortBy used(const std::optional<QString>& stored, bool searching, bool inside, bool recents);
  // The folder label of an item on a tile.
  static std::optional<QString> label(const Item& item, bool inside, const std::optional<QString>& folder);
};
