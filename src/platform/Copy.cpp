// The copy engine: descriptor-relative walks so that each entry is examined once, exclusive
// creation everywhere, data copied by reflink, copy_file_range, sendfile or read/write (the
// first that the pair of file systems accepts).
#include "platform/Copy.h"
#include "platform/Fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Copy {

namespace {

thread_local bool fallbackForced = false;

// What a pair of file systems refused once, so that each file does not ask again.
enum : unsigned { noClone = 1, noRange = 2, noSendfile = 4 };
std::mutex refusedLock;
// Keyed by source device, target device and one flag, in that order: a refusal from A to B says
// nothing about B to A. Entries are never removed, so a refusal holds for the life of the process.
std::set<std::pair<std::pair<dev_t, dev_t>, unsigned>> refusedSet;

bool refused(dev_t a, dev_t b, unsigned what) {
  std::lock_guard guard(refusedLock);
  return refusedSet.count({{a, b}, what}) > 0;
}
void refuse(dev_t a, dev_t b, unsigned what) {
  std::lock_guard guard(refusedLock);
  refusedSet.insert({{a, b}, what});
}

// Thrown by fail() anywhere in a walk and caught only in item(), which turns it into a Result.
// With top set, item() reports the target path instead of the path stored here.
struct Fail {
  int code;
  QByteArray path;
  bool top;
};

// The default argument reads errno at each call, so nothing that may change errno can come between
// the failed call and this one. A zero code becomes EIO, because a Result with code 0 would read
// as success.
[[noreturn]] void fail(const QByteArray& path, bool top = false, int code = errno) {
  throw Fail{code ? code : EIO, path, top};
}

class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership so that the destructor does not close the descriptor a second time; file()
  // needs this to check the result of close itself.
  int release() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

// Permission bits kept on copies. Set-user and set-group bits are dropped because the copy
// belongs to whoever makes it, not to the original's owner.
constexpr mode_t keptBits = 01777;

bool unsupported(int code) { return code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS; }

void copyXattrs(int from, int to, const QByteArray& path) {
  std::vector<char> names(1024);
  ssize_t n;
  for (;;) {
    n = ::flistxattr(from, names.data(), names.size());
    if (n >= 0) break;
    // The list did not fit, so its present size is asked for and the read repeated; it may grow
    // again in between, hence the loop. The extra byte also keeps the size above zero, since a
    // size of zero only asks for the length and fills nothing.
    if (errno == ERANGE) {
      ssize_t want = ::flistxattr(from, nullptr, 0);
      if (want < 0) fail(path);
      names.resize(std::size_t(want) + 1);
      continue;
    }
    if (unsupported(errno)) return;
    fail(path);
  }
  std::vector<char> value(4096);
  for (ssize_t at = 0; at < n;) {
    // Names lie back to back, each ended by a NUL. For "user.a" and "user.bc" the list is 15 bytes
    // long and at goes 0, 7, 15.
    const char* name = names.data() + at;
    at += ssize_t(std::strlen(name)) + 1;
    // The online-only mark stays behind: the copy holds the data, it is no placeholder.
    if (std::strncmp(name, "user.", 5) != 0 || std::strcmp(name, Fs::datalessAttr) == 0) continue;
    ssize_t size;
    for (;;) {
      size = ::fgetxattr(from, name, value.data(), value.size());
      if (size >= 0) break;
      if (errno == ERANGE) {
        ssize_t want = ::fgetxattr(from, name, nullptr, 0);
        if (want < 0) fail(path);
        value.resize(std::size_t(want) + 1);
        continue;
      }
      if (errno == ENODATA)  // removed meanwhile
        break;
      fail(path);
    }
    // An attribute that vanished between the listing and the read is skipped; the copy goes on
    // without it.
    if (size < 0) continue;
    if (::fsetxattr(to, name, value.data(), std::size_t(size), 0) != 0) {
      if (unsupported(errno)) return;  // the target file system keeps no user attributes
      fail(path);
    }
  }
}

// Tries the cheapest way first and moves on only when the pair of devices refuses it. The calls
// after the clone all use the descriptors' own offsets, so both must stand at the start of their
// files on entry.
void copyData(int from, int to, const struct stat& st, dev_t toDev, const QByteArray& path) {
  const dev_t fromDev = st.st_dev;
  if (st.st_size > 0 && !refused(fromDev, toDev, noClone)) {
    if (::ioctl(to, FICLONE, from) == 0) return;
    const int e = errno;
    // These codes are taken as the pair being unable to clone and are remembered. Any other, such
    // as ENOSPC or EIO, would hit the slower ways too and fails the copy here.
    if (e == EOPNOTSUPP || e == ENOTTY || e == EXDEV || e == EINVAL || e == ENOSYS || e == EPERM)
      refuse(fromDev, toDev, noClone);
    else
      fail(path, false, e);
  }
  constexpr std::size_t chunk = std::size_t(1) << 30;
  // True while no byte has been copied. Only then may an error count as a refusal and lead to the
  // next way; once data has moved, the same errno is a real failure.
  bool first = true;
  if (!refused(fromDev, toDev, noRange)) {
    for (;;) {
      ssize_t r = ::copy_file_range(from, nullptr, to, nullptr, chunk, 0);
      if (r > 0) {
        first = false;
        continue;
      }
      if (r == 0) return;
      if (errno == EINTR) continue;
      if (first && (errno == EXDEV || errno == EINVAL || unsupported(errno) || errno == EBADF)) {
        refuse(fromDev, toDev, noRange);
        break;
      }
      fail(path);
    }
  }
  if (!first) fail(path, false, EIO);
  if (!refused(fromDev, toDev, noSendfile)) {
    for (;;) {
      ssize_t r = ::sendfile(to, from, nullptr, chunk);
      if (r > 0) {
        first = false;
        continue;
      }
      if (r == 0) return;
      if (errno == EINTR) continue;
      if (first && (errno == EINVAL || unsupported(errno))) {
        refuse(fromDev, toDev, noSendfile);
        break;
      }
      fail(path);
    }
  }
  if (!first) fail(path, false, EIO);
  std::vector<char> buffer(std::size_t(1) << 20);
  for (;;) {
    ssize_t r = ::read(from, buffer.data(), buffer.size());
    if (r == 0) return;
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(path);
    }
    // write may take less than it was given: if 4,096 of 10,000 bytes go out, the next round
    // starts at byte 4,096 with 5,904 left.
    for (ssize_t done = 0; done < r;) {
      ssize_t w = ::write(to, buffer.data() + done, std::size_t(r - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        fail(path);
      }
      done += w;
    }
  }
}

QByteArray join(const QByteArray& folder, const char* name) {
  QByteArray p = folder;
  if (!p.endsWith('/')) p += '/';
  return p + name;
}

class Copier {
public:
  // Set only after the creating call has succeeded. item() removes the target only when this is
  // true, so an entry that already held the name is left alone.
  bool made = false;  // the top entry exists and is ours

