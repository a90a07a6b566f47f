#pragma once
// Media facts of a file (size as shown, duration, colour model, alpha, vector, pages), read as
// cheaply as the libraries allow, never downloading an online-only file, and cached for the
// life of the process by Item::key.
#include <QString>

#include <optional>

#include "thumbs/Box.h"

struct Item;

struct MediaInfo {
  double width = 0;  // pixels as shown (after rotation); points for vectors
  double height = 0;
  std::optional<double> duration;  // seconds, videos only
  std::optional<QString> colour;   // colour model name, e.g. "RGB", "CMYK", "Gray"
  std::optional<bool> alpha;       // picture readers only
  bool vector = false;             // PDF, Illustrator, SVG, EPS, InDesign
  std::optional<int> pages;        // PDF and Illustrator page count

  MediaInfo() = default;
  MediaInfo(double width, double height, std::optional<double> duration, std::optional<QString> colour,
            std::optional<bool> alpha, bool vector, std::optional<int> pages)
      : width(width),
        height(height),
        duration(duration),
        colour(std::move(colour)),
        alpha(alpha),
        vector(vector),
        pages(pages) {}

  // width / height when both are positive.
  std::optional<double> ratio() const {
    if (width > 0 && height > 0) return width / height;
    return std::nullopt;
  }
  bool operator==(const MediaInfo&) const = default;
};

namespace Probe {

// The cached facts, or facts read now and cached. Blocks (a video waits at most 6 s); safe on
// any thread.
MediaInfo info(const Item& item);
std::optional<MediaInfo> cached(const Item& item);
std::optional<MediaInfo> cached(const QString& key);  // by Item::key, for a caller that has it
void remember(const Item& item, const MediaInfo& facts);

// How long video facts may take before the item is answered from metadata alone.
inline constexpr int videoWaitMs = 6000;

}  // namespace Probe
