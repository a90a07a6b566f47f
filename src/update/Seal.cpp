#include "update/Seal.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Copy.h"
#include "platform/Fs.h"
#include "platform/Plist.h"
#include "platform/Queues.h"
#include "update/Crypto.h"

namespace Seal {

namespace {

constexpr qint64 maxManifest = 16 << 20;
constexpr off_t mapFrom = 4 << 20;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

int openPlain(const QString& path) {
  return ::open(Fs::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// The whole of a small regular file; none when it is missing, not regular or too large.
std::optional<QByteArray> readSmall(const QString& path, qint64 cap) {
  Fd f(openPlain(path));
  struct stat st {};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap) return std::nullopt;
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > cap) return std::nullopt;
  }
  return bytes;
}

// What a walk of the bundle found: regular files by their path under "Contents", and the
// first entry that may not be in a bundle at all.
struct Found {
  QSet<QString> files;
  QHash<QString, qint64> sizes;
  std::optional<QString> odd;
};

void walk(const QString& folder, const QString& relative, Found& found) {
  DIR* dir = ::opendir(Fs::encodeName(folder).constData());
  if (!dir) {
    if (!found.odd) found.odd = relative.isEmpty() ? QStringLiteral("Contents") : relative;
    return;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> hold(dir, ::closedir);
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray raw(e->d_name);
    if (raw == "." || raw == "..") continue;
    const QString name = Fs::decodeName(raw);
    const QString path = folder + '/' + name;
    const QString rel = relative.isEmpty() ? name : relative + '/' + name;
    const auto st = Fs::lstat(path, false);
    if (!st) {
      if (!found.odd) found.odd = rel;
    } else if (st->isDir()) {
      walk(path, rel, found);
    } else if (st->isRegular()) {
      found.files.insert(rel);
      found.sizes.insert(rel, st->size);
    } else if (!found.odd) {
      found.odd = rel;
    }
  }
}

}  // namespace

std::optional<std::vector<Entry>> entries(const QByteArray& manifest) {
  const auto parsed = Plist::parse(manifest);
  if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariant files = parsed->toMap().value(QStringLiteral("files2"));
  if (files.typeId() != QMetaType::QVariantMap) return std::nullopt;
  std::vector<Entry> out;
  const QVariantMap map = files.toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    Entry e;
    e.path = it.key();
    if (it.value().typeId() == QMetaType::QVariantMap) {
      const QVariantMap d = it.value().toMap();
      const QVariant hash = d.value(QStringLiteral("hash2"));
      if (hash.typeId() == QMetaType::QByteArray) e.hash = hash.toByteArray();
      const QVariant optional = d.value(QStringLiteral("optional"));
      e.optional = optional.typeId() == QMetaType::Bool && optional.toBool();
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool plainPath(const QString& path) {
  if (path.isEmpty() || path.startsWith('/')) return false;
  const QStringList parts = path.split('/');
  for (const QString& p : parts)
    if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..")) return false;
  return parts.first() != QLatin1String("_CodeSignature");
}

bool signedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
  Crypto* crypto = Crypto::get();
  return crypto && crypto->ed25519(data, signature, publicKey);
}

namespace {

// A fresh SHA-256 digest; null without the signature module.
std::unique_ptr<Crypto::Sha256> sha256() {
  Crypto* crypto = Crypto::get();
  return crypto ? crypto->sha256() : nullptr;
}

// Hashes the open regular file and hands every piece to `sink` on the way (which may write it
// elsewhere). A large file is mapped, so its bytes are hashed where the page cache holds them
// instead of copied out first; small ones are read, since mapping many at once makes the
// threads queue on the address space.
std::optional<QByteArray> digest(int fd, const struct stat& st,
                                 const std::function<bool(const char*, std::size_t)>& sink) {
  const auto hash = sha256();
  if (!hash) return std::nullopt;
  auto take = [&](const char* p, std::size_t n) { return hash->add(p, n) && (!sink || sink(p, n)); };
  void* map =
      st.st_size >= mapFrom ? ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  if (map != MAP_FAILED) {
    ::madvise(map, std::size_t(st.st_size), MADV_SEQUENTIAL | MADV_WILLNEED);
    bool ok = true;
    constexpr std::size_t piece = 1 << 20;
    for (std::size_t at = 0; ok && at < std::size_t(st.st_size); at += piece)
      ok = take(static_cast<const char*>(map) + at, std::min(piece, std::size_t(st.st_size) - at));
    ::munmap(map, std::size_t(st.st_size));
    if (!ok) return std::nullopt;
    // A file that grew since its size was read is not the file that was hashed.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || after.st_size != st.st_size) return std::nullopt;
  } else {
    constexpr std::size_t size = 256 << 10;
    thread_local std::unique_ptr<char[]> buffer(new char[size]);
    for (;;) {
      const ssize_t n = ::read(fd, buffer.get(), size);
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      if (!take(buffer.get(), std::size_t(n))) return std::nullopt;
    }
  }
  return hash->finish();
}

bool writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

// Copies `n` bytes at most from `in` to `out` at their current offsets: in the kernel where the
// two file systems allow it (`kernel` goes false for good where they do not), else through a
// buffer. The bytes copied, 0 at the end, -1 on failure.
ssize_t copySome(int in, int out, std::size_t n, bool& kernel) {
  if (kernel) {
    const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr, n, 0);
    if (done >= 0) return done;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) return -1;
    kernel = false;
  }
  thread_local std::unique_ptr<char[]> buffer(new char[256 << 10]);
  const ssize_t r = ::read(in, buffer.get(), std::min<std::size_t>(n, 256 << 10));
  if (r <= 0) return r;
  return writeAll(out, buffer.get(), std::size_t(r)) ? r : -1;
}