  // Copies the entry `sname` of the open folder `sdir` to `dname` in the open folder `ddir`.
  void entry(int sdir, const char* sname, int ddir, const char* dname, unsigned char type, const QByteArray& spath,
             bool top) {
    struct stat st;
    // The type is only a hint from the listing. Files and folders are opened first and examined
    // through the descriptor, so the entry checked is the very one that is then read, even if its
    // name is given to something else meanwhile.
    if (type == DT_REG || type == DT_DIR) {
      // O_NOFOLLOW makes the open fail on a link that has taken the name, and O_NONBLOCK keeps it
      // from waiting for a writer if a FIFO has.
      const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (type == DT_DIR ? O_DIRECTORY : 0);
      Fd fd(::openat(sdir, sname, flags));
      if (fd.get() < 0) fail(spath);
      if (::fstat(fd.get(), &st) != 0) fail(spath);
      if (S_ISREG(st.st_mode)) return file(fd.get(), st, ddir, dname, spath, top);
      if (S_ISDIR(st.st_mode)) return folder(fd.get(), st, ddir, dname, spath, top);
      // Changed kind since it was listed: fall through to examine it again.
    }
    if (::fstatat(sdir, sname, &st, AT_SYMLINK_NOFOLLOW) != 0) fail(spath);
    // Reached with a type the listing did not know or that has changed since; the entry goes round
    // again with the right hint, so that it is opened and checked as above.
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
      return entry(sdir, sname, ddir, dname, S_ISREG(st.st_mode) ? DT_REG : DT_DIR, spath, top);
    const QByteArray dpath = spath;  // for messages
    if (S_ISLNK(st.st_mode)) {
      // A result that fills the whole buffer may be cut short, so it is read again with twice the
      // room. A link of 10 bytes gets a buffer of 12; an answer of 12 means it has grown, and the
      // next try has 24.
      std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 2);
      for (;;) {
        ssize_t n = ::readlinkat(sdir, sname, target.data(), target.size());
        if (n < 0) fail(spath);
        if (std::size_t(n) < target.size()) {
          target[std::size_t(n)] = 0;
          break;
        }
        target.resize(target.size() * 2);
      }
      if (::symlinkat(target.data(), ddir, dname) != 0) fail(dpath, top);
    } else if (S_ISFIFO(st.st_mode)) {
      if (::mkfifoat(ddir, dname, 0600) != 0) fail(dpath, top);
    } else {
      // Devices and sockets: a new node, never opened.
      if (::mknodat(ddir, dname, (st.st_mode & S_IFMT) | 0600, st.st_rdev) != 0) fail(dpath, top);
    }
    if (top) made = true;
    // The node was made with 0600 less the umask, so its real bits are set here. Links are left
    // out because this call would follow them and change the file they point to.
    if (!S_ISLNK(st.st_mode) && ::fchmodat(ddir, dname, st.st_mode & keptBits, 0) != 0) fail(dpath);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(ddir, dname, times, AT_SYMLINK_NOFOLLOW) != 0) fail(dpath);
  }

