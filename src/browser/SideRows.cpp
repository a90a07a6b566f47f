/*
 * Builds the sidebar's rows from a set of facts and answers questions about them: which row to
 * highlight and where dropped folders go. The row ids tie it together: rows writes prefixes such
 * as "fav:" and "tag:", and chosen, favouriteSpan and without depend on them. A typical path is
 * now, then rows, then chosen and highlight on the result. For drops, row positions are translated
 * into positions in the stored favourites, so the rows passed in must match that list.
 */
#include "browser/SideRows.h"

#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/FolderColour.h"
#include "files/Names.h"
#include "files/Prefs.h"
#include "files/Tags.h"
#include "kit/Theme.h"
#include "platform/Session.h"

namespace SideRows {

namespace {

QString lastPart(const QString& path) {
  // A trailing slash would make the last section empty, so "/home/u/" is shortened first and gives
  // "u".
  const QString trimmed = path.size() > 1 && path.endsWith('/') ? path.chopped(1) : path;
  return trimmed.section('/', -1);
}

ListRow head(const QString& title) {
  return ListRow{.id = "h" + title, .title = title, .style = ListRow::Style::header, .height = 42};
}

ListRow place(const QString& id, const QString& title, const QString& symbol, std::optional<QUrl> url,
              const std::optional<QColor>& colour = std::nullopt) {
  // Without a colour the theme picks its default for the icon. The same pixmap serves as icon and
  // iconOn, so a folder's own colour remains in both.
  const QPixmap icon = colour ? Theme::icon(symbol, 14.5, *colour) : Theme::icon(symbol, 14.5);
  return ListRow{.id = id, .title = title, .height = 30, .icon = icon, .iconOn = icon, .url = std::move(url)};
}

}  // namespace

QString binPath() { return FileActions::handBin().toLocalFile(); }

bool inBin(const QString& path, const QString& bin) {
  // An empty Bin path must match nothing; without that test the prefix would be "/" and every
  // absolute path would count as binned. The slash also keeps a sibling whose name merely begins
  // like the Bin's from matching.
  return !bin.isEmpty() && (path == bin || path.startsWith(bin + QLatin1Char('/')));
}

Facts now() {
  Facts f;
  f.favourites = Prefs::favourites();
  f.home = Disk::home();
  f.demo = Session::has(QStringLiteral("--demo"));
  f.volumes = Volumes::known();
  f.tags = Tags::favourites();
  f.bin = binPath();
  return f;
}

QString favouriteSymbol(const QString& path, const QString& home, bool coloured) {
  const std::vector<std::pair<QString, QString>> known{
      {home + "/Desktop", "menubar.dock.rectangle"},
      {home + "/Downloads", "arrow.down.circle"},
      {home + "/Documents", "doc.text"},
      {home + "/Developer", "hammer"},
      {home + "/Applications", "square.grid.2x2"},
      {home + "/Pictures", "photo"},
      {home + "/Movies", "film"},
  };
  // Compared as whole paths, so a folder inside Pictures gets the plain folder. A known folder
  // keeps its own symbol even when coloured.
  for (const auto& [p, symbol] : known)
    if (p == path) return symbol;
  return coloured ? QStringLiteral("folder.fill") : QStringLiteral("folder");
}

std::vector<ListRow> rows(const Facts& f) {
  std::vector<ListRow> out;
  out.push_back(place("recents", "Recents", "clock", std::nullopt));
  out.push_back(head("Favourites"));
  // These rows stay together and in stored order, one for each favourite; the drop functions turn
  // a gap into a list index by subtracting the first such row.
  for (const QString& p : f.favourites) {
    const auto colour = FolderColour::of(p);
    const std::optional<QColor> tint = colour ? std::optional<QColor>(Theme::hex(*colour)) : std::nullopt;
    out.push_back(place("fav:" + p, Names::shown(lastPart(p)), favouriteSymbol(p, f.home, bool(colour)),
                        QUrl::fromLocalFile(p), tint));
  }
  out.push_back(head("Locations"));
  // Linux has no iCloud Drive: that row is left out.
  out.push_back(
      place("loc:" + f.home, f.demo ? QStringLiteral("Home") : lastPart(f.home), "house", QUrl::fromLocalFile(f.home)));
  for (const Volumes::Volume& v : f.volumes)
    out.push_back(place("loc:" + v.path, v.name, "externaldrive", QUrl::fromLocalFile(v.path)));
  out.push_back(place("bin", "Bin", "trash", QUrl::fromLocalFile(f.bin)));
  out.push_back(head("Tags"));
  for (const QString& t : f.tags) {
    const auto c = Tags::colour(t);
    out.push_back(ListRow{.id = "tag:" + t, .title = t, .height = 30, .dot = c ? Theme::same(*c) : Theme::off()});
  }
  return out;
}

std::optional<QString> chosen(const std::vector<ListRow>& rows, const Place& place, const QString& home,
                              const std::function<QString(const QString&)>& real) {
  // The id is formed from the tag without looking for its row, so it may name a tag the sidebar
  // does not list; highlight then changes nothing.
  if (place.isTag()) return "tag:" + place.tagName();
  if (place.isRecents()) return QStringLiteral("recents");
  const QString f = place.url().toLocalFile();
  std::optional<QString> best;
  qsizetype bestLength = -1;
  for (const ListRow& row : rows) {
    if (!row.url) continue;
    const QString own = row.url->toLocalFile();
    const QString r = real(own);
    // A row also stands for everything below its folder, except for "/" and the home folder, which
    // would otherwise light up for nearly every place. Those two match only when shown themselves.
    const bool candidate = r == f || (r != "/" && r != home && f.startsWith(r + '/'));
    // The longest own path wins; the first of equals.
    if (candidate && own.size() > bestLength) {
      // With favourites "/d/Docs" and "/d/Docs/Tax", the place "/d/Docs/Tax/May" fits both and the
      // second wins by length. The length is that of the row's own path, not the resolved one. If
      // home is also a favourite, the two paths are equal and the favourite wins, as it comes
      // earlier.
      best = row.id;
      bestLength = own.size();
    }
  }
  return best;
}

void highlight(std::vector<ListRow>& rows, const std::optional<QString>& id) {
  if (!id) return;
  for (ListRow& row : rows)
    if (row.id == *id) {
      row.style = ListRow::Style::grey;
      return;
    }
}

namespace {

// First and last favourite row, both inclusive, or none when there are no favourites.
std::optional<std::pair<int, int>> favouriteSpan(const std::vector<ListRow>& rows) {
  int first = -1, last = -1;
  for (int i = 0; i < int(rows.size()); ++i)
    if (rows[size_t(i)].id.startsWith(QLatin1String("fav:"))) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return std::nullopt;
  return std::make_pair(first, last);
}

}  // namespace

bool allowsBetween(const std::vector<ListRow>& rows, int g) {
  const auto span = favouriteSpan(rows);
  // The gap below the last favourite counts too: favourites in rows 2 to 4 accept gaps 2 to 5.
  return span && g >= span->first && g <= span->second + 1;
}

std::optional<QStringList> dropped(const QStringList& favourites, const std::vector<ListRow>& rows, int g,
                                   const QStringList& paths) {
  const auto span = favouriteSpan(rows);
  if (!span) return std::nullopt;
  QStringList list = favourites;
  // The gap becomes an index into the list, held between 0 and its size so that the insert is in
  // range.
  qsizetype b = std::min<qsizetype>(list.size(), std::max(0, g - span->first));
  for (const QString& p : paths) {
    const qsizetype k = list.indexOf(p);
    if (k >= 0) {
      list.removeAt(k);
      // Removing an entry ahead of the target shifts it one to the left. Dropping A from A, B, C
      // into the last gap starts with index 3, which becomes 2 after the removal, and gives B, C,
      // A.
      if (k < b) --b;
    }
    list.insert(b, p);
    // Stepping past the inserted path keeps several dropped folders in the order they came.
    ++b;
  }
  return list;
}

QStringList without(const QStringList& favourites, const QString& rowId) {
  QStringList out;
  // The id is rebuilt from each path the way rows made it, so the id of a row that is no favourite
  // removes nothing.
  for (const QString& p : favourites)
    if ("fav:" + p != rowId) out << p;
  return out;
}

}  // namespace SideRows
