// What the thumbnail memory lets go of, from readings and times alone.
#include <gtest/gtest.h>

#include <QStringList>

#include "thumbs/CachePolicy.h"

namespace {

constexpr std::int64_t MiB = 1048576;

// Three thumbnails of 10 MiB, shown at 0, 50 and 90 seconds.
std::vector<CachePolicy::Entry> three() {
  return {{"late", 10 * MiB, 90'000}, {"early", 10 * MiB, 0}, {"middle", 10 * MiB, 50'000}};
}

QStringList keys(const std::vector<QString>& v) { return QStringList(v.begin(), v.end()); }

Pressure::Reading stalls(std::uint64_t us) {
  Pressure::Reading r;
  r.stalled = us;
  return r;
}

}  // namespace

TEST(CachePolicy, LimitIsAnEighthOfMemoryAtMost900MiB) {
  EXPECT_EQ(CachePolicy::limit(std::int64_t(24) * 1024 * MiB), 900 * MiB);
  EXPECT_EQ(CachePolicy::limit(std::int64_t(4) * 1024 * MiB), 512 * MiB);
  EXPECT_EQ(CachePolicy::limit(0), 900 * MiB);  // unknown
}

TEST(CachePolicy, WhatGoesByReadingsAndTimes) {
  struct Case {
    const char* what;
    bool active;
    std::int64_t now;
    Pressure::Reading before, reading;  // the previous reading 2 s earlier, and this one
    QStringList dropped;
  };
  Pressure::Reading nearHigh;
  nearHigh.used = 960 * MiB;
  nearHigh.high = 1000 * MiB;
  Pressure::Reading farOver = nearHigh;
  farOver.used = 1000 * MiB + 25 * MiB;  // more than half the cache must go
  Pressure::Reading roomy = nearHigh;
  roomy.used = 900 * MiB;
  Pressure::Reading noLimit;
  noLimit.used = 5000 * MiB;  // "max": no soft limit
  const Case cases[] = {
      {"active, quiet", true, 200'000, stalls(0), stalls(0), {}},
      {"background, the middle one just short of a minute", false, 109'999, stalls(0), stalls(0), {"early"}},
      {"background, a minute unseen", false, 149'999, stalls(0), stalls(0), {"early", "middle"}},
      {"background, exactly a minute", false, 110'000, stalls(0), stalls(0), {"early", "middle"}},
      // 200 ms of stalls in 2 s: half goes, least recently shown first.
      {"stalling", true, 100'000, stalls(1'000'000), stalls(1'200'000), {"early", "middle"}},
      {"a few stalls", true, 100'000, stalls(1'000'000), stalls(1'050'000), {}},
      {"no stall account", true, 100'000, {}, {}, {}},
      {"group near its soft limit", true, 100'000, {}, nearHigh, {"early", "middle"}},
      {"group far over it", true, 100'000, {}, farOver, {"early", "middle", "late"}},
      {"group with room", true, 100'000, {}, roomy, {}},
      {"group without a limit", true, 100'000, {}, noLimit, {}},
  };
  for (const Case& c : cases) {
    CachePolicy policy;
    EXPECT_TRUE(policy.evict({}, c.now - 2000, true, c.before).empty()) << c.what;
    EXPECT_EQ(keys(policy.evict(three(), c.now, c.active, c.reading)), c.dropped) << c.what;
  }
}

TEST(CachePolicy, StallsCountFromTheReadingBefore) {
  CachePolicy policy;
  // The first reading has nothing to compare with, however large its account.
  EXPECT_TRUE(policy.evict(three(), 100'000, true, stalls(50'000'000)).empty());
  // Stalls stop: nothing more goes, though the account stays high.
  EXPECT_TRUE(policy.evict(three(), 102'000, true, stalls(50'000'000)).empty());
  EXPECT_EQ(policy.evict(three(), 104'000, true, stalls(51'000'000)).size(), 2u);
  // A counter that went back (another boot's reading) is no stall.
  EXPECT_TRUE(policy.evict(three(), 106'000, true, stalls(10)).empty());
}
