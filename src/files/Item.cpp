/*
 * Examines one file system entry and packs the findings into an Item, whose path, key and
 * extension are later read back from a few compact fields. The init functions end in
 * ItemMaker::make, which takes the entry's status, then its attribute names, then settles kind and
 * size, and builds the key last because it contains the size. The extension picks the kind, type
 * text and tab through static tables built on first use. Modified and size may change afterwards,
 * so key() checks its stored string before handing it out.
 */
#include "files/Item.h"

#include "files/Names.h"
#include "files/Tags.h"
#include "platform/Collation.h"
#include "platform/Fs.h"
#include "platform/Xattr.h"

#include <QHash>
#include <QMimeDatabase>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

const char* const finderInfo = "com.apple.FinderInfo";

// The attribute names of an entry that matter here, from one listing of its attributes.
struct AttrNames {
  bool dataless = false;
  bool tags = false;
  bool finderInfo = false;
};

AttrNames attrNames(int dirfd, const QByteArray& name, const QByteArray& path) {
  AttrNames found;
  const QByteArray list = Fs::attrNamesAt(dirfd, name, path);
  static const QByteArray tagsName = Xattr::mapped(Tags::attr);
  static const QByteArray infoName = Xattr::mapped(finderInfo);
  // The list is a run of zero-terminated names: each step skips a name and its terminator, and an
  // empty list skips the loop.
  for (const char* p = list.constData(); p < list.constData() + list.size(); p += std::strlen(p) + 1) {
    if (std::strcmp(p, Fs::datalessAttr) == 0)
      found.dataless = true;
    else if (tagsName == p)
      found.tags = true;
    else if (infoName == p)
      found.finderInfo = true;
  }
  return found;
}

// Trailing slashes go first, so "/a/b/" gives "b"; the root alone gives an empty string, and a
// path without a slash is returned whole.
QString lastComponent(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension as written (no dot); empty for ".profile", "notes." and names without a dot.
QString extensionOf(const QString& name) {
  qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == name.size() - 1) return {};
  return name.mid(dot + 1);
}

const std::set<QString>& packageEnds() {
  static const std::set<QString> ends{"app",          "bundle",    "framework",   "plugin", "kext",    "photoslibrary",
                                      "fcpbundle",    "logicx",    "rtfd",        "pages",  "numbers", "key",
                                      "sparsebundle", "xcodeproj", "xcworkspace", "pkg"};
  return ends;
}

bool isPackage(const QString& path) { return packageEnds().count(extensionOf(lastComponent(path)).toLower()); }

std::set<QString> setOf(std::initializer_list<const char*> list) {
  std::set<QString> out;
  for (const char* s : list) out.insert(QString::fromLatin1(s));
  return out;
}

// Before 1970 the fraction is rounded up before it is added, since it counts forward from a
// negative second: sec -1 with nsec 1 gives -1000 + 1 = -999, where plain division would give
// -1000.
QDateTime fromNs(std::int64_t sec, std::int32_t nsec) {
  // sec + nsec / 10^9 in whole milliseconds, truncated toward zero like the cache keys.
  std::int64_t ms = sec * 1000 + (sec >= 0 ? nsec / 1000000 : (nsec + 999999) / 1000000);
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// A missing attribute or one of another length means no; the size test also keeps the read of byte
// 8 in range.
bool realAliasFlag(const QByteArray& path) {
  auto info = Xattr::getRaw(path, Xattr::mapped(finderInfo));
  return info && info->size() == 32 && (quint8(info->at(8)) & 0x80);
}

}  // namespace

QDateTime Item::distantPast() {
  static const QDateTime past = QDateTime::fromMSecsSinceEpoch(-62135769600000LL, Qt::UTC);
  return past;
}

const std::set<QString>& Item::pictureEnds() {
  static const std::set<QString> ends =
      setOf({"jpg", "jpeg", "jpe", "jfif", "png", "gif", "webp", "heic", "heif", "avif", "tif", "tiff", "bmp",
             "ico", "icns", "tga", "exr",  "hdr", "jp2", "jxl",  "dng",  "cr2",  "cr3",  "crw", "nef",  "nrw",
             "arw", "srf",  "sr2", "raf",  "orf", "rw2", "pef",  "raw",  "3fr",  "erf",  "mrw", "x3f"});
  return ends;
}

const std::set<QString>& Item::videoEnds() {
  static const std::set<QString> ends =
      setOf({"mp4", "mov", "m4v", "webm", "mkv", "avi", "mpg", "mpeg", "wmv", "mts", "m2ts", "3gp", "mxf"});
  return ends;
}

const std::set<QString>& Item::designEnds() {
  static const std::set<QString> ends = setOf({"psd", "psb", "ai", "ait", "eps", "svg", "pdf", "indd", "idml", "indt"});
  return ends;
}

