/*
 * Reads the kernel's memory files and turns their text into optional numbers, so a file that is
 * missing or does not parse leaves an empty value and raises no error. read() fetches each file
 * with slurp() and hands the bytes to a parser; the parsers touch no files themselves, and nothing
 * is kept between calls.
 */
#include "platform/Pressure.h"

#include <QByteArrayList>

#include <fcntl.h>
#include <unistd.h>

namespace Pressure {

namespace {

// A small kernel file whole; empty when it cannot be read.
QByteArray slurp(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

}  // namespace

std::optional<std::uint64_t> parseStalled(const QByteArray& text) {
  for (const QByteArray& line : text.split('\n')) {
    if (!line.startsWith("some ")) continue;
    for (const QByteArray& field : line.split(' '))
      if (field.startsWith("total=")) {
        bool ok = false;
        const qulonglong total = field.mid(6).toULongLong(&ok);
        if (ok) return std::uint64_t(total);
      }
  }
  return std::nullopt;
}

std::optional<std::int64_t> parseBytes(const QByteArray& text) {
  bool ok = false;
  const qlonglong bytes = text.trimmed().toLongLong(&ok);
  if (!ok || bytes < 0) return std::nullopt;
  return std::int64_t(bytes);
}

std::optional<QByteArray> parseGroup(const QByteArray& text) {
  for (const QByteArray& line : text.split('\n'))
    if (line.startsWith("0::/")) {
      // Keeps the slash: "0::/a.slice" gives "/a.slice", ready to append to the mount path.
      const QByteArray path = line.mid(3).trimmed();
      if (path.contains("..")) return std::nullopt;
      return path;
    }
  return std::nullopt;
}

Reading read() {
  Reading r;
  r.stalled = parseStalled(slurp("/proc/pressure/memory"));
  if (const auto group = parseGroup(slurp("/proc/self/cgroup"))) {
    const QByteArray base = "/sys/fs/cgroup" + (*group == "/" ? QByteArray() : *group);
    r.high = parseBytes(slurp((base + "/memory.high").constData()));
    // Use is read only beside a limit: "max" does not parse as a number, so both fields stay
    // empty.
    if (r.high) r.used = parseBytes(slurp((base + "/memory.current").constData()));
  }
  return r;
}

std::int64_t physical() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  // Widened before the multiplication, so the product does not overflow where long has 32 bits.
  return pages > 0 && size > 0 ? std::int64_t(pages) * size : 0;
}

}  // namespace Pressure
