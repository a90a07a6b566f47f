#include "files/Listing.h"

#include "files/Names.h"
#include "platform/Collation.h"
#include "platform/Fs.h"
#include "platform/Queues.h"
#include "platform/Words.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <dirent.h>

namespace Listing {

namespace {

constexpr std::size_t chunk = 64;

// An open folder, closed when it goes.
struct OpenFolder {
  DIR* d = nullptr;
  explicit OpenFolder(const QByteArray& path) : d(::opendir(path.constData())) {}
  ~OpenFolder() {
    if (d) ::closedir(d);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd() const { return d ? ::dirfd(d) : -1; }
};

// A folder's names held in one block, each ending in a zero byte: a name of its own for each
// of 200,000 entries would cost more than the name.
struct NameList {
  QByteArray bytes;
  std::vector<std::uint32_t> starts;

  std::size_t size() const { return starts.size(); }
  // The name, as a view into the block (zero-terminated, as the system calls want).
  QByteArray operator[](std::size_t i) const {
    const std::uint32_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : std::uint32_t(bytes.size() - 1);
    return QByteArray::fromRawData(bytes.constData() + starts[i], end - starts[i]);
  }
};

// The names in an open folder that the name rule lets through (read as bytes: "Icon\r" and
// the leading dot are plain ASCII).
std::shared_ptr<NameList> visibleNames(const OpenFolder& folder, bool showing) {
  auto out = std::make_shared<NameList>();
  while (dirent* e = ::readdir(folder.d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    if ((n[0] == '.' && !showing) || std::strcmp(n, "Icon\r") == 0) continue;
    out->starts.push_back(std::uint32_t(out->bytes.size()));
    out->bytes.append(n, qsizetype(std::strlen(n) + 1));
  }
  return out;
}

QByteArray folderBytes(const QString& folder) {
  QByteArray bytes = Fs::encodeName(folder);
  while (bytes.size() > 1 && bytes.endsWith('/')) bytes.chop(1);
  return bytes;
}

QByteArray child(const QByteArray& folder, const QByteArray& name) {
  return folder == "/" ? folder + name : folder + '/' + name;
}

bool visibleName(const QString& name, bool showing) {
  if (name == QLatin1String("Icon\r")) return false;
  return showing || !name.startsWith(QLatin1Char('.'));
}

// The Finder order of a listing's names, worked out on another thread while the entries are
// examined. Whoever comes first does it: the reader never waits for a job that a busy pool has
// not started.
struct NameOrder {
  std::shared_ptr<const NameList> names;
  std::vector<std::size_t> ranks;
  std::atomic<bool> claimed{false};
  std::mutex lock;
  std::condition_variable doneSignal;
  bool done = false;

  void run() {
    std::vector<QString> shown;
    shown.reserve(names->size());
    for (std::size_t i = 0; i < names->size(); ++i) shown.push_back(Names::shown(Fs::decodeName((*names)[i])));
    std::vector<std::size_t> out;
    Collation::order(std::move(shown), {}, &out);
    std::lock_guard hold(lock);
    ranks = std::move(out);
    done = true;
    doneSignal.notify_all();
  }
  static void start(const std::shared_ptr<NameOrder>& order) {
    Queues::async(Queues::userInitiated(), [order] {
      if (!order->claimed.exchange(true)) order->run();
    });
  }
  const std::vector<std::size_t>& wait() {
    if (!claimed.exchange(true)) run();
    std::unique_lock hold(lock);
    doneSignal.wait(hold, [&] { return done; });
    return ranks;
  }
};

// By rank, then by the path's bytes, then by listing order.
void sortByRank(std::vector<Item>& items, std::vector<std::size_t>& ranks) {
  if (items.size() < 2) return;
  std::vector<QByteArray> ties;
  ties.reserve(items.size());
  for (const Item& item : items) ties.push_back(Fs::encodeName(item.path()));
  std::vector<std::size_t> idx(items.size());
  std::iota(idx.begin(), idx.end(), std::size_t(0));
  std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
    if (ties[a] != ties[b]) return ties[a] < ties[b];
    return a < b;
  });
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : idx) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

void sortByName(std::vector<Item>& items) {
  if (items.size() < 2) return;
  std::vector<QString> keys;
  std::vector<QByteArray> ties;
  keys.reserve(items.size());
  ties.reserve(items.size());
  for (const Item& item : items) {
    keys.push_back(item.name);
    ties.push_back(Fs::encodeName(item.path()));
  }
  std::vector<std::size_t> order = Collation::order(keys, ties);
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace

bool visible(const QString& name) { return visibleName(name, showHidden.load()); }

bool hiddenFlag(const QString& path) {
  auto st = Fs::lstat(path, true);
  return st && (st->flags & Fs::hiddenFlag);
}

Result read(const QUrl& folder, bool rankMedia) { return read(folder.toLocalFile(), rankMedia); }

Result read(const QString& folder, bool rankMedia) {
  const bool showing = showHidden.load();
  const QByteArray dir = folderBytes(folder);
  const OpenFolder open(dir);
  Result result;
  if (!open.d) {
    result.problem =
        errno == EACCES || errno == EPERM ? Words::local(QString::fromUtf8(notAllowed)) : QString::fromUtf8(gone);
    return result;
  }
  const std::shared_ptr<const NameList> kept = visibleNames(open, showing);

  const std::size_t n = kept->size();
  std::shared_ptr<NameOrder> order;
  if (rankMedia) {
    order = std::make_shared<NameOrder>();
    order->names = kept;
    NameOrder::start(order);
  }
  // The entries are examined into one list that then becomes the media list in place (a folder
  // of pictures is mostly media), so no second list as long as the folder is made.
  std::vector<Item> cells(n);
  std::vector<char> examined(n, 0);
  Queues::apply((n + chunk - 1) / chunk, [&](std::size_t k) {
    const std::size_t end = std::min(n, (k + 1) * chunk);
    for (std::size_t i = k * chunk; i < end; ++i) {
      const QByteArray name = (*kept)[i];
      if (auto item = Item::initAt(open.fd(), name, Fs::decodeName(child(dir, name)))) {
        cells[i] = std::move(*item);
        examined[i] = 1;
      }
    }
  });

  // The folder's user-hidden list is read once for the whole listing.
  const auto hidden = showing ? nullptr : Fs::hiddenNames(dir);
  for (std::size_t i = 0; hidden && i < n; ++i)
    if (examined[i] && hidden->count((*kept)[i])) examined[i] = 0;
  static const std::vector<std::size_t> none;
  const std::vector<std::size_t>& ranks = order ? order->wait() : none;
  std::vector<std::size_t> folderRanks, fileRanks;
  // Each list is made at its final size: growing a list of 200,000 items leaves half its room unused.
  std::size_t counts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i)
    if (examined[i]) ++counts[cells[i].kind == Kind::folder ? 0 : cells[i].isMedia() ? 1 : 2];
  result.folders.reserve(counts[0]);
  result.files.reserve(counts[2]);
  if (order) result.mediaRanks.reserve(counts[1]);
  std::size_t mediaCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!examined[i]) continue;
    Item& item = cells[i];
    switch (item.kind) {
      case Kind::folder:
        result.folders.push_back(std::move(item));
        if (order) folderRanks.push_back(ranks[i]);
        break;
      case Kind::picture:
      case Kind::video:
      case Kind::design:
        // Moved down over the places already emptied; the order stays the listing's.
        if (mediaCount != i) cells[mediaCount] = std::move(item);
        ++mediaCount;
        if (order) result.mediaRanks.push_back(ranks[i]);
        break;
      case Kind::other:
        result.files.push_back(std::move(item));
        if (order) fileRanks.push_back(ranks[i]);
        break;
    }
  }
  cells.resize(mediaCount);
  if (mediaCount != n) cells.shrink_to_fit();
  result.media = std::move(cells);
  if (order) {
    sortByRank(result.folders, folderRanks);
    sortByRank(result.files, fileRanks);
  } else {
    sortByName(result.folders);
    sortByName(result.files);
  }
  return result;
}

