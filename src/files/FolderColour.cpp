/*
 * Keeps a folder's colour in an extended attribute and answers lookups from a table shared by the
 * process. A lookup goes through of(), which asks the table, then the disk, and stores the answer;
 * nearest() repeats that for each parent. Writing a colour empties the table, while a preview
 * changes only the table. The mutex is not recursive, so code holding lock() must not call of,
 * nearest, set, show or forget.
 */
#include "files/FolderColour.h"

#include "files/Disk.h"
#include "platform/Fs.h"
#include "platform/Paths.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include <sys/xattr.h>

namespace FolderColour {

namespace {

const QByteArray& attrName() {
  static const QByteArray name = QByteArray("user.") + key;
  return name;
}

// An entry without a value means the folder was looked up and has no colour; a missing entry means
// it has not been looked up. Use it only while holding lock().
std::map<QString, std::optional<Colour>>& known() {
  static std::map<QString, std::optional<Colour>> table;
  return table;
}

[[noreturn]] void fail(int code) {
  // Keeps the exception from carrying code 0, which would read as success.
  if (code <= 0) code = EIO;
  throw std::system_error(code, std::generic_category());
}

}  // namespace

std::mutex& lock() {
  static std::mutex m;
  return m;
}

// Padding keeps leading zeros: 255 becomes "FF", then "0000FF", then "#0000FF".
QByteArray encode(Colour colour) {
  return QByteArray("#") + QByteArray::number(colour, 16).toUpper().rightJustified(6, '0');
}

// More lenient than encode: "# ff00 " gives 65280, and short numbers such as "#F" give 15.
std::optional<Colour> decode(const QByteArray& bytes) {
  QString s = QString::fromUtf8(bytes);
  qsizetype from = 0, to = s.size();
  auto trim = [](QChar c) { return c == u'#' || c == u' '; };
  while (from < to && trim(s[from])) ++from;
  while (to > from && trim(s[to - 1])) --to;
  s = s.mid(from, to - from);
  if (s.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  // A sign is accepted, but a negative result is refused at the end, so "-0" gives 0 and "-1"
  // gives none.
  bool negative = false;
  if (s[0] == u'+' || s[0] == u'-') {
    negative = s[0] == u'-';
    ++i;
  }
  if (i >= s.size()) return std::nullopt;
  qint64 value = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + digit;
    if (value > maxColour) return std::nullopt;  // also stops overflow on long runs
  }
  if (negative) value = -value;
  if (value < 0 || value > maxColour) return std::nullopt;
  return Colour(value);
}

std::optional<Colour> of(const QString& path) {
  {
    // The lock is let go before the disk is read, so a slow folder does not hold up other lookups.
    // Two threads may then read the same folder, which costs only time.
    std::lock_guard g(lock());
    if (auto it = known().find(path); it != known().end()) return it->second;
  }
  const std::optional<Colour> colour = Disk::withoutDownloading([&]() -> std::optional<Colour> {
    const QByteArray p = Fs::encodeName(path);
    // An online-only folder is not opened while downloads are off.
    if (Fs::dataless(p)) return std::nullopt;
    char buffer[16];
    const ssize_t n = ::getxattr(p.constData(), attrName().constData(), buffer, sizeof buffer);
    if (n < 1) return std::nullopt;  // none, unreadable, or longer than 16 bytes
    return decode(QByteArray(buffer, qsizetype(n)));
  });
  std::lock_guard g(lock());
  known()[path] = colour;
  return colour;
}

std::optional<Colour> nearest(const QString& path) {
  const QString home = QDir::homePath();
  QString p = path;
  // The home folder is asked before the loop stops at it, so its own colour counts. With home
  // /home/u, the path /home/u/a/b asks b, a and u.
  while (p.size() > 1) {
    if (auto c = of(p)) return c;
    if (p == home) break;
    p = Paths::parentOf(p);
  }
  return std::nullopt;
}

void set(std::optional<Colour> colour, const QString& path) {
  const QByteArray p = Fs::encodeName(path);
  if (colour) {
    // Checked before anything is written, so a refused colour leaves both disk and table as they
    // were.
    if (*colour < 0 || *colour > maxColour) fail(EINVAL);
    const QByteArray value = encode(*colour);
    if (::setxattr(p.constData(), attrName().constData(), value.constData(), std::size_t(value.size()), 0) != 0)
      fail(errno);
  } else if (::removexattr(p.constData(), attrName().constData()) != 0 && errno != ENODATA) {
    fail(errno);
  }
  // Empties the whole table because the same folder may be stored under another path text, such as
  // one through a link.
  forget();
}

// The preview also reaches folders below through nearest(), and giving none hides a stored colour.
// It lasts until the next show, forget or successful set.
void show(std::optional<Colour> colour, const QString& path) {
  std::lock_guard g(lock());
  known().clear();
  known()[path] = colour;
}

void forget() {
  std::lock_guard g(lock());
  known().clear();
}

}  // namespace FolderColour
