/*
 * Splits a place into the clickable parts of the path bar. `parts` asks `root` for the best-known
 * starting folder, then walks the rest of the path and gives every further part the URL reached so
 * far. Tags, Recents and searches become words without a URL. The roots lie inside one another, so
 * the order in which `root` tests them decides the answer.
 */
#include "browser/Crumbs.h"

#include "files/Names.h"

namespace Crumbs {

namespace {

// The slash is added before comparing so that "/a/bc" is not taken to be within "/a/b". An empty
// `top` matches nothing; without that test it would become "/" and match every absolute path.
bool within(const QString& path, const QString& top) {
  return !top.isEmpty() && (path == top || path.startsWith(top.endsWith('/') ? top : top + '/'));
}

// The first component of `path` below `base` (which ends in "/"), or "" when there is none.
QString firstBelow(const QString& path, const QString& base) {
  if (!path.startsWith(base)) return QString();
  return path.mid(base.size()).section('/', 0, 0);
}

}  // namespace

std::pair<QString, QString> root(const QString& path, const Machine& m) {
  // The Bin lies inside the home folder, but its own files and info folders are no places.
  if (within(path, m.bin)) return {QStringLiteral("Bin"), m.bin};
  if (m.dropbox && within(path, *m.dropbox)) return {QStringLiteral("Dropbox"), *m.dropbox};
  const QString cloud = m.home + QStringLiteral("/Library/CloudStorage/");
  // With home "/Users/a", a path under "/Users/a/Library/CloudStorage/GoogleDrive-x" is rooted at
  // that provider folder. The CloudStorage folder itself has nothing below the base and falls
  // through to home.
  if (const QString provider = firstBelow(path, cloud); !provider.isEmpty()) {
    const QString title =
        provider.startsWith(QLatin1String("GoogleDrive-")) ? QStringLiteral("Google Drive") : provider;
    return {title, cloud + provider};
  }
  const QString icloud = m.home + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
  if (within(path, icloud)) return {QStringLiteral("iCloud Drive"), icloud};
  // Comes after Dropbox and the cloud folders, since home would also match those that lie inside
  // it and hide their titles.
  if (within(path, m.home))
    return {m.demo ? QStringLiteral("Home") : m.home.section('/', -1, -1, QString::SectionSkipEmpty), m.home};
  if (m.demoHome != m.home && within(path, m.demoHome)) return {QStringLiteral("Home"), m.demoHome};
  for (const QString& v : m.volumes) {
    const QString base = v.endsWith('/') ? v : v + '/';
    if (const QString volume = firstBelow(path, base); !volume.isEmpty()) return {volume, base + volume};
  }
  return {m.diskName, QStringLiteral("/")};
}

std::vector<CrumbView::Part> parts(const Place& place, const QString& search, const Machine& m) {
  std::vector<CrumbView::Part> out;
  if (place.isTag()) {
    out.push_back({QStringLiteral("Tag: ") + place.tagName(), std::nullopt});
  } else if (place.isRecents()) {
    out.push_back({QStringLiteral("Recents"), std::nullopt});
  } else {
    const QString path = place.url().toLocalFile();
    const auto [title, top] = root(path, m);
    out.push_back({title, QUrl::fromLocalFile(top)});
    // For the root "/" one character is cut. For any other root the rest starts with a slash, and
    // the empty piece this makes is skipped by the split.
    const QString rest = path.mid(top == QLatin1String("/") ? 1 : top.size());
    QString running = top;
    for (const QString& piece : rest.split('/', Qt::SkipEmptyParts)) {
      running = running.endsWith('/') ? running + piece : running + '/' + piece;
      out.push_back({Names::shown(piece), QUrl::fromLocalFile(running)});
    }
  }
  if (!search.isEmpty()) {
    // A search keeps just the deepest part as its context: Home, Pics, Trip with a search for
    // "sea" becomes Trip, then "Search: sea".
    CrumbView::Part last = out.empty() ? CrumbView::Part{QString(), std::nullopt} : out.back();
    out = {last, {QStringLiteral("Search: ") + search, std::nullopt}};
  }
  return out;
}

}  // namespace Crumbs