std::vector<Item> subfolders(const QUrl& folder) { return subfolders(folder.toLocalFile()); }

std::vector<Item> subfolders(const QString& folder) {
  const bool showing = showHidden.load();
  const QByteArray dir = folderBytes(folder);
  const OpenFolder open(dir);
  std::vector<Item> out;
  if (!open.d) return out;
  // Only a folder or a link can lead to a folder: a regular file (a Finder alias file too) never
  // does, so the names of a folder of 200,000 pictures are neither kept nor examined.
  std::vector<QByteArray> candidates;
  while (dirent* e = ::readdir(open.d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
    candidates.emplace_back(n);
  }
  const auto hidden = showing ? nullptr : Fs::hiddenNames(dir);
  std::vector<QByteArray> kept;
  kept.reserve(candidates.size());
  for (QByteArray& name : candidates) {
    if (!visibleName(Fs::decodeName(name), showing)) continue;
    if (hidden && hidden->count(name)) continue;
    kept.push_back(std::move(name));
  }
  // Examined relative to the open folder and in chunks side by side, as a listing is: a
  // column of 5,000 sibling folders waited for them one path at a time.
  const std::size_t n = kept.size();
  std::vector<std::optional<Item>> cells(n);
  Queues::apply((n + chunk - 1) / chunk, [&](std::size_t k) {
    const std::size_t end = std::min(n, (k + 1) * chunk);
    for (std::size_t i = k * chunk; i < end; ++i)
      cells[i] = Item::initAt(open.fd(), kept[i], Fs::decodeName(child(dir, kept[i])));
  });
  for (std::optional<Item>& item : cells)
    if (item && item->kind == Kind::folder) out.push_back(std::move(*item));
  sortByName(out);
  return out;
}

}  // namespace Listing
