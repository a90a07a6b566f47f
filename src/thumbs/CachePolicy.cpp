#include "thumbs/CachePolicy.h"

#include <algorithm>

namespace {

// Stalls in more than this share of the time between two readings mean the machine is short
// of memory; a few stalls are a busy disk as much as anything.
constexpr double stallShare = 0.05;
// The control group is near its soft limit: past it the kernel throttles the whole group.
constexpr double nearHigh = 0.95;

}  // namespace

std::int64_t CachePolicy::limit(std::int64_t physical) {
  return physical > 0 ? std::min(costLimit, physical / 8) : costLimit;
}

bool CachePolicy::pressed(std::int64_t now, const Pressure::Reading& reading) const {
  if (reading.used && reading.high && double(*reading.used) >= nearHigh * double(*reading.high)) return true;
  if (!reading.stalled || !stalled_ || *reading.stalled < *stalled_ || now <= at_) return false;
  const double stalledMs = double(*reading.stalled - *stalled_) / 1000.0;
  return stalledMs >= stallShare * double(now - at_);
}

std::vector<QString> CachePolicy::evict(std::vector<Entry> entries, std::int64_t now, bool active,
                                        const Pressure::Reading& reading) {
  const bool short_ = pressed(now, reading);
  stalled_ = reading.stalled;
  at_ = now;
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.shown < b.shown; });
  std::int64_t total = 0;
  for (const Entry& e : entries) total += e.cost;
  // Under pressure half the cache goes, or what brings the group back below its soft limit
  // when that is more.
  std::int64_t free = 0;
  if (short_) {
    free = total / 2;
    if (reading.used && reading.high)
      free = std::max(free, *reading.used - std::int64_t(nearHigh * double(*reading.high)) + 1);
  }
  std::vector<QString> out;
  for (const Entry& e : entries) {
    const bool idle = !active && now - e.shown >= idleMs;
    if (free <= 0 && !idle) continue;
    out.push_back(e.key);
    free -= e.cost;
  }
  return out;
}
