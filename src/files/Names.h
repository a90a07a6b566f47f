#pragma once
// Pure rules on file names: split, free and duplicate names, typed names, display names and
// middle shortening. Nothing here touches the disk; `taken` answers what exists.
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace Names {

// (base, extension); the extension keeps its dot and its case; folders have none.
std::pair<QString, QString> split(const QString& name, bool isFolder);
// The name itself when free, else "base 2.ext", "base 3.ext", …
QString free(const QString& name, bool isFolder, const std::function<bool(const QString&)>& taken);
// "base copy.ext", else "base copy 2.ext", …
QString duplicate(const QString& name, bool isFolder, const std::function<bool(const QString&)>& taken);
// The on-disk form of a typed name, or nothing when it is not allowed.
std::optional<QString> cleaned(const QString& name, bool dotAllowed = false);
// The display form of an on-disk name.
QString shown(const QString& name);
// The text, or a shortened form with "…" in the middle that fits width under measure.
QString middle(const QString& text, double width, const std::function<double(const QString&)>& measure);
// base + suffix, base shortened by whole characters until under 256 UTF-8 bytes.
QString fit(const QString& base, const QString& suffix);

// Length of the on-disk name in bytes (names that are not UTF-8 count their raw bytes).
qsizetype byteLength(const QString& name);

}  // namespace Names
