#pragma once
// Reading folders for the views.
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

#include "files/Item.h"

namespace Listing {

struct Result {
  std::vector<Item> folders;       // ordered by name
  std::vector<Item> media;         // pictures, videos, design documents, in the file system's order
  std::vector<Item> files;         // everything else, ordered by name
  std::optional<QString> problem;  // why the folder cannot be shown; the lists are then empty
  // Per media item, its name's place in name order (equal names share one), worked out while
  // the entries were examined; empty when not known.
  std::vector<std::size_t> mediaRanks;
};

inline constexpr const char* notAllowed = "macOS does not let Zaruruz! open this folder.";
inline constexpr const char* gone = "This folder is not there any more.";

// The process-wide hidden-files switch: written on the main thread, read anywhere.
inline std::atomic<bool> showHidden{false};

// The name rule: "Icon\r" never; dot names only while hidden files are shown.
bool visible(const QString& name);
// The flag rule: the entry carries the user-hidden flag.
bool hiddenFlag(const QString& path);

// Reads the folder, spreading the entries over threads in chunks of 64 names; blocks until
// done. Call it off the main thread. rankMedia: also fill Result::mediaRanks, putting every
// name in order while the entries are examined (for a listing that is about to be sorted).
Result read(const QUrl& folder, bool rankMedia = false);
Result read(const QString& folder, bool rankMedia = false);
// The visible folders inside a folder (links to folders included), ordered by name; empty when
// it cannot be read.
std::vector<Item> subfolders(const QUrl& folder);
std::vector<Item> subfolders(const QString& folder);

}  // namespace Listing