Kind Item::kindOf(const QString& lowerExt) {
  if (pictureEnds().count(lowerExt)) return Kind::picture;
  if (videoEnds().count(lowerExt)) return Kind::video;
  if (designEnds().count(lowerExt)) return Kind::design;
  return Kind::other;
}

// Stands between the public init functions and Item's private fields, which it may set as a
// friend. A dirfd below zero means the entry is found by its full path in bytes, and name is then
// empty.
struct ItemMaker {
  static std::optional<Item> make(const QString& path, const QByteArray& bytes, int dirfd, const QByteArray& name);
};

std::optional<Item> Item::init(const QString& path) { return init(QUrl::fromLocalFile(path)); }

std::optional<Item> Item::init(const QUrl& url) {
  const QString path = url.toLocalFile();
  return ItemMaker::make(path, Fs::encodeName(path), -1, QByteArray());
}

std::optional<Item> Item::initAt(int dirfd, const QByteArray& name, const QString& path) {
  return ItemMaker::make(path, Fs::encodeName(path), dirfd, name);
}

namespace {

// The extension in lower case.
QString lowerExt(const QString& name) { return extensionOf(name).toLower(); }

// The usual extensions, each held once; an item keeps its place here plus one.
const std::vector<QString>& usualEnds() {
  // The set both drops duplicates and sorts, and extPlace's binary search relies on that order.
  // The table must not change while items live, since they hold places in it.
  static const std::vector<QString> table = [] {
    std::set<QString> all;
    for (const std::set<QString>* ends : {&Item::pictureEnds(), &Item::videoEnds(), &Item::designEnds()})
      all.insert(ends->begin(), ends->end());
    for (const auto& [ext, tab] : Item::tabOf()) all.insert(ext);
    return std::vector<QString>(all.begin(), all.end());
  }();
  return table;
}

constexpr std::uint8_t noExt = 0;
constexpr std::uint8_t otherExt = 255;  // not a usual one: worked out from the path when asked

std::uint8_t extPlace(const QString& lower) {
  if (lower.isEmpty()) return noExt;
  const std::vector<QString>& table = usualEnds();
  const auto it = std::lower_bound(table.begin(), table.end(), lower);
  // Indexes from 254 on are refused, so the largest stored place is 254 and never meets otherExt.
  if (it == table.end() || *it != lower || it - table.begin() >= otherExt - 1) return otherExt;
  // "3fr" sorts first: its index 0 is stored as 1, leaving 0 for noExt, and ext() takes the one
  // off again.
  return std::uint8_t(it - table.begin() + 1);
}

// "|<ms>|<size>" into buf, which has room for two separators and two 64-bit numbers; its length.
std::size_t keyTail(char (&buf)[48], qint64 ms, qint64 size) {
  // A 64-bit number takes at most 20 characters with its sign, so the tail needs at most 2 + 40 =
  // 42 of the 48. No zero byte is written; callers go by the returned length.
  char* const last = buf + sizeof buf;
  char* end = buf;
  *end++ = '|';
  // Stopping one short of the end keeps a place for the second separator.
  end = std::to_chars(end, last - 1, ms).ptr;
  *end++ = '|';
  end = std::to_chars(end, last, size).ptr;
  return std::size_t(end - buf);
}

// Made at its exact length: an item keeps it for as long as it lives.
QString keyOf(const QString& path, const QDateTime& modified, qint64 size) {
  char tail[48];
  const std::size_t n = keyTail(tail, modified.toMSecsSinceEpoch(), size);
  // Each character is written below: the path first, then the tail, which is plain ASCII and so
  // widens one by one. "/a/b.png" at 1500 ms with 20 bytes gives "/a/b.png|1500|20".
  QString key(path.size() + qsizetype(n), Qt::Uninitialized);
  QChar* out = std::copy(path.cbegin(), path.cend(), key.data());
  for (std::size_t i = 0; i < n; ++i) out[i] = QLatin1Char(tail[i]);
  return key;
}

}  // namespace