private:
  void file(int sfd, const struct stat& st, int ddir, const char* dname, const QByteArray& spath, bool top) {
    const mode_t mode = st.st_mode & keptBits;
    // O_EXCL makes a taken name fail with EEXIST instead of opening what is there. The umask may
    // clear some of these bits, and the sticky bit is left for the fchmod below.
    Fd dfd(::openat(ddir, dname, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode & 0777));
    if (dfd.get() < 0) fail(spath, top);
    if (top) made = true;
    struct stat dst;
    if (::fstat(dfd.get(), &dst) != 0) fail(spath);
    ::posix_fadvise(sfd, 0, 0, POSIX_FADV_SEQUENTIAL);
    copyData(sfd, dfd.get(), st, dst.st_dev, spath);
    copyXattrs(sfd, dfd.get(), spath);
    // Needed only when creation gave other bits than wanted: 0664 under a umask of 022 arrives as
    // 0644 and is put right here.
    if ((dst.st_mode & keptBits) != mode && ::fchmod(dfd.get(), mode) != 0) fail(spath);
    // Times come after the data, since each write would move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(dfd.get(), times) != 0) fail(spath);
    // Some file systems report a failed write only at close, so its result decides whether the
    // copy succeeded.
    if (::close(dfd.release()) != 0) fail(spath);
  }

  void folder(int sfd, const struct stat& st, int ddir, const char* dname, const QByteArray& spath, bool top) {
    // Made with full rights for the owner whatever the original's mode: a read-only folder could
    // not take its own children. The real bits follow once it is filled.
    if (::mkdirat(ddir, dname, 0700) != 0) fail(spath, top);
    if (top) made = true;
    Fd dfd(::openat(ddir, dname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dfd.get() < 0) fail(spath);
    // The names are read first and the listing closed, so that each level of a deep tree
    // holds two descriptors only.
    std::vector<std::pair<std::string, unsigned char>> names;
    {
      // closedir closes the descriptor it was given, and sfd is still needed to open the children,
      // so the listing works on a duplicate.
      int listFd = ::dup(sfd);
      if (listFd < 0) fail(spath);
      DIR* dir = ::fdopendir(listFd);
      if (!dir) {
        ::close(listFd);
        fail(spath);
      }
      struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
      } closer{dir};
      for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        struct dirent* e = ::readdir(dir);
        if (!e) {
          if (errno) fail(spath);
          break;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.emplace_back(n, e->d_type);
      }
    }
    for (const auto& [n, type] : names)
      entry(sfd, n.c_str(), dfd.get(), n.c_str(), type, join(spath, n.c_str()), false);
    copyXattrs(sfd, dfd.get(), spath);
    if (::fchmod(dfd.get(), st.st_mode & keptBits) != 0) fail(spath);
    // Set last, because creating the children has moved the folder's own modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(dfd.get(), times) != 0) fail(spath);
  }
};

