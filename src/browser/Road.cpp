/*
 * Turns the inputs and results of file commands into status sentences, and paths and moves into
 * what gets selected or renamed next. Nothing here keeps state: callers pass everything in and get
 * a value back, with an empty optional meaning there is nothing to do or ask. The text builders
 * share lastName for single items, and followed applies below to each favourite for each move.
 */
#include "browser/Road.h"

#include <QChar>
#include <QHash>

#include <algorithm>

#include "files/Item.h"
#include "files/Names.h"
#include "kit/Say.h"
#include "platform/Paths.h"

namespace Road {

QString problemTitle(qsizetype count) {
  if (count == 1) return QStringLiteral("One thing could not be done.");
  return QStringLiteral("%1 things could not be done.").arg(count);
}

QString problemText(const QStringList& lines) {
  // With 11 lines, the first eight are joined and the tail reads "and 3 more"; with exactly eight
  // there is no tail.
  if (lines.size() <= shownProblems) return lines.join(QLatin1Char('\n'));
  return lines.mid(0, shownProblems).join(QLatin1Char('\n')) +
         QStringLiteral("\nand %1 more").arg(lines.size() - shownProblems);
}

QString name(const std::vector<Item>& items) {
  if (items.size() == 1) return items.front().name;
  return Say::things(qint64(items.size()));
}

QString lastName(const QString& path) {
  // Trailing slashes go first, otherwise "/a/b/" would yield an empty name instead of "b". The
  // size check keeps a bare "/" from being chopped away.
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return Names::shown(p.mid(p.lastIndexOf(QLatin1Char('/')) + 1));
}

QString lastName(const QUrl& url) { return lastName(Paths::pathOf(url)); }

QString name(const QList<QUrl>& urls) {
  if (urls.size() == 1) return lastName(urls.front());
  return Say::things(urls.size());
}

QString madeText(const QList<QUrl>& made) {
  if (made.size() == 1) return QStringLiteral("Made ") + lastName(made.front());
  return QStringLiteral("Made %1 files").arg(made.size());
}

QString putText(bool copy, const QList<QUrl>& landed, const QUrl& folder) {
  const QString what = landed.size() == 1 ? lastName(landed.front()) : Say::things(landed.size());
  // All three values go into one arg call, which fills the places in a single pass, so a file name
  // that itself contains "%1" or "%2" stays as it is.
  return QStringLiteral("%1 %2 to %3")
      .arg(copy ? QStringLiteral("Copied") : QStringLiteral("Moved"), what, lastName(folder));
}

std::optional<QSet<QString>> chosen(const QList<QUrl>& urls, const QString& shownFolder,
                                    QString (*real)(const QString&)) {
  QSet<QString> out;
  // The root is the one folder whose path ends in a slash; an empty base keeps its children at
  // "/name" rather than "//name".
  const QString base = shownFolder == QLatin1String("/") ? QString() : shownFolder;
  QHash<QString, bool> inside;  // by parent: a batch has few parents and many items
  for (const QUrl& u : urls) {
    const QString p = Paths::pathOf(u);
    const QString parent = Paths::parentOf(p);
    auto known = inside.find(parent);
    if (known == inside.end()) known = inside.insert(parent, real(parent) == shownFolder);
    // Only what lies in the shown folder can be selected there; a name that merely matches
    // something of the shown folder would select an item the command never touched.
    if (!*known) continue;
    // Built on the shown path and not on the item's own, since the item may have been reached
    // through a link: with "/data/a" shown, an item "/link/x.txt" whose parent resolves there is
    // selected as "/data/a/x.txt".
    out.insert(base + QLatin1Char('/') + p.mid(p.lastIndexOf(QLatin1Char('/')) + 1));
  }
  if (out.isEmpty()) return std::nullopt;
  return out;
}

std::optional<QString> below(const QString& shown, const Moved& move) {
  const QString was = Paths::pathOf(move.from);
  if (shown == was) return Paths::pathOf(move.to);
  // The added slash keeps a move of "/a/b" from touching "/a/bc". The rest taken by mid still
  // starts with its slash, so "/a/b/d" after a move to "/c/b" becomes "/c/b/d".
  if (shown.startsWith(was + QLatin1Char('/'))) return Paths::pathOf(move.to) + shown.mid(was.size());
  return std::nullopt;
}

std::optional<QStringList> followed(const QStringList& favourites, const std::vector<Moved>& moves) {
  QStringList out = favourites;
  bool changed = false;
  for (const Moved& m : moves) {
    for (QString& f : out) {
      // Each move is tested against the already rewritten list, so a favourite moved from A to B
      // and then from B to C ends at C. The order of the moves therefore matters.
      if (auto now = below(f, m)) {
        f = *now;
        changed = true;
      }
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

std::optional<int> nextAfter(const std::vector<int>& selected, int count) {
  if (selected.empty()) return std::nullopt;
  // The largest index counts, so the selection may come in any order: {5, 2} out of 8 items gives
  // 6, while {7} out of 8 gives none.
  const int last = *std::max_element(selected.begin(), selected.end());
  if (last + 1 >= count || last < 0) return std::nullopt;
  return last + 1;
}

std::optional<Ending> ending(const QString& oldName, const QString& typed, bool isFolder) {
  if (typed == oldName || isFolder) return std::nullopt;
  const auto [oldBase, oldEnd] = Names::split(oldName, false);
  const auto [newBase, newEnd] = Names::split(typed, false);
  // Adding an ending to a name that had none asks nothing, and neither does a change such as
  // ".JPG" to ".jpg".
  if (oldEnd.isEmpty() || oldEnd.compare(newEnd, Qt::CaseInsensitive) == 0) return std::nullopt;
  Ending e;
  e.keep = QStringLiteral("Keep ") + oldEnd;
  if (newEnd.isEmpty()) {
    e.message = QStringLiteral("Keep %1 at the end of the name?").arg(oldEnd);
    e.keepName = typed + oldEnd;
    e.other = QStringLiteral("Remove it");
    e.otherName = typed;
  } else {
    e.message = QStringLiteral("Change %1 to %2?").arg(oldEnd, newEnd);
    // Only the ending is put back; the newly typed base is kept. With ".jpg" as the old ending,
    // ".png" as the new one and "trip" as the typed base, the first button gives "trip.jpg" and
    // the second the name as typed.
    e.keepName = newBase + oldEnd;
    e.other = QStringLiteral("Use ") + newEnd;
    e.otherName = typed;
  }
  return e;
}

std::optional<QString> tagName(const QString& typed, QString* refusal) {
  // Trimming comes before the control character test, so a tab or line break at either end is
  // dropped silently and only one inside the name is refused.
  const QString text = typed.trimmed();
  if (text.isEmpty()) return std::nullopt;
  const bool control = std::any_of(text.begin(), text.end(), [](QChar c) {
    // The line and paragraph separators have Unicode categories of their own, so the control
    // category alone would let them through.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  });
  if (control) {
    // Written only for a refused name; an empty one leaves it untouched, which lets the caller
    // tell the two empty results apart. A null pointer is allowed.
    if (refusal) *refusal = QStringLiteral("A tag name cannot hold a line break, a tab or another control character.");
    return std::nullopt;
  }
  return text;
}

}  // namespace Road