std::optional<Item> ItemMaker::make(const QString& path, const QByteArray& bytes, int dirfd, const QByteArray& name) {
  auto st = dirfd >= 0 ? Fs::lstatAt(dirfd, name) : Fs::lstat(bytes, false);
  if (!st) return std::nullopt;

  Item item;
  const QString last = lastComponent(path);
  item.name = Names::shown(last);
  item.size = st->size;
  item.modified = fromNs(st->mtimeSec, st->mtimeNsec);
  if (st->hasBirth) item.created = QDateTime::fromSecsSinceEpoch(st->birthSec, Qt::UTC);

  const AttrNames attrs = attrNames(dirfd, name, bytes);
  item.online = attrs.dataless;
  if (attrs.tags) item.tags = Tags::read(path);

  const QString ext = extensionOf(last);
  const QString lower = ext.toLower();
  item.ext_ = extPlace(lower);
  // Made last, once size is settled; a package's size becomes 0 below.
  auto sealed = [&]() -> std::optional<Item> {
    item.key_ = keyOf(path, item.modified, item.size);
    // path() cuts by this length and does not search for a separator, so a "|" inside a name does
    // no harm.
    item.pathLength_ = int(path.size());
    // The item is moved out, so each way through make calls this once, as its last act.
    return std::move(item);
  };
  if (st->isDir()) {
    if (!ext.isEmpty() && isPackage(path)) {
      item.kind = Kind::other;
      item.size = 0;
    } else {
      item.kind = Kind::folder;
    }
    return sealed();
  }
  // The kind comes from the entry's own name, so a link "a.png" that is broken or leads to a file
  // stays a picture and not an alias.
  item.kind = Item::kindOf(lower);
  if (st->isLink()) {
    const std::optional<QString> real = Fs::resolved(path);
    if (!real) return sealed();
    struct stat target {};
    if (::stat(Fs::encodeName(*real).constData(), &target) != 0 || !S_ISDIR(target.st_mode)) return sealed();
    item.alias = true;
    const QString& resolved = *real;
    // The target's name decides, not the link's: a link "Tool" to "/x/Tool.app" becomes an alias
    // of kind other with no target_, so targetPath() gives the link's own path.
    if (isPackage(resolved)) {
      item.kind = Kind::other;
      item.size = 0;
    } else {
      item.kind = Kind::folder;
      // Allocated for links to folders alone, so other items carry just a null pointer; the shared
      // pointer owns it and frees it with the last copy.
      item.target_ = new Item::Target;
      item.target_->path = resolved;
    }
    return sealed();
  }
  if (!item.online && item.kind == Kind::other && attrs.finderInfo) {
    // A Finder alias file copied from a Mac: Linux has nothing to resolve it with, so it
    // stays an alias that leads nowhere.
    item.alias = realAliasFlag(bytes);
  }
  return sealed();
}

// Members are initialized in declaration order, so modified and size already hold their defaults
// when key_ is built from them. Filling in either later makes that key stale, which key() notices.
Item::Item(const QString& path)
    : ext_(extPlace(lowerExt(lastComponent(path)))), pathLength_(int(path.size())), key_(keyOf(path, modified, size)) {}

bool Item::keyHolds() const {
  // The tail "|<ms>|<size>" still says what modified and size say.
  char buf[48];
  // Written to a stack buffer, without making a string. A default-made item has an empty key_, so
  // its tail never matches and key() builds one.
  const std::size_t n = keyTail(buf, modified.toMSecsSinceEpoch(), size);
  const QStringView tail = QStringView(key_).sliced(pathLength_);
  return tail == QLatin1StringView(buf, qsizetype(n));
}

QString Item::path() const { return key_.first(pathLength_); }

QUrl Item::url() const { return key_.isEmpty() ? QUrl() : QUrl::fromLocalFile(path()); }

QString Item::targetPath() const { return target_ ? target_->path : path(); }

QUrl Item::target() const { return target_ ? QUrl::fromLocalFile(target_->path) : url(); }

QString Item::ext() const {
  if (ext_ == noExt) return {};
  if (ext_ == otherExt) return lowerExt(lastComponent(path()));
  return usualEnds()[ext_ - 1];
}

bool Item::isMedia() const { return kind == Kind::picture || kind == Kind::video || kind == Kind::design; }

bool Item::hidden() const {
  const QString p = path();
  if (lastComponent(p).startsWith(QLatin1Char('.'))) return true;
  // The flag costs a disk read, so a dot name is settled before it. An entry that cannot be
  // examined counts as not hidden.
  auto st = Fs::lstat(p, true);
  return st && (st->flags & Fs::hiddenFlag);
}

// A stale key is rebuilt on each call and not stored, since the method is const.
QString Item::key() const { return keyHolds() ? key_ : keyOf(path(), modified, size); }

QString Item::typeText() const {
  if (alias) return kind == Kind::folder ? QStringLiteral("Alias to a folder") : QStringLiteral("Alias");
  if (kind == Kind::folder) return QStringLiteral("Folder");
  static const std::map<QString, QString> fixed{
      {"webp", "WebP image"}, {"jpg", "JPEG image"},         {"jpeg", "JPEG image"},        {"png", "PNG image"},
      {"svg", "SVG image"},   {"pdf", "PDF document"},       {"ai", "Illustrator artwork"}, {"psd", "Photoshop image"},
      {"eps", "EPS artwork"}, {"indd", "InDesign document"}, {"mp4", "MP4 video"},          {"mov", "QuickTime video"},
      {"heic", "HEIC image"}, {"avif", "AVIF image"},        {"gif", "GIF image"},          {"tif", "TIFF image"},
      {"tiff", "TIFF image"}};
  const QString e = ext();
  if (auto it = fixed.find(e); it != fixed.end()) return it->second;
  if (!e.isEmpty()) {
    static const QMimeDatabase mimes;
    const QList<QMimeType> types = mimes.mimeTypesForFileName(QStringLiteral("x.") + e);
    for (const QMimeType& type : types) {
      if (!type.isValid() || type.isDefault()) continue;
      QString text = type.comment();
      if (text.isEmpty()) continue;
      text[0] = text[0].toUpper();
      return text;
    }
  }
  if (e.isEmpty()) return QStringLiteral("File");
  return e.toUpper() + QStringLiteral(" file");
}

