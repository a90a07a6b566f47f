/*
 * Converts file names between raw bytes and QString so that bytes which are not UTF-8 survive the
 * round trip, and reads metadata, attribute names, .hidden lists and the online-only mark. The
 * QString functions encode their path before the system call, and paths that come back are
 * decoded. Three pieces of state outlive a call: the cache of .hidden lists behind a mutex, an
 * atomic note on whether listxattrat works, and a download policy per thread that openForReading
 * obeys and download() lifts for its own open.
 */
#include "platform/Fs.h"

#include <QHash>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <climits>
#include <unistd.h>

namespace Fs {

namespace {

// Length of the valid UTF-8 sequence at p (1…4), or 0 when the bytes there are not UTF-8.
int utf8Sequence(const unsigned char* p, const unsigned char* end, char32_t& cp) {
  unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  int len;
  char32_t min;
  // The lead byte gives the length and the first bits of the code point; min is the smallest value
  // that really needs that many bytes.
  if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (end - p < len) return 0;
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms are refused: C0 AF yields 0x2F, below 0x80. Encoded surrogates must be refused
  // too: ED B2 80 would yield U+DC80, which decodeName uses for the raw byte 0x80, and the name
  // would not encode back to the same bytes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// What is left to read from fd, up to its end or the first error.
QByteArray readRest(int fd) {
  QByteArray all;
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    // An error ends the reading just like the end of the file, so callers get what was read up to
    // then and cannot tell the two apart.
    if (got <= 0) break;
    all.append(buf, got);
  }
  return all;
}

}  // namespace

QString decodeName(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* end = p + bytes.size();
  bool ascii = true;
  for (const auto* q = p; q < end; ++q) {
    if (*q >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so plain ASCII names skip the decoding
  // loop.
  if (ascii) return QString::fromLatin1(bytes);
  QString out;
  out.reserve(bytes.size());
  while (p < end) {
    char32_t cp = 0;
    int len = utf8Sequence(p, end, cp);
    if (len == 0) {
      out.append(QChar(char16_t(0xDC00 + *p)));  // the raw byte, kept for encodeName
      ++p;
      continue;
    }
    if (cp >= 0x10000) {
      out.append(QChar(QChar::highSurrogate(cp)));
      out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
      out.append(QChar(char16_t(cp)));
    }
    p += len;
  }
  return out;
}

QByteArray encodeName(const QString& name) {
  QByteArray out;
  out.reserve(name.size() + 8);
  const QChar* s = name.constData();
  const qsizetype n = name.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = s[i].unicode();
    if (c < 0x80) {
      out.append(char(c));
      continue;
    }
    // Real pairs must be tested before raw bytes, because a low half can lie in the same range:
    // U+1F480 is D83D DC80, and its second half is not the byte 0x80.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
      c = QChar::surrogateToUcs4(char16_t(c), s[i + 1].unicode());
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out.append(char(c - 0xDC00));
      continue;
    } else if (QChar::isSurrogate(c)) {
      // Any other lone surrogate has no UTF-8 form and no byte to restore, so it becomes the
      // replacement character.
      c = 0xFFFD;
    }
    if (c < 0x800) {
      out.append(char(0xC0 | (c >> 6)));
      out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.append(char(0xE0 | (c >> 12)));
      out.append(char(0x80 | ((c >> 6) & 0x3F)));
      out.append(char(0x80 | (c & 0x3F)));
    } else {
      out.append(char(0xF0 | (c >> 18)));
      out.append(char(0x80 | ((c >> 12) & 0x3F)));
      out.append(char(0x80 | ((c >> 6) & 0x3F)));
      out.append(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

QString workingFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? decodeName(QByteArray(buf)) : QString();
}

std::optional<QString> resolved(const QString& path) {
  char buf[PATH_MAX];
  // realpath needs every part of the path to exist; a missing entry or a link loop gives no value.
  if (!::realpath(encodeName(path).constData(), buf)) return std::nullopt;
  return decodeName(QByteArray(buf));
}

bool hasRawBytes(const QString& name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
      ++i;  // a real pair
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) return true;
  }
  return false;
}

QByteArray fileUri(const QString& path) {
  // Without raw bytes QUrl does all the escaping. The loop below is for names it could not encode
  // faithfully: "a%" followed by the byte 0xFF becomes "a%25%FF".
  if (!hasRawBytes(path)) return QUrl::fromLocalFile(path).toEncoded();
  // The raw bytes go in already percent-encoded (and a real "%" with them), so the URL keeps
  // them as they are and escapes everything else as it always does.
  QString escaped;
  escaped.reserve(path.size() + 16);
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t u = path.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < path.size() && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
      escaped += path.mid(i, 2);  // a real pair
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      escaped += QString::asprintf("%%%02X", unsigned(u - 0xDC00));
    } else if (u == u'%') {
      escaped += QStringLiteral("%25");
    } else {
      escaped += path.at(i);
    }
  }
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  url.setHost(QString());
  url.setPath(escaped, QUrl::TolerantMode);
  return url.toEncoded();
}

