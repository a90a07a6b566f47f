/*
 * Reads, writes and removes extended attributes through the Linux system calls, with paths encoded
 * to bytes by Fs::encodeName. get, set and remove take a bare attribute name and prefix it through
 * mapped; getRaw, which does the reading for get, needs the full name. Without follow, the calls
 * act on a symbolic link itself, not on its target.
 */
#include "platform/Xattr.h"

#include "platform/Fs.h"

#include <cerrno>
#include <sys/xattr.h>

namespace Xattr {

QByteArray mapped(const char* macName) { return QByteArray("user.") + macName; }

std::optional<QByteArray> getRaw(const QByteArray& path, const QByteArray& name, bool follow) {
  auto query = [&](void* buf, size_t size) {
    return follow ? ::getxattr(path.constData(), name.constData(), buf, size)
                  : ::lgetxattr(path.constData(), name.constData(), buf, size);
  };
  // The value can grow between asking its size and reading it; try again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = query(nullptr, 0);
    if (size < 0) return std::nullopt;
    QByteArray value(size, Qt::Uninitialized);
    // An empty value is still a present attribute, so it comes back as an empty array, not as
    // nothing.
    if (size == 0) return value;
    ssize_t got = query(value.data(), size_t(size));
    if (got >= 0) {
      // The value can also have shrunk since its size was asked.
      value.truncate(got);
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  errno = ERANGE;
  return std::nullopt;
}

std::optional<QByteArray> get(const QString& path, const char* macName, bool follow) {
  return getRaw(Fs::encodeName(path), mapped(macName), follow);
}

int set(const QString& path, const char* macName, const QByteArray& value, bool follow) {
  QByteArray p = Fs::encodeName(path), n = mapped(macName);
  int rc = follow ? ::setxattr(p.constData(), n.constData(), value.constData(), size_t(value.size()), 0)
                  : ::lsetxattr(p.constData(), n.constData(), value.constData(), size_t(value.size()), 0);
  return rc == 0 ? 0 : errno;
}

int remove(const QString& path, const char* macName, bool follow) {
  QByteArray p = Fs::encodeName(path), n = mapped(macName);
  int rc = follow ? ::removexattr(p.constData(), n.constData()) : ::lremovexattr(p.constData(), n.constData());
  return rc == 0 ? 0 : errno;
}

}  // namespace Xattr
