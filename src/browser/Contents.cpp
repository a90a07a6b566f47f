/*
 * Turns one listing into what the gallery draws. `make` counts the media, settles the chosen tab
 * and the order, then filters the files and media and joins them into one shared list. Only when
 * that list is empty does it go on to pick the sentence that says why. Media that arrive in the
 * wanted order are not sorted again, and outside newest-media mode an unfiltered list with no
 * files beside it is passed on without a copy.
 */
#include "browser/Contents.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "files/Names.h"
#include "kit/Say.h"

SortBy Contents::saved(const std::optional<QString>& stored) {
  if (!stored) return SortBy::newest;
  return SortBy::init(*stored).value_or(SortBy::newest);
}

SortBy Contents::used(const std::optional<QString>& stored, bool searching, bool inside, bool recents) {
  const SortBy s = saved(stored);
  if (s == SortBy::oldest && !searching && (inside || recents)) return SortBy::newest;
  return s;
}

std::optional<QString> Contents::label(const Item& item, bool inside, const std::optional<QString>& folder) {
  const QString path = item.path();
  const qsizetype cut = path.lastIndexOf('/');
  // For "/x.jpg" the cut is 0 and the text left of it would be empty, so the parent is written as
  // "/". Its last section is empty, so such an item ends without a label.
  const QString parent = cut <= 0 ? QStringLiteral("/") : path.left(cut);
  // With "/p" shown, "/p/a/b/x.jpg" is labelled "a", the subfolder it came through, not its direct
  // parent "b". The slash at the end of `base` keeps "/pq" from counting as inside "/p".
  if (inside && folder && parent != *folder) {
    const QString base = *folder == QLatin1String("/") ? *folder : *folder + '/';
    if (!path.startsWith(base)) return std::nullopt;
    const QString below = path.mid(base.size());
    const QString first = below.section('/', 0, 0);
    if (first.isEmpty()) return std::nullopt;
    return Names::shown(first);
  }
  const QString name = parent.section('/', -1);
  if (name.isEmpty()) return std::nullopt;
  return Names::shown(name);
}

Contents Contents::make(const In& in) {
  Contents c;
  const auto& files = in.listing.files;
  const std::vector<Item>& all = *in.media;
  qint64 videos = 0;
  for (const Item& m : all)
    if (m.kind == Kind::video) ++videos;
  const qint64 pictures = qint64(all.size()) - videos;
  // "All" counts the other files too, so it can exceed pictures and videos together.
  c.segs = {{QStringLiteral("All"), qint64(all.size() + files.size())},
            {QStringLiteral("Pictures"), pictures},
            {QStringLiteral("Videos"), videos}};

  for (const auto& [title, count] : Item::tabs(files, all)) c.tabs.push_back({title, count});
  c.only = in.only;
  if (c.only) {
    bool there = false;
    for (const auto& t : c.tabs) there = there || t.title == *c.only;
    // A tab that the new listing no longer has is dropped, and `in.filter` takes over again.
    if (!there) c.only.reset();
  }
  c.segOn = c.only ? -1 : in.filter;

  const SortBy stored = saved(in.sort);
  const bool searching = !in.search.isEmpty();
  c.order = used(in.sort, searching, in.inside, in.recents);

  // Filtering keeps the order, so media sorted in the background need no sorting here.
  const bool sorted = in.mediaSorted && *in.mediaSorted == c.order;
  auto inOrder = [&](std::vector<Item> chosen) { return sorted ? std::move(chosen) : c.order.sort(std::move(chosen)); };
  std::vector<Item> chosenFiles;
  ItemList media;
  if (c.only) {
    for (const Item& f : files)
      if (f.tab() == *c.only) chosenFiles.push_back(f);
    std::vector<Item> chosen;
    for (const Item& m : all)
      if (m.tab() == *c.only) chosen.push_back(m);
    media = shareItems(inOrder(std::move(chosen)));
  } else if (in.filter == 1 || in.filter == 2) {
    std::vector<Item> chosen;
    for (const Item& m : all)
      if ((m.kind == Kind::video) == (in.filter == 2)) chosen.push_back(m);
    media = shareItems(inOrder(std::move(chosen)));
  } else {
    chosenFiles = files;
    media = sorted ? in.media : shareItems(c.order.sort(all));
  }

  if (in.inside) {
    // The two halves may run in different orders: a stored oldest applies to the folder's own
    // files, while the media from inside its folders are drawn newest first.
    std::vector<Item> items = stored.sort(chosenFiles);
    items.insert(items.end(), media->begin(), media->end());
    c.items = shareItems(std::move(items));
    if (!media->empty())
      c.title = chosenFiles.empty()
                    ? QStringLiteral("Newest from inside these folders")
                    : QStringLiteral("Files in this folder first, then the newest pictures from inside its folders");
  } else if (chosenFiles.empty()) {
    c.items = std::move(media);
  } else {
    const std::vector<Item> sortedFiles = c.order.sort(std::move(chosenFiles));
    std::vector<Item> items;
    items.reserve(sortedFiles.size() + media->size());
    const SortBy order = c.order;
    // A merge needs both halves sorted by the same rule, which holds here because each follows
    // `c.order`. Where neither comes before the other, the file goes ahead of the media item.
    std::merge(sortedFiles.begin(), sortedFiles.end(), media->begin(), media->end(), std::back_inserter(items),
               [order](const Item& a, const Item& b) { return order.before(a, b); });
    c.items = shareItems(std::move(items));
  }
  c.labelled = in.inside || !in.folder;

  if (!c.items->empty()) return c;
  const QString kinds = in.filter == 2 ? QStringLiteral("videos") : QStringLiteral("pictures");
  const bool hasFolders = !in.listing.folders.empty();
  if (in.listing.problem) {
    c.empty = *in.listing.problem;
    // The button hangs on how the problem text begins, so rewording those messages changes whether
    // it is offered.
    c.openButton = c.empty.startsWith(QLatin1String("macOS")) || c.empty.startsWith(QLatin1String("The system"));
  } else if (searching && (hasFolders || !files.empty())) {
    if (in.filter == 1 || in.filter == 2)
      c.empty = QStringLiteral("No %1 are called %2.").arg(kinds, in.search);
    else
      c.empty = QStringLiteral("No files are called %1. The folders found are on the left.").arg(in.search);
  } else if (searching) {
    c.empty = QStringLiteral("Nothing is called %1.").arg(in.search);
  } else if (!all.empty()) {
    // The media exist but the filter left none of them, as when a folder of pictures is shown with
    // filter 2.
    c.empty = in.filter == 2 ? QStringLiteral("No videos here.") : QStringLiteral("No pictures here.");
  } else if (!files.empty()) {
    c.empty = QStringLiteral("No %1 here. %2 on the left.")
                  .arg(kinds, Say::things(qint64(files.size()), QStringLiteral("other file")));
  } else if (!in.folder) {
    c.empty = QStringLiteral("Nothing found.");
  } else if (hasFolders) {
    c.empty = QStringLiteral("No pictures or videos inside these folders.");
  } else {
    c.empty = QStringLiteral("This folder is empty.");
  }
  return c;
}
