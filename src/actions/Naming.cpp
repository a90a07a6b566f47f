// Renames, new folders and groups inside one folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "actions/ActionPaths.h"
#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/Listing.h"
#include "files/Names.h"

namespace FileActions {

using namespace paths;

std::optional<Moved> rename(const QUrl& itemUrl, const QString& typed) {
  const QString item = of(itemUrl);
  const QString current = lastName(item);
  const bool dotAllowed = current.startsWith(QLatin1Char('.')) || Listing::showHidden.load();
  const std::optional<QString> name = Names::cleaned(typed, dotAllowed);
  if (!name) throw Problem(QStringLiteral("That name cannot be used."));
  if (sameText(*name, current)) return std::nullopt;
  const QString target = join(parent(item), *name);
  // Only a change of letter case on a disk that ignores case uses a plain rename: there both
  // names lead to the one file. Two hard links of one file are two names and stay apart.
  if (caseFolded(item, target)) {
    if (std::rename(raw(item).constData(), raw(target).constData()) != 0) throw PosixError(errno);
    return Moved{url(item), url(target)};
  }
  try {
    exclusiveMove(itemUrl, url(target));
  } catch (const PosixError& e) {
    if (e.code() == EEXIST)
      throw Problem(QStringLiteral("Something in this folder is already called %1.").arg(Names::shown(*name)));
    throw;
  }
  return Moved{url(item), url(target)};
}

QUrl newFolder(const QUrl& folderUrl, const QString& name) {
  const QString folder = of(folderUrl);
  for (int i = 0; i < 50; ++i) {
    const QString target = join(folder, Names::free(name, true, taken(folder)));
    if (::mkdir(raw(target).constData(), 0755) == 0) return url(target);
    if (errno != EEXIST) throw PosixError(errno);
  }
  throw Problem(QStringLiteral("No free name could be found."));
}

std::pair<QUrl, Outcome> group(const QList<QUrl>& items, const QUrl& folderUrl, const QString& name) {
  const QUrl made = newFolder(folderUrl, name);
  Outcome out;
  for (const QUrl& item : items) {
    try {
      out.moved.push_back(place(item, made));
    } catch (...) {
      out.problems << line(item, std::current_exception());
    }
  }
  if (out.moved.empty()) {
    ::rmdir(raw(of(made)).constData());
    throw Problem(out.problems.isEmpty() ? QStringLiteral("Nothing could be moved.") : out.problems.first());
  }
  return {made, out};
}

}  // namespace FileActions
