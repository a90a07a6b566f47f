#pragma once
// One file or folder as the views see it: a plain value, copied freely and compared by value.
#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

// The coarse class of an item; the three middle cases are the media kinds.
enum class Kind : std::uint8_t { folder, picture, video, design, other };

// A folder of 200,000 pictures holds each item several times over (listing, gallery, probe), so
// the fields are laid out to leave no padding and the rarely used ones take little room.
struct Item {
  QString name;                        // display name (Names::shown of the last path component)
  qint64 size = 0;                     // the entry's own size (a link's own size); 0 for a package
  QDateTime modified = distantPast();  // UTC, milliseconds truncated toward zero
  QDateTime created = distantPast();   // UTC, whole seconds; distant past when unknown
  QStringList tags;                    // Finder tag names in stored order
  Kind kind = Kind::other;
  bool online = false;  // the entry carries the dataless flag
  bool alias = false;   // a link to an existing folder (Finder alias files are not resolved)

  Item() = default;
  // An item of this path and nothing else known yet, to be filled in field by field.
  explicit Item(const QString& path);

  // One examination of the entry (lstat, the kind, a link to a folder, the tags). Nothing
  // when the entry cannot be examined. Never reads contents; safe on any thread.
  static std::optional<Item> init(const QUrl& url);
  static std::optional<Item> init(const QString& path);
  // The same for the entry `name` of the open folder `dirfd` whose path is `path` (for
  // listings: the entry is examined relative to the folder).
  static std::optional<Item> initAt(int dirfd, const QByteArray& name, const QString& path);

  // path, ext and key are worked out once and kept; the key follows later changes of modified
  // and size. No URL is kept: a folder of 200,000 pictures would hold 200,000 of them.
  QString path() const;
  QUrl url() const;            // the entry itself, made from path on each call
  QString targetPath() const;  // where it leads: a link to a folder leads to that folder
  QUrl target() const;
  QString ext() const;  // lower-cased extension of the path, empty when there is none
  bool isMedia() const;
  bool hidden() const;  // dot name or user-hidden flag; reads the disk each time
  QString key() const;  // "<path>|<modified in whole ms>|<size>"
  QString typeText() const;
  QString tab() const;  // the type tab this item belongs to

  // Kind of an already lower-cased extension (no dot); never folder.
  static Kind kindOf(const QString& lowerExt);
  // (tab, count) pairs, count descending then tab name; empty when fewer than two tabs occur.
  // `more` counts as if appended to items.
  static std::vector<std::pair<QString, int>> tabs(std::span<const Item> items, std::span<const Item> more = {});

  static const std::set<QString>& pictureEnds();
  static const std::set<QString>& videoEnds();
  static const std::set<QString>& designEnds();
  // Extension (lower case) to tab name, for the extensions that have a named tab.
  static const std::map<QString, QString>& tabOf();

  static QDateTime distantPast();

  // key, online flag, tags and kind; nothing else.
  bool operator==(const Item& other) const;

private:
  friend struct ItemMaker;
  // Where a link to a folder leads; shared by the item's copies.
  struct Target : QSharedData {
    QString path;
  };
  // The extension as a place in a table of the usual ones (none, or one worked out from the
  // path on each call), the path's length in the key, "<path>|<ms>|<size>" as init made it,
  // and the path a link leads to when it is not the item's own.
  std::uint8_t ext_ = 0;
  int pathLength_ = 0;
  QString key_;
  QExplicitlySharedDataPointer<Target> target_;
  bool keyHolds() const;
  friend size_t qHash(const Item& item, size_t seed);
};

// A list of items held once by all that show it (a pane, its gallery, the gallery's probe): a
// folder of 200,000 pictures would otherwise be copied for each. Never changed once shared.
using ItemList = std::shared_ptr<const std::vector<Item>>;
ItemList shareItems(std::vector<Item> items = {});

// Items hash by path alone.
size_t qHash(const Item& item, size_t seed = 0);

template <>
struct std::hash<Item> {
  size_t operator()(const Item& item) const noexcept { return qHash(item); }
};