// Parent and last name, ignoring trailing slashes: "/a/b/" gives "/a" and "b", "/a" gives "/" and
// "a", and a bare "b" gives "." and "b".
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path) {
  QByteArray p = path;
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  const qsizetype slash = p.lastIndexOf('/');
  if (slash < 0) return {QByteArray("."), p};
  return {slash == 0 ? QByteArray("/") : p.left(slash), p.mid(slash + 1)};
}

// Goes on past a child that cannot be removed, so as much as possible disappears, and returns the
// first errno met. Links are unlinked, since neither the stat nor the open follows them.
int removeAt(int dir, const char* name) {
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name, 0) == 0 ? 0 : errno;
  int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  // Our own copies may hold read-only folders; they must be emptied all the same.
  if ((st.st_mode & 0700) != 0700) ::fchmod(fd, st.st_mode | 0700);
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return errno;
  }
  int result = 0;
  // Names are collected before anything is unlinked, as removing entries during a listing may
  // change what readdir still returns.
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  for (const auto& n : names)
    if (int r = removeAt(::dirfd(d), n.c_str()); r && !result) result = r;
  ::closedir(d);
  // Fails with ENOTEMPTY when a child stayed behind; the child's own error is kept then, as it
  // names the cause.
  if (::unlinkat(dir, name, AT_REMOVEDIR) != 0 && !result) result = errno;
  return result;
}

// Everything but files and folders becomes DT_UNKNOWN, which sends entry() straight to its stat
// without opening the entry.
unsigned char typeOf(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  return DT_UNKNOWN;
}

}  // namespace

// Both parents are held open for the whole copy, so renaming them midway does not redirect it.
// Links in the parent paths are followed; only the last name is taken as it is.
Result item(const QByteArray& from, const QByteArray& to) {
  struct stat st;
  if (::lstat(from.constData(), &st) != 0) return {errno, false, from};
  const auto [sparent, sname] = splitPath(from);
  const auto [dparent, dname] = splitPath(to);
  Fd sdir(::open(sparent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (sdir.get() < 0) return {errno, false, sparent};
  Fd ddir(::open(dparent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (ddir.get() < 0) return {errno, true, dparent};
  Copier copier;
  try {
    copier.entry(sdir.get(), sname.constData(), ddir.get(), dname.constData(), typeOf(st.st_mode), from, true);
  } catch (const Fail& f) {
    if (copier.made) removeAt(ddir.get(), dname.constData());
    return {f.code, f.top, f.top ? to : f.path};
  }
  return {};
}

int exclusiveRename(const QByteArray& from, const QByteArray& to) {
  if (!fallbackForced) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    const int e = errno;
    // EINVAL is how a file system rejects the flag, but also the answer to moving a folder into
    // itself. In that case the rename further down fails the same way and the folder made to claim
    // the name is removed again.
    if (e != EINVAL && !unsupported(e)) return e;
  }
  struct stat st;
  // Only an early answer: a target that appears after this check still makes the mkdir, link or
  // O_EXCL open below fail with EEXIST.
  if (::lstat(to.constData(), &st) == 0) return EEXIST;
  if (::lstat(from.constData(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    // Claim the name with an empty folder of our own; rename(2) replaces only an empty folder.
    if (::mkdir(to.constData(), 0700) != 0) return errno;
    if (::rename(from.constData(), to.constData()) == 0) return 0;
    const int e = errno;
    ::rmdir(to.constData());
    return e;
  }
  // link never replaces an existing name, and on Linux it does not follow a symbolic link, so
  // links move as links. If the old name cannot be removed, the new one is taken back and the
  // source stays as it was.
  if (::link(from.constData(), to.constData()) == 0) {
    if (::unlink(from.constData()) == 0) return 0;
    const int e = errno;
    ::unlink(to.constData());
    return e;
  }
  const int e = errno;
  // EPERM is the usual answer of file systems without hard links, and EMLINK means the file has
  // reached its link limit. Others, such as EXDEV or EEXIST, go back to the caller.
  if (e != EPERM && !unsupported(e) && e != EMLINK) return e;
  // No hard links here: claim the name with an empty file of our own, then replace it.
  int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(from.constData(), to.constData()) == 0) return 0;
  const int r = errno;
  ::unlink(to.constData());
  return r;
}

int removeTree(const QByteArray& path) {
  const auto [parent, name] = splitPath(path);
  Fd dir(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  return removeAt(dir.get(), name.constData());
}

void forceRenameFallback(bool on) { fallbackForced = on; }

}  // namespace Copy
