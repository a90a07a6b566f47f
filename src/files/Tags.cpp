/*
 * Reads and writes the tags of a file, kept in one extended attribute as a property list of
 * strings, each a name that may be followed by a newline and a colour number. Reading also
 * remembers the numbers it meets in a shared table that starts from the built-in names, and
 * writing and colour lookup fall back on it. So a colour seen on one file follows the name to
 * another. One non-recursive mutex guards the table: code that holds it must not call the
 * functions that take it.
 */
#include "files/Tags.h"

#include "platform/Fs.h"
#include "platform/Plist.h"
#include "platform/Xattr.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace Tags {

Error::Error(int code, const QString& message) : std::runtime_error(message.toStdString()), code_(code) {}

namespace {

// The list of tag strings, or nothing when the bytes are not a property list holding an
// array of strings.
std::optional<QStringList> strings(const QByteArray& bytes) {
  auto value = Plist::parse(bytes);
  if (!value || value->typeId() != QMetaType::QVariantList) return std::nullopt;
  QStringList out;
  for (const QVariant& v : value->toList()) {
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    out << v.toString();
  }
  return out;
}

// Splits a stored string at its newlines: “Red”, newline, “6” gives {Red, 6}. Without a second
// line, or when that line is not a plain integer or overflows int, the number is 0, meaning none.
// Further lines are dropped.
std::pair<QString, int> entry(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('\n'));
  int number = 0;
  if (pieces.size() > 1) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (integer.match(pieces.at(1)).hasMatch()) {
      bool ok = false;
      int n = pieces.at(1).toInt(&ok);
      number = ok ? n : 0;
    }
  }
  return {pieces.first(), number};
}

}  // namespace

std::map<QString, int>& known() {
  // Allocated once and never deleted, so the table stays usable while static objects are destroyed
  // at exit.
  static auto* table = new std::map<QString, int>(named());
  return *table;
}

std::mutex& lock() {
  static auto* m = new std::mutex;
  return *m;
}

std::vector<std::pair<QString, int>> stored(const QString& path) {
  std::vector<std::pair<QString, int>> out;
  auto bytes = Xattr::get(path, attr);
  if (!bytes || bytes->isEmpty()) return out;
  auto list = strings(*bytes);
  if (!list) return out;
  for (const QString& s : *list) {
    auto pair = entry(s);
    // Only numbers from 1 up are learnt, so an uncoloured copy of a tag does not wipe out a colour
    // seen earlier. Between two coloured copies the one read last wins.
    if (pair.second >= 1) {
      std::lock_guard hold(lock());
      known()[pair.first] = pair.second;
    }
    out.push_back(std::move(pair));
  }
  return out;
}

QStringList read(const QString& path) {
  QStringList names;
  for (const auto& [name, number] : stored(path)) names << name;
  return names;
}

QStringList read(const QUrl& url) { return read(url.toLocalFile()); }

void write(const QStringList& names, const QString& path) {
  // Colours stay with their names: those already on the file first, then what is known.
  std::map<QString, int> onFile;
  // Not read through stored(), which gives the same empty list for no tags and for tags that
  // cannot be parsed. Here the first may be written over and the second must not.
  auto existing = Xattr::get(path, attr);
  if (existing && !existing->isEmpty()) {
    auto list = strings(*existing);
    if (!list) {
      // Tags in a form we cannot read would be lost by writing over them.
      throw Error(0, QStringLiteral("The tags of “%1” are stored in a form Zaruruz! cannot read, so "
                                    "they were left as they are.")
                         .arg(QFileInfo(path).fileName()));
    }
    for (const QString& s : *list) {
      auto [name, number] = entry(s);
      if (number != 0) onFile[name] = number;
    }
  } else if (!existing && errno != ENODATA && errno != ENOTSUP) {
    // Copied at once, since a later call may change errno.
    int e = errno;
    throw Error(e, QString::fromLocal8Bit(std::strerror(e)));
  }

  if (names.isEmpty()) {
    int e = Xattr::remove(path, attr);
    // ENODATA means there was nothing to remove, which is the wanted result.
    if (e != 0 && e != ENODATA) throw Error(e, QString::fromLocal8Bit(std::strerror(e)));
    return;
  }
  QVariantList list;
  for (const QString& name : names) {
    int number = 0;
    if (auto it = onFile.find(name); it != onFile.end()) {
      number = it->second;
    } else {
      // A name stored on the file without a number is not in onFile and ends up here too: plain
      // “Red” is written back with 6, unless another number has been learnt for it.
      std::lock_guard hold(lock());
      if (auto k = known().find(name); k != known().end()) number = k->second;
    }
    list << (number != 0 ? name + QLatin1Char('\n') + QString::number(number) : name);
  }
  int e = Xattr::set(path, attr, Plist::binary(list));
  if (e != 0) throw Error(e, QString::fromLocal8Bit(std::strerror(e)));
}

void write(const QStringList& names, const QUrl& url) { write(names, url.toLocalFile()); }

const std::map<int, QColor>& colours() {
  static const std::map<int, QColor> table{
      {1, QColor::fromRgbF(0.54f, 0.54f, 0.56f)}, {2, QColor::fromRgbF(0.27f, 0.77f, 0.39f)},
      {3, QColor::fromRgbF(0.65f, 0.42f, 0.94f)}, {4, QColor::fromRgbF(0.29f, 0.64f, 0.96f)},
      {5, QColor::fromRgbF(0.96f, 0.82f, 0.11f)}, {6, QColor::fromRgbF(0.95f, 0.27f, 0.27f)},
      {7, QColor::fromRgbF(0.97f, 0.58f, 0.12f)}};
  return table;
}

const std::map<QString, int>& named() {
  static const std::map<QString, int> table{{QStringLiteral("Grey"), 1},  {QStringLiteral("Gray"), 1},
                                            {QStringLiteral("Green"), 2}, {QStringLiteral("Purple"), 3},
                                            {QStringLiteral("Blue"), 4},  {QStringLiteral("Yellow"), 5},
                                            {QStringLiteral("Red"), 6},   {QStringLiteral("Orange"), 7}};
  return table;
}

std::optional<QColor> colour(const QString& name) {
  int number;
  {
    // The lock covers just the shared table; colours() is constant and needs none.
    std::lock_guard hold(lock());
    auto it = known().find(name);
    if (it == known().end()) return std::nullopt;
    number = it->second;
  }
  // Learnt numbers have no upper limit, so one above 7 ends here without a colour.
  auto c = colours().find(number);
  if (c == colours().end()) return std::nullopt;
  return c->second;
}

QStringList favourites() {
  // Linux has no Finder settings to hold a list of favourite tags.
  return {QStringLiteral("Red"),  QStringLiteral("Orange"), QStringLiteral("Yellow"), QStringLiteral("Green"),
          QStringLiteral("Blue"), QStringLiteral("Purple"), QStringLiteral("Grey")};
}

}  // namespace Tags
