// The gallery's four searches, built from find, walk and the noise rules.
#include "files/Disk.h"
#include "files/Spotlight.h"
#include "files/SpotlightQuery.h"
#include "platform/Fs.h"

#include <QDir>
#include <QSet>

#include <algorithm>

#include <dirent.h>

namespace Spotlight {

namespace {

// Paths become items, in order; paths that give no item are dropped.
std::vector<Item> itemsOf(const QStringList& paths, bool mediaOnly) {
  // With mediaOnly the result can be shorter than the paths given, so callers that cut to a limit
  // first may end up below it.
  return Disk::withoutDownloading([&] {
    std::vector<Item> out;
    out.reserve(std::size_t(paths.size()));
    for (const QString& p : paths)
      if (auto item = Item::init(p); item && (!mediaOnly || item->isMedia())) out.push_back(std::move(*item));
    return out;
  });
}

// first() requires n to lie within the list, hence the size test; n must not be negative, so
// newestMedia clamps its limit.
QStringList head(const QStringList& list, qsizetype n) { return list.size() <= n ? list : list.first(n); }

// Every word occurs in the name, caring for neither case nor accents.
bool holdsAll(const QString& name, const QStringList& foldedWords) {
  // The words must already be folded the same way. This is a plain substring test, so an asterisk
  // in a word stands for itself, and an empty word list would accept every name.
  const QString n = folded(name);
  return std::all_of(foldedWords.begin(), foldedWords.end(), [&](const QString& w) { return n.contains(w); });
}

}  // namespace

// Starts with &&, so it can only follow another clause. A negative count would produce "--", which
// the parser rejects.
QString since(int days) { return QStringLiteral(" && kMDItemFSContentChangeDate >= $time.today(-%1)").arg(days); }

QString quoted(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\\' || c == u'"' || c == u'*') out += u'\\';
    out += c;
  }
  return out;
}

// Widens the time window until enough paths survive the noise filter; -1 stands for no date limit.
// With a limit of 150, 40 hits in 7 days and 180 in 30, it stops at 30.
std::vector<Item> newestMedia(const QString& folder, int limit, const Stop& stop) {
  const QString clause = QString::fromLatin1(media);
  QStringList list;
  for (int days : {7, 30, 120, 500, -1}) {
    // Asks for far more than the limit because noise is removed only afterwards.
    QStringList paths = find(days < 0 ? clause : clause + since(days), {folder}, 20000, stop);
    paths.removeIf([&](const QString& p) { return isNoise(p, folder); });
    // Replaces the earlier result instead of adding to it, since the wider window covers the
    // narrower one again.
    list = std::move(paths);
    if (list.size() >= limit) break;
  }
  if (stop.stopped()) return {};
  std::vector<Item> items = itemsOf(head(list, std::max(0, limit)), true);
  // Any item at all is enough to skip the slow walk, even if there are fewer than the limit.
  if (!items.empty()) return items;

  static const QSet<QString> notLookedFor{QStringLiteral("pdf"), QStringLiteral("psd"), QStringLiteral("psb")};
  items = walk(
      folder, 3.0,
      [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString ext = dot >= 0 ? name.mid(dot + 1).toLower() : QString();
        return !ext.isEmpty() && Item::kindOf(ext) != Kind::other && !notLookedFor.contains(ext);
      },
      stop);
  std::erase_if(items, [](const Item& i) { return !i.isMedia(); });
  // The walk answers in its own order, so newest first has to be established here, before the cut.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.modified > b.modified; });
  if (items.size() > std::size_t(std::max(0, limit))) items.resize(std::size_t(std::max(0, limit)));
  return items;
}

// Widens its window like newestMedia but ends at 60 days and has no walk to fall back on, so a
// quiet period gives a short or empty list.
std::vector<Item> recents(const Stop& stop) {
  const QString home = QDir::homePath();
  const QStringList scopes = workFolders();
  const QString clause = QString::fromLatin1(media);
  const QString cloud = home + QStringLiteral("/Library/CloudStorage");
  const QString mobile = home + QStringLiteral("/Library/Mobile Documents");
  QStringList list;
  for (int days : {3, 14, 60}) {
    QStringList paths = find(clause + since(days), scopes, 20000, stop);
    // Cloud folders are judged as if they lay in home, so "Library" in their path is no noise.
    paths.removeIf([&](const QString& p) {
      QString seen = p;
      // Changes only the copy that is judged; the path itself is kept. A file in
      // Library/CloudStorage/X is tested as if it were in X directly below home.
      seen.replace(cloud, home).replace(mobile, home);
      return isNoise(seen, home);
    });
    list = std::move(paths);
    if (list.size() >= 200) break;
  }
  if (stop.stopped()) return {};
  return itemsOf(head(list, 200), true);
}

std::vector<Item> tagged(const QString& tag, const Stop& stop) {
  const QString text = QStringLiteral("kMDItemUserTags == \"") + quoted(tag) + u'"';
  const QStringList paths = find(text, workFolders(), 3000, stop);
  if (stop.stopped()) return {};
  std::vector<Item> items = itemsOf(paths, false);
  // Checks the tags of the finished item once more for the exact text.
  std::erase_if(items, [&](const Item& i) { return !i.tags.contains(tag); });
  return items;
}

std::vector<Item> named(const QString& text, const QString& folder, const Stop& stop) {
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  // Blank text has to end here, because without words holdsAll would accept every name.
  if (words.isEmpty()) return {};
  QStringList clauses;
  QStringList foldedWords;
  for (const QString& w : words) {
    // One clause per word, so "red car" also finds "Car, dark red".
    clauses << QStringLiteral("kMDItemFSName == \"*") + quoted(w) + QStringLiteral("*\"cd");
    foldedWords << folded(w);
  }

  const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
  QStringList direct;
  {
    // The block ends the lifetime of off right after the listing, before the query starts.
    Fs::DownloadsOff off;
    const QByteArray where = Fs::encodeName(folder);
    // A folder that can't be opened just contributes no direct children.
    if (DIR* d = opendir(where.constData())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;  // also "." and ".."
        const QString name = Fs::decodeName(QByteArray(e->d_name));
        if (holdsAll(name, foldedWords)) direct << base + name;
      }
      closedir(d);
    }
  }

  QStringList hits = find(clauses.join(QStringLiteral(" && ")), {folder}, 4000, stop);
  hits.removeIf([&](const QString& p) { return isNoise(p, folder); });
  // Direct children don't count here: the walk runs whenever the query left nothing after the
  // noise filter.
  if (hits.isEmpty() && !stop.stopped()) {
    for (const Item& i : walk(
             folder, 3.0, [&](const QString& name) { return holdsAll(name, foldedWords); }, stop))
      hits << i.path();
  }
  if (stop.stopped()) return {};

  QStringList joined;
  QSet<QString> seen;
  // A direct child may turn up again among the hits. The first occurrence wins, so children stay
  // in front; only the hits are capped.
  for (const QString& p : direct + head(hits, 1500)) {
    if (seen.contains(p)) continue;
    seen.insert(p);
    joined << p;
  }
  return itemsOf(joined, false);
}

}  // namespace Spotlight