// Copies a regular file to a new file and hashes what the new file holds; its permission bits
// are kept, without set-id bits and writable by the owner. A large file is hashed on a second
// thread that follows the copy as it grows, so copying and hashing overlap.
std::optional<QByteArray> copyHashed(const QString& from, const QString& to) {
  Fd in(openPlain(from));
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const mode_t mode = (st.st_mode & 0755) | 0600;
  Fd out(::open(Fs::encodeName(to).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (out.fd < 0 || ::fchmod(out.fd, mode) != 0) return std::nullopt;
  bool kernel = true;
  if (st.st_size < mapFrom) {
    for (ssize_t n; (n = copySome(in.fd, out.fd, 1 << 30, kernel)) != 0;)
      if (n < 0) return std::nullopt;
    struct stat made {};
    if (::fstat(out.fd, &made) != 0 || ::lseek(out.fd, 0, SEEK_SET) != 0) return std::nullopt;
    auto hash = digest(out.fd, made, nullptr);
    if (::close(std::exchange(out.fd, -1)) != 0) return std::nullopt;
    return hash;
  }

  std::mutex lock;
  std::condition_variable moved;
  off_t copied = 0;
  bool finished = false, failed = false;
  std::optional<QByteArray> hash;
  std::thread hasher([&] {
    const auto sum = sha256();
    bool ok = sum != nullptr;
    const off_t page = ::sysconf(_SC_PAGESIZE);
    off_t at = 0;
    while (ok) {
      off_t upto = 0;
      bool last = false;
      {
        std::unique_lock hold(lock);
        moved.wait(hold, [&] { return copied > at || finished || failed; });
        if (failed) return;
        upto = copied;
        last = finished;
      }
      // Whole pages only until the end, so every mapping starts on a page.
      const off_t limit = last ? upto : upto / page * page;
      if (limit > at) {
        void* map = ::mmap(nullptr, std::size_t(limit - at), PROT_READ, MAP_SHARED, out.fd, at);
        ok = map != MAP_FAILED && sum->add(map, std::size_t(limit - at));
        if (map != MAP_FAILED) ::munmap(map, std::size_t(limit - at));
        at = limit;
      }
      if (ok && last && at >= upto) {
        hash = sum->finish();
        return;
      }
    }
  });
  bool ok = true;
  for (;;) {
    const ssize_t n = copySome(in.fd, out.fd, 4 << 20, kernel);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    std::lock_guard hold(lock);
    copied += n;
    moved.notify_one();
  }
  {
    std::lock_guard hold(lock);
    (ok ? finished : failed) = true;
    moved.notify_one();
  }
  hasher.join();
  if (!ok || ::close(std::exchange(out.fd, -1)) != 0) return std::nullopt;
  return hash;
}

bool writeNew(const QString& path, const QByteArray& bytes) {
  Fd out(::open(Fs::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  return out.fd >= 0 && writeAll(out.fd, bytes.constData(), std::size_t(bytes.size())) &&
         ::close(std::exchange(out.fd, -1)) == 0;
}

}  // namespace

std::optional<QByteArray> hashFile(const QString& path) {
  Fd f(openPlain(path));
  struct stat st {};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return digest(f.fd, st, nullptr);
}

namespace {

// Checks the bundle and, when `to` is given, copies it there on the way; `made` is the folder
// made at `to`, if one was.
std::optional<QString> sealed(const QString& bundle, const QByteArray& publicKey, const QString& identifier,
                              const QString& to, std::optional<Fs::Stat>& made) {
  if (publicKey.size() != 32) return QStringLiteral("This copy of Zaruruz! trusts no signing key.");
  if (!Crypto::get()) return QStringLiteral("It cannot be checked: the signature module is missing.");
  const auto manifest = readSmall(bundle + '/' + QLatin1String(manifestPath), maxManifest);
  const auto signature = readSmall(bundle + '/' + QLatin1String(signaturePath), 1024);
  if (!manifest || !signature) return QStringLiteral("It is not signed.");
  if (!signedBy(*manifest, *signature, publicKey)) return QStringLiteral("Its signature is not from the trusted key.");
  const auto list = entries(*manifest);
  if (!list) return QStringLiteral("Its list of files cannot be read.");

  std::map<QString, const Entry*> byPath;
  for (const Entry& e : *list) {
    if (!plainPath(e.path)) return QStringLiteral("Its list of files names a place outside it: %1").arg(e.path);
    if (e.hash.size() != 32) return QStringLiteral("Its list of files holds no hash for %1.").arg(e.path);
    byPath[e.path] = &e;
  }
  for (const char* required : {"MacOS/Zaruruz", "Info.plist"}) {
    const auto it = byPath.find(QString::fromLatin1(required));
    if (it == byPath.end() || it->second->optional)
      return QStringLiteral("Its list of files lacks %1.").arg(QLatin1String(required));
  }

  // Nothing may be there that the signer did not list.
  const auto top = Fs::lstat(bundle, false);
  if (!top || !top->isDir()) return QStringLiteral("It is not a folder.");
  Found found;
  walk(bundle, QString(), found);
  if (found.odd) return QStringLiteral("It holds a link or a special file: %1").arg(*found.odd);
  for (const QString& path : found.files) {
    if (!path.startsWith(QLatin1String("Contents/")))
      return QStringLiteral("It holds a file outside its list: %1").arg(path);
    const QString inner = path.mid(9);
    if (inner == QLatin1String("_CodeSignature/CodeResources") ||
        inner == QLatin1String("_CodeSignature/CodeResources.sig"))
      continue;
    if (!byPath.count(inner)) return QStringLiteral("It holds a file outside its list: %1").arg(path);
  }

  std::vector<const Entry*> present;
  for (const auto& [path, e] : byPath) {
    if (found.files.contains(QStringLiteral("Contents/") + path))
      present.push_back(e);
    else if (!e->optional)
      return QStringLiteral("A file is missing: Contents/%1").arg(path);
  }
  // The largest first, so that the longest hash never starts last.
  std::stable_sort(present.begin(), present.end(), [&](const Entry* a, const Entry* b) {
    return found.sizes.value(QStringLiteral("Contents/") + a->path) >
           found.sizes.value(QStringLiteral("Contents/") + b->path);
  });
  if (!to.isEmpty()) {
    // The copy holds only what the signer listed, made anew: folders first, then the files.
    if (::mkdir(Fs::encodeName(to).constData(), 0755) != 0) return QStringLiteral("Its copy cannot be made.");
    made = Fs::lstat(to, false);
    if (!made) return QStringLiteral("Its copy cannot be made.");
    QSet<QString> folders{QStringLiteral("Contents"), QStringLiteral("Contents/_CodeSignature")};
    for (const Entry* e : present)
      for (qsizetype at = e->path.indexOf('/'); at >= 0; at = e->path.indexOf('/', at + 1))
        folders.insert(QStringLiteral("Contents/") + e->path.left(at));
    QStringList sorted(folders.begin(), folders.end());
    std::sort(sorted.begin(), sorted.end());  // a parent sorts before its children
    for (const QString& f : sorted)
      if (::mkdir(Fs::encodeName(to + '/' + f).constData(), 0755) != 0)
        return QStringLiteral("Its copy cannot be made.");
  }
  std::vector<std::optional<QByteArray>> hashes(present.size());
  Queues::apply(present.size(), [&](std::size_t i) {
    const QString inner = QStringLiteral("/Contents/") + present[i]->path;
    hashes[i] = to.isEmpty() ? hashFile(bundle + inner) : copyHashed(bundle + inner, to + inner);
  });
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (!hashes[i]) return QStringLiteral("A file cannot be read: Contents/%1").arg(present[i]->path);
    if (*hashes[i] != present[i]->hash) return QStringLiteral("A file was changed: Contents/%1").arg(present[i]->path);
  }

  if (!to.isEmpty() && (!writeNew(to + '/' + QLatin1String(manifestPath), *manifest) ||
                        !writeNew(to + '/' + QLatin1String(signaturePath), *signature)))
    return QStringLiteral("Its copy cannot be made.");
  // Read once more for the identifier (from the copy, when there is one), so these bytes must
  // match the manifest too.
  const auto info = readSmall((to.isEmpty() ? bundle : to) + QStringLiteral("/Contents/Info.plist"), 1 << 20);
  if (!info ||
      QCryptographicHash::hash(*info, QCryptographicHash::Sha256) != byPath[QStringLiteral("Info.plist")]->hash)
    return QStringLiteral("A file was changed: Contents/Info.plist");
  const auto facts = Plist::parse(*info);
  const QVariant id = facts && facts->typeId() == QMetaType::QVariantMap
                          ? facts->toMap().value(QStringLiteral("CFBundleIdentifier"))
                          : QVariant();
  if (id.typeId() != QMetaType::QString || id.toString() != identifier)
    return QStringLiteral("It is not a copy of Zaruruz!.");
  return std::nullopt;
}

}  // namespace

std::optional<QByteArray> signedInfo(const QString& bundle, const QByteArray& publicKey) {
  const auto manifest = readSmall(bundle + '/' + QLatin1String(manifestPath), maxManifest);
  const auto signature = readSmall(bundle + '/' + QLatin1String(signaturePath), 1024);
  if (!manifest || !signature || !signedBy(*manifest, *signature, publicKey)) return std::nullopt;
  const auto list = entries(*manifest);
  if (!list) return std::nullopt;
  const auto it =
      std::find_if(list->begin(), list->end(), [](const Entry& e) { return e.path == QLatin1String("Info.plist"); });
  if (it == list->end() || it->hash.size() != 32) return std::nullopt;
  const auto info = readSmall(bundle + QStringLiteral("/Contents/Info.plist"), 1 << 20);
  if (!info || QCryptographicHash::hash(*info, QCryptographicHash::Sha256) != it->hash) return std::nullopt;
  return info;
}

std::optional<QString> check(const QString& bundle, const QByteArray& publicKey, const QString& identifier) {
  std::optional<Fs::Stat> made;
  return sealed(bundle, publicKey, identifier, QString(), made);
}

std::optional<QString> copy(const QString& bundle, const QString& to, const QByteArray& publicKey,
                            const QString& identifier) {
  std::optional<Fs::Stat> made;
  const auto problem = sealed(bundle, publicKey, identifier, to, made);
  // A copy that is not accepted is never left behind; only the folder this call made is
  // removed, never one that has come to its name since.
  if (problem && made) {
    const auto now = Fs::lstat(to, false);
    if (now && now->dev == made->dev && now->ino == made->ino) Copy::removeTree(Fs::encodeName(to));
  }
  return problem;
}

}  // namespace Seal
