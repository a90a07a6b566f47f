#pragma once
// What the thumbnail memory lets go of. Linux has no purgeable memory that the kernel takes
// back by itself, so the cache watches for the signs of a pressed machine (tasks stalling on
// memory, the control group near its soft limit) and gives up its least recently shown half;
// while no window of the application is active it also drops what was not shown for a minute.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Pressure.h"

class CachePolicy {
public:
  struct Entry {
    QString key;
    std::int64_t cost = 0;   // bytes
    std::int64_t shown = 0;  // milliseconds on the engine's clock, when last shown or made
  };

  static constexpr std::int64_t costLimit = std::int64_t(900) * 1048576;
  static constexpr std::int64_t idleMs = 60'000;

  // The cache's cost limit on a machine with this much physical memory (0: unknown).
  static std::int64_t limit(std::int64_t physical);

  // Whether the reading at `now` shows the machine pressed for memory; the stall account
  // counts from the reading before it.
  bool pressed(std::int64_t now, const Pressure::Reading& reading) const;

  // The keys to drop, least recently shown first, and remembers the reading for the next call.
  std::vector<QString> evict(std::vector<Entry> entries, std::int64_t now, bool active,
                             const Pressure::Reading& reading);

private:
  std::optional<std::uint64_t> stalled_;  // the last reading's stall account
  std::int64_t at_ = 0;                   // and when it was taken
};
