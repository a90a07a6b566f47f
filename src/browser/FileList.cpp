/*
 * Works out the list of files that stand beside the gallery: which files are left over for it, how
 * each row looks and which paths are chosen after a click. The choice is a set of paths without
 * any order of its own. Positions, and the anchor of a range, therefore come from the order of the
 * shown files.
 */
#include "browser/FileList.h"

#include "files/Names.h"
#include "kit/Theme.h"

namespace FileList {

std::vector<Item> shown(const std::vector<Item>& files, int filter, const std::optional<QString>& only) {
  // With filter 0 and no tab the gallery already holds every file. With filter 1 or 2 and no tab
  // it holds only media, so all the files come here.
  if (filter == 0 && !only) return {};
  std::vector<Item> out;
  for (const Item& f : files)
    if (!only || f.tab() != *only) out.push_back(f);
  return out;
}

QString symbol(const QString& ext) {
  static const std::vector<std::pair<QStringList, QString>> table{
      {{"zip", "rar", "7z", "gz", "tar", "dmg", "pkg"}, "archivebox"},
      {{"mp3", "wav", "aif", "aiff", "m4a", "flac"}, "waveform"},
      {{"ttf", "otf", "woff", "woff2", "ttc"}, "textformat"},
      {{"xls", "xlsx", "csv", "numbers"}, "tablecells"},
      {{"key", "ppt", "pptx"}, "rectangle.on.rectangle"},
      {{"app"}, "square.grid.2x2"},
      {{"html", "htm", "css", "js", "json", "php", "swift", "py", "ts", "xml", "sh"},
       "chevron.left.forwardslash.chevron.right"},
  };
  // The extension is compared as it stands against lower-case entries, so it has to come in lower
  // case to be found.
  for (const auto& [ends, s] : table)
    if (ends.contains(ext)) return s;
  return QStringLiteral("doc.text");
}

QString title(const std::optional<QString>& folder, bool searching, const QString& diskName, const QString& bin) {
  if (!folder || searching) return QStringLiteral("Other files found");
  if (!bin.isEmpty() && *folder == bin) return QStringLiteral("Other files in Bin");
  const QString last = folder->section('/', -1);
  if (*folder == QLatin1String("/") || last.isEmpty()) return "Other files in " + diskName;
  return "Other files in " + Names::shown(last);
}

std::vector<ListRow> rows(const std::vector<Item>& shown, const QSet<QString>& choice, bool ruled, const QString& title,
                          bool showHidden) {
  std::vector<ListRow> out;
  if (shown.empty()) return out;
  // The ids "rule" and "files" are not absolute paths, so they cannot be mistaken for a file's
  // row, whose id is its path.
  if (ruled) out.push_back(ListRow{.id = "rule", .style = ListRow::Style::rule, .height = 29});
  out.push_back(ListRow{.id = "files", .title = title, .style = ListRow::Style::header, .height = 26});
  for (const Item& f : shown) {
    const QString s = symbol(f.ext());
    out.push_back(ListRow{.id = f.path(),
                          .title = f.name,
                          .style = choice.contains(f.path()) ? ListRow::Style::accent : ListRow::Style::plain,
                          .height = 27,
                          .icon = Theme::icon(s, 14),
                          .iconOn = Theme::icon(s, 14, QColor(Qt::white)),
                          .cloud = f.online,
                          .faint = showHidden && f.hidden(),
                          .url = f.url()});
  }
  return out;
}

std::optional<int> at(const std::vector<Item>& shown, const QSet<QString>& choice) {
  for (int i = 0; i < int(shown.size()); ++i)
    if (choice.contains(shown[size_t(i)].path())) return i;
  return std::nullopt;
}

QSet<QString> clicked(const std::vector<Item>& shown, const QSet<QString>& choice, const QString& id,
                      std::optional<Qt::KeyboardModifiers> modifiers) {
  const Qt::KeyboardModifiers m = modifiers.value_or(Qt::NoModifier);
  // Toggles one path and leaves the rest of the choice alone, including chosen paths that are not
  // in `shown`.
  if (m & Qt::ControlModifier) {
    QSet<QString> out = choice;
    if (out.contains(id))
      out.remove(id);
    else
      out.insert(id);
    return out;
  }
  if (m & Qt::ShiftModifier) {
    // The anchor is the chosen file that comes first, not the one chosen last.
    const auto anchor = at(shown, choice);
    std::optional<int> hit;
    for (int i = 0; i < int(shown.size()); ++i)
      if (shown[size_t(i)].path() == id) hit = i;
    // The range replaces the old choice. With a, b, c, d shown and b and d chosen, a Shift click
    // on c runs from b to c and lets go of d. The anchor may also lie below the click, hence the
    // min and max.
    if (anchor && hit) {
      QSet<QString> out;
      for (int i = std::min(*anchor, *hit); i <= std::max(*anchor, *hit); ++i) out.insert(shown[size_t(i)].path());
      return out;
    }
  }
  // Also reached by a Shift click when no shown file is chosen yet, or when the id is not among
  // the shown files.
  return {id};
}

}  // namespace FileList