bool Stat::isDir() const { return S_ISDIR(mode); }
bool Stat::isLink() const { return S_ISLNK(mode); }
bool Stat::isRegular() const { return S_ISREG(mode); }

namespace {

std::optional<Stat> statxOf(const char* path, int dirfd = AT_FDCWD) {
  struct statx sx {};
  // Describes a link itself, not its target, and does not trigger an automount. A relative path is
  // looked up from dirfd.
  if (::statx(dirfd, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return std::nullopt;
  Stat st;
  st.mode = sx.stx_mode;
  st.size = std::int64_t(sx.stx_size);
  st.mtimeSec = sx.stx_mtime.tv_sec;
  st.mtimeNsec = std::int32_t(sx.stx_mtime.tv_nsec);
  // Some file systems answer a birth time of exactly the epoch when they keep none.
  if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0)) {
    st.hasBirth = true;
    st.birthSec = sx.stx_btime.tv_sec;
    st.birthNsec = std::int32_t(sx.stx_btime.tv_nsec);
  }
  st.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.ino = sx.stx_ino;
  return st;
}

std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path) {
  QByteArray p = path;
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  qsizetype slash = p.lastIndexOf('/');
  // A bare name belongs to ".", and "/" gives the folder "/" with an empty name, which flags()
  // checks for.
  if (slash < 0) return {QByteArray("."), p};
  return {slash == 0 ? QByteArray("/") : p.left(slash), p.mid(slash + 1)};
}

// The names a folder's .hidden file lists, kept while the file stays the same.
struct HiddenList {
  std::int64_t mtimeSec = 0;
  std::int32_t mtimeNsec = 0;
  std::int64_t size = -1;
  ino_t ino = 0;
  std::shared_ptr<const std::set<QByteArray>> names;
};

std::mutex hiddenLock;
QHash<QByteArray, HiddenList>& hiddenCache() {
  static auto* cache = new QHash<QByteArray, HiddenList>;
  return *cache;
}

// Returns an empty set, never null, when the file cannot be opened, is not regular or is larger
// than 16 MiB (16 << 20 bytes).
std::shared_ptr<const std::set<QByteArray>> loadHidden(const QByteArray& file) {
  auto names = std::make_shared<std::set<QByteArray>>();
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since the caller's stat.
  int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return names;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (16 << 20)) {
    ::close(fd);
    return names;
  }
  const QByteArray text = readRest(fd);
  ::close(fd);
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) names->insert(line);
  }
  return names;
}

}  // namespace

// Null means the folder has no regular .hidden file. The set is shared and constant, so a caller
// may go on using it after the cache has dropped or replaced its entry.
std::shared_ptr<const std::set<QByteArray>> hiddenNames(const QByteArray& folder) {
  QByteArray file = folder.endsWith('/') ? folder + ".hidden" : folder + "/.hidden";
  auto st = statxOf(file.constData());
  if (!st || !st->isRegular()) {
    std::lock_guard hold(hiddenLock);
    hiddenCache().remove(folder);
    return nullptr;
  }
  {
    std::lock_guard hold(hiddenLock);
    auto it = hiddenCache().constFind(folder);
    if (it != hiddenCache().constEnd() && it->mtimeSec == st->mtimeSec && it->mtimeNsec == st->mtimeNsec &&
        it->size == st->size && it->ino == st->ino)
      return it->names;
  }
  // Read without the lock, so a slow disk does not hold up other threads; two may load the same
  // list, and the later insert stays. The stamp was taken before the reading, so a change in
  // between leaves an older stamp and the next call loads again.
  HiddenList entry{st->mtimeSec, st->mtimeNsec, st->size, st->ino, loadHidden(file)};
  std::lock_guard hold(hiddenLock);
  // The cache is emptied as a whole once it passes 4,096 folders, which bounds it without tracking
  // use.
  if (hiddenCache().size() > 4096) hiddenCache().clear();
  hiddenCache().insert(folder, entry);
  return entry.names;
}

bool listedHidden(const QByteArray& folder, const QByteArray& name) {
  auto names = hiddenNames(folder);
  return names && names->count(name);
}

// A size of zero asks only for the length, so the mark counts by being there, whatever its value.
// A link is examined itself, not its target.
bool dataless(const QByteArray& path) { return ::lgetxattr(path.constData(), datalessAttr, nullptr, 0) >= 0; }

std::uint32_t flags(const QByteArray& path) {
  std::uint32_t word = 0;
  auto [folder, name] = splitPath(path);
  if (!name.isEmpty() && listedHidden(folder, name)) word |= hiddenFlag;
  if (dataless(path)) word |= datalessFlag;
  return word;
}

