#pragma once
// The texts and small decisions of the pane's file commands, kept apart from the pane so they
// are plain functions of their inputs: the problem sheet, the names a status text uses, what
// is selected after a command, favourites that follow a moved folder, the question about a
// file's ending on rename, and the rule for a typed tag name.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

#include "actions/Outcome.h"

struct Item;

namespace Road {

// How many problem lines the sheet lists before it counts the rest.
inline constexpr int shownProblems = 8;

// "One thing could not be done." or "<n> things could not be done."
QString problemTitle(qsizetype count);
// The first eight lines, then "and <n> more" for the others.
QString problemText(const QStringList& lines);

// The display name of a single item, else "<n> items".
QString name(const std::vector<Item>& items);
// The shown last path component of a single URL, else "<n> items".
QString name(const QList<QUrl>& urls);
// The shown last path component of a path or URL.
QString lastName(const QString& path);
QString lastName(const QUrl& url);

// "Made <shown name>" for one made file, else "Made <k> files".
QString madeText(const QList<QUrl>& made);

// The done text of a copy or move into a folder: "<Copied|Moved> <what> to <folder name>".
// <what> names what came through (not what was asked for): the one landed item's name, else
// "<k> items" with k the number that came through.
QString putText(bool copy, const QList<QUrl>& landed, const QUrl& folder);

// The paths the next listing of the shown folder selects: the URLs that lie in it (their
// parent, resolved by `real`, is the shown folder), under the shown folder's own path; none
// when no URL lies in it.
std::optional<QSet<QString>> chosen(const QList<QUrl>& urls, const QString& shownFolder,
                                    QString (*real)(const QString&));

// The favourites with every moved folder (and everything inside it) under its new path, or none
// when no favourite changed.
std::optional<QStringList> followed(const QStringList& favourites, const std::vector<Moved>& moves);
// The path a place at `shown` has after the move: the move's new path and the rest of `shown`
// below the old path, or none when `shown` is neither the moved item nor inside it.
std::optional<QString> below(const QString& shown, const Moved& move);

// The item after the last selected one, which the gallery selects once binned items have gone;
// none when nothing was selected or the last selected item was the last one.
std::optional<int> nextAfter(const std::vector<int>& selected, int count);

// The question asked before a rename changes or drops a file's ending.
struct Ending {
  QString message;
  QString keep;       // first button: "Keep <old ending>"
  QString keepName;   // the name it applies
  QString other;      // second button: "Remove it" or "Use <new ending>"
  QString otherName;  // the name it applies
};
// None when no question is needed: the name is unchanged, the item is a folder, it has no
// ending, or only the letter case of the ending changes.
std::optional<Ending> ending(const QString& oldName, const QString& typed, bool isFolder);

// A typed tag name: trimmed of blanks and line breaks at both ends; none when nothing is left.
// A name that still holds a line break, tab or another control character is refused: `refusal`
// then receives the sentence and the result is none.
std::optional<QString> tagName(const QString& typed, QString* refusal);

}  // namespace Road