const std::map<QString, QString>& Item::tabOf() {
  static const std::map<QString, QString> table = [] {
    const std::vector<std::pair<const char*, std::vector<const char*>>> tabs{
        {"JPEG", {"jpg", "jpeg", "jpe", "jfif"}},
        {"WebP", {"webp"}},
        {"TIFF", {"tif", "tiff"}},
        {"HEIC", {"heic", "heif"}},
        {"Photoshop", {"psd", "psb"}},
        {"Illustrator", {"ai", "ait"}},
        {"InDesign", {"indd", "indt", "idml"}},
        {"Word", {"doc", "docx"}},
        {"Excel", {"xls", "xlsx"}},
        {"PowerPoint", {"ppt", "pptx"}},
        {"Keynote", {"key"}},
        {"Pages", {"pages"}},
        {"Numbers", {"numbers"}},
        {"Text", {"txt", "md", "rtf"}},
        {"Audio", {"mp3", "wav", "m4a", "aif", "aiff", "flac", "aac"}},
        {"Fonts", {"ttf", "otf", "ttc", "woff", "woff2"}},
        {"Email", {"eml", "msg"}},
        {"HTML", {"html", "htm"}},
        {"Apps", {"app"}},
        {"RAW",
         {"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "raf", "orf", "rw2", "pef", "raw", "3fr",
          "erf", "mrw", "x3f"}}};
    std::map<QString, QString> out;
    for (const auto& [tab, ends] : tabs)
      for (const char* e : ends) out.emplace(QString::fromLatin1(e), QString::fromLatin1(tab));
    return out;
  }();
  return table;
}

namespace {
QString tabOfExt(const QString& e) {
  // An ending over 8 characters, such as "xcodeproj", falls under "Other"; a shorter one without a
  // named tab becomes its own, "png" giving "PNG".
  if (e.isEmpty() || e.size() > 8) return QStringLiteral("Other");
  if (auto it = Item::tabOf().find(e); it != Item::tabOf().end()) return it->second;
  return e.toUpper();
}
}  // namespace

QString Item::tab() const { return tabOfExt(ext()); }

std::vector<std::pair<QString, int>> Item::tabs(std::span<const Item> items, std::span<const Item> more) {
  // Counted by extension first: a folder's items share a handful of them, mostly in runs.
  QHash<QString, int> byExt;
  QString last;
  int run = 0;
  // last and run live outside the lambda, so a run at the end of items can go on into more.
  auto count = [&](std::span<const Item> list) {
    for (const Item& item : list) {
      QString e = item.ext();
      if (run > 0 && e == last) {
        ++run;
        continue;
      }
      if (run > 0) byExt[last] += run;
      last = std::move(e);
      run = 1;
    }
  };
  count(items);
  count(more);
  if (run > 0) byExt[last] += run;
  QHash<QString, int> counts;
  // Extensions meet in their tab: 3 "jpg" and 2 "jpeg" give "JPEG" 5.
  for (auto it = byExt.cbegin(); it != byExt.cend(); ++it) counts[tabOfExt(it.key())] += it.value();
  std::vector<std::pair<QString, int>> out;
  if (counts.size() < 2) return out;
  for (auto it = counts.begin(); it != counts.end(); ++it) out.emplace_back(it.key(), it.value());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    // Collation may call two different names equal; the plain comparison then settles it, so the
    // result does not depend on the hash's order.
    int c = Collation::compare(a.first, b.first);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  return out;
}

// The same as comparing keys, with the cheap parts first.
bool Item::operator==(const Item& other) const {
  if (online != other.online || kind != other.kind || tags != other.tags || size != other.size ||
      modified.toMSecsSinceEpoch() != other.modified.toMSecsSinceEpoch())
    return false;
  // Only the path part is compared: the tails may be stale, and modified and size were already
  // compared above.
  return QStringView(key_).first(pathLength_) == QStringView(other.key_).first(other.pathLength_);
}

ItemList shareItems(std::vector<Item> items) { return std::make_shared<const std::vector<Item>>(std::move(items)); }

size_t qHash(const Item& item, size_t seed) { return qHash(QStringView(item.key_).first(item.pathLength_), seed); }