std::optional<Stat> lstat(const QByteArray& path, bool withFlags) {
  auto st = statxOf(path.constData());
  // Flags cost further system calls for the folder's .hidden file and the mark, so they are read
  // only on request.
  if (st && withFlags) st->flags = flags(path);
  return st;
}

std::optional<Stat> lstatAt(int dirfd, const QByteArray& name) { return statxOf(name.constData(), dirfd); }

namespace {
// listxattrat(2) came with Linux 6.13; the number is the same on every architecture.
constexpr long listxattratCall = 465;
std::atomic<int> listxattratWorks{-1};  // -1 unknown, 0 no, 1 yes

QByteArray listed(char* buf, ssize_t len) { return len > 0 ? QByteArray(buf, len) : QByteArray(); }
}  // namespace

QByteArray attrNamesAt(int dirfd, const QByteArray& name, const QByteArray& fullPath) {
  char small[1024];
  if (dirfd >= 0 && listxattratWorks.load(std::memory_order_relaxed) != 0) {
    long len = ::syscall(listxattratCall, dirfd, name.constData(), AT_SYMLINK_NOFOLLOW, small, sizeof small);
    if (len >= 0) {
      listxattratWorks.store(1, std::memory_order_relaxed);
      return listed(small, len);
    }
    if (errno == ENOSYS || errno == EPERM || errno == EINVAL) {
      // Once the call has worked, these codes concern the entry and not the kernel, so a 1 is not
      // turned back to 0. Before that they switch the call off for the whole process.
      if (listxattratWorks.load(std::memory_order_relaxed) != 1) listxattratWorks.store(0, std::memory_order_relaxed);
    }
    // Anything else (a long list, a vanished entry): the path form below answers.
  }
  ssize_t len = ::llistxattr(fullPath.constData(), small, sizeof small);
  if (len >= 0) return listed(small, len);
  if (errno != ERANGE) return {};
  // The list may grow between asking its size and reading it, which gives ERANGE again; after four
  // tries the answer is empty.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t need = ::llistxattr(fullPath.constData(), nullptr, 0);
    if (need <= 0) return {};
    QByteArray big(need, Qt::Uninitialized);
    len = ::llistxattr(fullPath.constData(), big.data(), size_t(need));
    if (len >= 0) return big.left(len);
    if (errno != ERANGE) return {};
  }
  return {};
}

std::optional<Stat> lstat(const QString& path, bool withFlags) { return lstat(encodeName(path), withFlags); }

namespace {
// Held per thread, so switching downloads off on one thread leaves the others as they are. The
// value 1 means off.
thread_local int policy = 0;
}

int downloadPolicy() { return policy; }
void setDownloadPolicy(int value) { policy = value; }
bool downloadsOff() { return policy == 1; }

DownloadsOff::DownloadsOff() : previous_(policy) { policy = 1; }
// Puts back the earlier value, so nested guards keep downloads off until the outermost one ends. A
// negative earlier value comes back as 0.
DownloadsOff::~DownloadsOff() { policy = previous_ > 0 ? previous_ : 0; }

int openForReading(const QString& path) {
  QByteArray bytes = encodeName(path);
  struct stat st {};
  // Checked before the open so that a FIFO or device is not opened at all, and again on the
  // descriptor, since the name may have changed hands in between.
  if (::stat(bytes.constData(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  if (downloadsOff() && ::fgetxattr(fd, datalessAttr, nullptr, 0) >= 0) {
    ::close(fd);
    // EAGAIN tells the caller that the file is online-only and this thread may not fetch it, as
    // opposed to a file that cannot be opened.
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

bool download(const QString& path) {
  int fd;
  {
    int saved = policy;
    // Lifted for the open alone, which would otherwise refuse the marked file with EAGAIN; the
    // thread's own setting is back before any data is read.
    policy = 0;
    fd = openForReading(path);
    policy = saved;
  }
  if (fd < 0) return false;
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (got == 0) break;
  }
  // The mark goes only after the file was read to its end without error. ENODATA means it was
  // already gone, which counts as success.
  bool ok = ::fremovexattr(fd, datalessAttr) == 0 || errno == ENODATA;
  // close may change errno, so the value the caller is to see is kept across it.
  int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

QStringList processArguments() {
  QStringList out;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  QByteArray all = readRest(fd);
  ::close(fd);
  // Each argument ends with a NUL, so "app", "-x" reads as "app\0-x\0"; without the chop, split
  // would add an empty argument at the end.
  if (all.endsWith('\0')) all.chop(1);
  for (const QByteArray& a : all.split('\0')) out << decodeName(a);
  return out;
}

}  // namespace Fs
