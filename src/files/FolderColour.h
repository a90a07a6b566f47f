#pragma once
// A folder's own colour, kept in an extended attribute of the application's own on the
// folder as "#RRGGBB", read through a process-wide cache (misses included), inherited from
// the nearest coloured parent, and previewed without writing. Announcing a change to the
// panes is the caller's job.
#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

namespace FolderColour {

// 24-bit RGB, red in the high byte.
using Colour = int;
inline constexpr Colour maxColour = 0xFFFFFF;

// The attribute's Mac name (stored as "user." + key on Linux).
inline constexpr const char* key = "com.rediza.zaruruz.colour";

// The folder's own colour, or none. Cached by the exact path text.
std::optional<Colour> of(const QString& path);
// The colour of the folder or of its nearest coloured parent (up to the home folder for
// folders inside it; "/" never counts).
std::optional<Colour> nearest(const QString& path);
// Writes the colour, or removes it when none is given (no colour to remove is no error).
// Throws std::system_error with the system's error number; on success the cache is emptied.
void set(std::optional<Colour> colour, const QString& path);
// Empties the cache and presets the colour of that one folder, without touching the disk.
void show(std::optional<Colour> colour, const QString& path);
// Empties the cache.
void forget();

// The attribute's value: "#" and six upper-case hexadecimal digits.
QByteArray encode(Colour colour);
// A stored value read back: "#" and spaces around a hexadecimal number from 0 to FFFFFF.
std::optional<Colour> decode(const QByteArray& bytes);

// Guards the cache; held only around reads and writes of it.
std::mutex& lock();

}  // namespace FolderColour
