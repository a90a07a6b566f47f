#pragma once
// Metadata searches: one query that answers paths newest first, a walk limited in time for
// when the query finds nothing, the noise rules, the folders Recents and tags look in, and
// the gallery's four searches built from them. Everything is synchronous and runs on any
// thread; callers stay off the main thread.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "files/Item.h"

namespace Spotlight {

// Lets a caller abandon a search it no longer wants: the running scan or walk stops soon
// and the search answers nothing more. Copies share one flag.
class Stop {
public:
  Stop() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void stop() const { flag_->store(true, std::memory_order_relaxed); }
  bool stopped() const { return flag_->load(std::memory_order_relaxed); }

private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// The timing hook: receives one line per query ("search, 150 asked: 12 ms"). Reading and
// replacing it are safe against queries running on other threads.
using LogHook = std::function<void(const QString&)>;
LogHook log();
void setLog(LogHook hook);

// Paths matching the query below the scopes, newest content change first, at most limit.
// A text that is not a query gives nothing. Each call logs one timing line.
QStringList find(const QString& query, const QStringList& scopes, int limit, const Stop& stop = Stop());

// Items below the folder whose names match, in walk order, at most 5000; looks at the clock
// every 256 entries and stops after `seconds`. Noise folders are not entered.
std::vector<Item> walk(const QString& folder, double seconds, const std::function<bool(const QString&)>& match,
                       const Stop& stop = Stop());
std::vector<Item> walk(const QString& folder, const std::function<bool(const QString&)>& match);

// Whether a path below root lies inside a noise folder, or is itself a dot entry.
bool isNoise(const QString& path, const QString& root);
// Whether a single name is pruned by walks and scans (hidden, packages, libraries, …).
bool prunes(const QString& name);
// Whether anything inside a folder of this name is noise (the pruned names, and caches and
// worktrees).
bool noiseName(const QString& name);

// The folders Recents and tag searches look in: the user's desktop, documents, downloads,
// pictures and videos folders, then the cloud folders, those that exist.
QStringList workFolders();

// Scans of a scope are kept this long, so successive day windows walk a tree once.
inline constexpr int scanKeptMs = 5000;
// Drops every kept scan (tests, and callers that know the disk changed).
void forgetScans();
// Drops the kept scans that hold any of these changed folders.
void forgetScans(const QStringList& changed);

// --- The gallery's searches ---

// Pictures, movies and Illustrator artwork.
inline constexpr const char* media =
    "(kMDItemContentTypeTree == \"public.image\" || kMDItemContentTypeTree == \"public.movie\""
    " || kMDItemContentTypeTree == \"com.adobe.illustrator.ai-image\")";
// " && kMDItemFSContentChangeDate >= $time.today(-N)".
QString since(int days);
// User text made safe inside a quoted query string: backslash, double quote and asterisk
// are escaped.
QString quoted(const QString& text);

// The newest media anywhere below the folder, newest first, at most limit.
std::vector<Item> newestMedia(const QString& folder, int limit = 150, const Stop& stop = Stop());
// Up to 200 media items changed most recently in the work folders.
std::vector<Item> recents(const Stop& stop = Stop());
// Everything in the work folders that carries the tag (exact name), newest change first.
std::vector<Item> tagged(const QString& tag, const Stop& stop = Stop());
// Children of the folder whose names hold every word, then search hits below it.
std::vector<Item> named(const QString& text, const QString& folder, const Stop& stop = Stop());

}  // namespace Spotlight
