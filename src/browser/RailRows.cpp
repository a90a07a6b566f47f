/*
 * Turns folder items that were already read into list rows, then adjusts the finished rows in
 * separate passes. grow collects subfolders keyed by target path, the form in which tree and
 * folderRow look them up in State. putIcons and putCounts change rows in place, while titleNeeds
 * measures them without their counts, so that needed can add the current counts and width can
 * clamp the sum. These passes know the head row by its id "up" and a section head by its missing
 * url or its style.
 */
#include "browser/RailRows.h"

#include <algorithm>
#include <cmath>

#include "files/Names.h"
#include "kit/Theme.h"
#include "platform/Paths.h"

namespace RailRows {

// Made at the first call and kept until the program ends. A QPixmap needs the running GUI
// application, so the first call must not come earlier than that.
const QPixmap& folderIcon() {
  static const QPixmap icon = Theme::icon(QStringLiteral("folder.fill"), 15, Theme::mint());
  return icon;
}

const QPixmap& folderWhite() {
  static const QPixmap icon = Theme::icon(QStringLiteral("folder.fill"), 15, QColor(Qt::white));
  return icon;
}

namespace {

// "/a/b" gives "b"; a path ending in a slash gives an empty string.
QString lastPart(const QString& path) { return path.section('/', -1); }

}  // namespace

QString base(const QString& shown, const QString& bin) {
  return shown == QLatin1String("/") || shown == bin ? shown : Paths::parentOf(shown);
}

// Two keys are in play: facts go by the item's own path, while counts, kidsOf and open go by the
// target path. They differ for an alias, which can so have its own colour yet share its target's
// count and expansion.
ListRow folderRow(const Item& item, int depth, const std::optional<QString>& here, const State& state) {
  const QString target = item.targetPath();
  ListRow row;
  row.id = item.path();
  row.title = item.name;
  row.style = here && *here == target ? ListRow::Style::accent : ListRow::Style::plain;
  row.height = 27;
  row.hasMark = true;
  row.url = item.target();
  row.indent = depth * 18;
  row.faint = state.showHidden && state.facts.value(item.path()).hidden;
  row.alias = item.alias;
  // -1: the folder cannot be read, and shows no count.
  if (const auto c = state.counts.constFind(target); c != state.counts.constEnd() && c.value() >= 0)
    row.count = c.value();
  const auto kids = state.kidsOf.constFind(target);
  const bool known = kids != state.kidsOf.constEnd();
  // An expanded folder whose subfolders were not read yet keeps the closed mark, since there is
  // nothing to show below it.
  if (state.open.contains(target))
    row.mark = known && !kids->empty() ? ListRow::Mark::open : ListRow::Mark::closed;
  else
    row.mark = ListRow::Mark::closed;
  if (known && kids->empty()) row.mark = ListRow::Mark::none;  // no subfolders at all
  return row;
}

ListRow headRow(const QString& parent, const QString& diskName, const QString& bin, std::optional<int> colour) {
  ListRow row;
  row.id = QStringLiteral("up");
  // The empty check keeps an empty parent from matching a bin that was not given.
  row.title = parent == QLatin1String("/")      ? diskName
              : !bin.isEmpty() && parent == bin ? QStringLiteral("Bin")
                                                : Names::shown(lastPart(parent));
  row.style = ListRow::Style::bold;
  row.height = 38;
  row.mark = ListRow::Mark::up;
  row.hasMark = true;
  row.keepRight = 34;
  row.url = QUrl::fromLocalFile(parent);
  row.outline = Theme::bright(Theme::hex(colour ? *colour : 0x63DCC0));
  return row;
}

std::vector<ListRow> tree(const QString& shown, const std::vector<Item>& siblings, const std::optional<Item>& shownItem,
                          const State& state, const QString& diskName, const QString& bin) {
  std::vector<ListRow> out;
  const bool root = shown == QLatin1String("/") || (!bin.isEmpty() && shown == bin);
  if (!root) {
    const QString parent = Paths::parentOf(shown);
    out.push_back(headRow(parent, diskName, bin, state.facts.value(parent).colour));
  }

  std::vector<Item> list = siblings;
  if (!root) {
    bool there = false;
    // Compared by target, so an alias leading to the shown folder counts as its row and shownItem
    // is not added.
    for (const Item& s : siblings) there = there || s.targetPath() == shown;
    if (!there && shownItem) list.insert(list.begin(), *shownItem);
  }
  // Folders shown as themselves somewhere in the tree: an alias to one of them is only a
  // pointer and opens nothing below it.
  QSet<QString> real;
  auto note = [&real](const std::vector<Item>& items) {
    for (const Item& i : items)
      if (!i.alias) real.insert(i.path());
  };
  note(list);
  // Takes in every folder that was read, expanded or not.
  for (auto it = state.kidsOf.constBegin(); it != state.kidsOf.constEnd(); ++it) note(it.value());

  std::function<void(const std::vector<Item>&, int)> add = [&](const std::vector<Item>& items, int depth) {
    for (const Item& item : items) {
      const QString target = item.targetPath();
      if (item.alias && real.contains(target)) {
        // No highlight is passed, so an alias to the shown folder does not light up beside the
        // folder's own row.
        ListRow row = folderRow(item, depth, std::nullopt, state);
        row.mark = ListRow::Mark::none;
        out.push_back(row);
        continue;
      }
      out.push_back(folderRow(item, depth, shown, state));
      const auto kids = state.kidsOf.constFind(target);
      // A row at depth 5 may still add rows at depth 6, which add none. The limit also ends the
      // recursion when aliases lead round in a circle.
      if (state.open.contains(target) && depth < deepest && kids != state.kidsOf.constEnd())
        add(kids.value(), depth + 1);
    }
  };
  add(list, 0);
  return out;
}

std::vector<ListRow> found(const std::vector<Item>& folders, bool searching, const State& state) {
  std::vector<ListRow> out;
  if (folders.empty()) return out;
  out.push_back(ListRow{.id = "head",
                        .title = searching ? QStringLiteral("Folders found") : QStringLiteral("Folders"),
                        .style = ListRow::Style::header,
                        .height = 28});
  for (const Item& f : folders) {
    ListRow row = folderRow(f, 0, std::nullopt, state);
    // The found folders form a flat list, so the mark folderRow worked out is dropped, along with
    // the room for it.
    row.mark = ListRow::Mark::none;
    row.hasMark = false;
    out.push_back(row);
  }
  return out;
}

QHash<QString, std::vector<Item>> grow(const std::vector<Item>& siblings, const QSet<QString>& open,
                                       const QString& shown,
                                       const std::function<std::vector<Item>(const QUrl&)>& subfolders) {
  QHash<QString, std::vector<Item>> kids;
  std::function<void(const std::vector<Item>&)> walk = [&](const std::vector<Item>& list) {
    for (const Item& item : list) {
      const QString target = item.targetPath();
      // Skipping targets already in kids avoids a second read and stops circular aliases from
      // recursing forever.
      if (!open.contains(target) || kids.contains(target) || kids.size() >= mostRead) continue;
      kids.insert(target, subfolders(item.target()));
      // value() returns a copy, and the walk needs one: inserts further down may rehash kids and
      // would invalidate a reference into it.
      walk(kids.value(target));
    }
  };
  walk(siblings);
  // Added even when the limit is reached, so the result can hold mostRead + 1 folders.
  if (!kids.contains(shown)) kids.insert(shown, subfolders(QUrl::fromLocalFile(shown)));
  return kids;
}

void putIcons(std::vector<ListRow>& rows, const QHash<QString, Facts>& facts) {
  QHash<int, QPixmap> tinted;  // one theme lookup per colour, not per row
  for (ListRow& row : rows) {
    if (row.id == QLatin1String("up") || !row.url) continue;
    const std::optional<int> colour = facts.value(row.id).colour;
    if (!colour) {
      row.icon = folderIcon();
    } else {
      // The first row of a colour makes the tinted icon, and later rows of that colour reuse it.
      auto it = tinted.find(*colour);
      if (it == tinted.end())
        it = tinted.insert(*colour, Theme::icon(QStringLiteral("folder.fill"), 15, Theme::hex(*colour)));
      row.icon = *it;
    }
    row.iconOn = folderWhite();
  }
}

std::vector<double> titleNeeds(const std::vector<ListRow>& rows, int chars, double inset, double textSize) {
  const ListGeometry::Measure m(textSize);
  std::vector<double> out;
  out.reserve(rows.size());
  for (const ListRow& row : rows) {
    // Folder rows get their icons later (putIcons); a stand-in swatch takes the same room.
    const bool iconLater = row.id != QLatin1String("up") && row.url && row.icon.isNull() && !row.dot;
    if (row.style == ListRow::Style::header || row.style == ListRow::Style::rule) {
      // The zero keeps the result in step with rows, because needed pairs the two by index.
      out.push_back(0);
    } else if (!row.count && !iconLater) {
      out.push_back(ListGeometry::needed(row, chars, inset, textSize, m));
    } else {
      // Measured on a copy, so the caller's row keeps its count and gets no swatch.
      ListRow bare = row;
      bare.count.reset();
      if (iconLater) bare.dot = Theme::Colour{};
      out.push_back(ListGeometry::needed(bare, chars, inset, textSize, m));
    }
  }
  return out;
}

// titleNeeds must come from these same rows in the same order. A title need of 150 with a count
// need of 30 gives 180 and beats 160 with 10. No rows give 0.
double needed(const std::vector<ListRow>& rows, const std::vector<double>& titleNeeds, const ListGeometry::Measure& m) {
  double best = 0;
  for (size_t i = 0; i < rows.size() && i < titleNeeds.size(); ++i) {
    const ListRow& row = rows[i];
    if (row.style == ListRow::Style::header || row.style == ListRow::Style::rule) continue;
    best = std::max(best, titleNeeds[i] + m.countNeed(row));
  }
  return best;
}

// An alias and its target can both have rows, so a path may appear twice.
QStringList paths(const std::vector<ListRow>& rows) {
  QStringList out;
  for (const ListRow& row : rows)
    if (row.id != QLatin1String("up") && row.url) out << row.url->toLocalFile();
  return out;
}

void putCounts(std::vector<ListRow>& rows, const QHash<QString, int>& counts) {
  for (ListRow& row : rows) {
    if (row.id == QLatin1String("up") || !row.url) continue;
    // Looked up by the same url path that paths() lists. A path missing from counts leaves the
    // row's count as it was.
    const auto c = counts.constFind(row.url->toLocalFile());
    if (c != counts.constEnd() && c.value() >= 0) row.count = c.value();
  }
}

// A need of 200.4 becomes 203 after the 2 spare points and rounding up. In a room of 1000 it stays
// 203, as 580 is free; in a room of 500 it falls to 80, because the room limit is applied last.
double width(double needed, double room) {
  const double w = std::min(460.0, std::max(180.0, std::ceil(needed + 2)));
  return std::min(room - 420, w);
}

}  // namespace RailRows
