/*
 * Puts items in one of seven orders and turns each order into its menu text and back. Sorting
 * works on indices: order() gathers the compared values of each item once, sorts the positions,
 * and sort() then moves the items into that sequence. before() answers the same question for a
 * single pair straight from the items, so its rules and those of the comparator in order() must be
 * changed together. Ties fall back to name and then to path bytes in both.
 */
#include "files/SortBy.h"

#include "platform/Collation.h"
#include "platform/Fs.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Indexed by the enum value, so the sequence must match SortBy::Case. A reworded title makes a
// setting stored under the old text unknown to init().
const char* const titles[] = {"Newest first",  "Oldest first",   "Name, A to Z", "Name, Z to A",
                              "Largest first", "Smallest first", "Type"};

// Items changed within the same minute tie and go by name: 60000 ms and 119999 ms both give 1.
// Truncation toward zero also puts -59999 ms in minute 0.
qint64 minutes(const Item& item) {
  // Seconds since 1970 over 60, truncated toward zero.
  qint64 ms = item.modified.toMSecsSinceEpoch();
  qint64 sec = ms / 1000;  // toward zero
  return sec / 60;
}

// What one item is compared by, worked out once per item.
struct Facts {
  qint64 minutes;
  qint64 size;
  QString ext;           // for the order by type only
  std::size_t nameRank;  // place in name order (equal names share a rank)
};

}  // namespace

QString SortBy::rawValue() const { return QString::fromLatin1(titles[value]); }

std::optional<SortBy> SortBy::init(const QString& raw) {
  for (Case c : allCases)
    if (raw == QLatin1String(titles[c])) return SortBy(c);
  return std::nullopt;
}

bool SortBy::before(const Item& a, const Item& b) const {
  const int byName = Collation::compare(a.name, b.name);
  const QByteArray pa = Fs::encodeName(a.path()), pb = Fs::encodeName(b.path());
  auto nameThenPath = [&] { return byName != 0 ? byName < 0 : pa < pb; };
  switch (value) {
    case newest:
    case oldest: {
      qint64 ma = minutes(a), mb = minutes(b);
      if (ma != mb) return value == newest ? ma > mb : ma < mb;
      return nameThenPath();
    }
    case nameUp:
      return nameThenPath();
    case nameDown:
      // Both parts are reversed, so of two equal names in /a and /b the one in /b comes first
      // here.
      return byName != 0 ? byName > 0 : pa > pb;
    case largest:
    case smallest:
      if (a.size != b.size) return value == largest ? a.size > b.size : a.size < b.size;
      return nameThenPath();
    case type: {
      const QString ea = a.ext(), eb = b.ext();
      if (ea != eb) return ea < eb;
      return nameThenPath();
    }
  }
  return false;
}

// An empty rank list never matches the length of two or more items, so order() ranks the names
// itself.
std::vector<Item> SortBy::sort(std::vector<Item> items) const { return sort(std::move(items), {}); }

std::vector<Item> SortBy::sort(std::vector<Item> items, const std::vector<std::size_t>& nameRanks) const {
  if (items.size() < 2) return items;
  const std::vector<std::uint32_t> idx = order(items, nameRanks);
  std::vector<Item> out;
  out.reserve(items.size());
  // The indices hold each position exactly once, so no item is read again after it has been moved
  // from.
  for (std::uint32_t i : idx) out.push_back(std::move(items[i]));
  return out;
}

std::vector<std::uint32_t> SortBy::order(const std::vector<Item>& items,
                                         const std::vector<std::size_t>& nameRanks) const {
  const std::size_t n = items.size();
  std::vector<std::uint32_t> idx(n);
  std::iota(idx.begin(), idx.end(), std::uint32_t(0));
  if (n < 2) return idx;
  // Rank every name once with sort keys, so the comparisons below are integer compares.
  std::vector<std::size_t> worked;
  // Only the length is checked: 2 ranks for 3 items are ignored as a whole, while a list of equal
  // length is used as it stands and must follow the sequence of items.
  if (nameRanks.size() != n) {
    std::vector<QString> names;
    names.reserve(n);
    for (const Item& item : items) names.push_back(item.name);
    Collation::order(std::move(names), {}, &worked);
  }
  const std::vector<std::size_t>& ranks = nameRanks.size() == n ? nameRanks : worked;
  // Only what the order compares is worked out ahead; paths break ties between equal names,
  // which are rare, so they are encoded only then.
  std::vector<Facts> facts(n);
  for (std::size_t i = 0; i < n; ++i)
    facts[i] = {minutes(items[i]), items[i].size, value == type ? items[i].ext() : QString(), ranks[i]};
  auto nameThenPath = [&](std::uint32_t x, std::uint32_t y) {
    if (facts[x].nameRank != facts[y].nameRank) return facts[x].nameRank < facts[y].nameRank;
    return Fs::encodeName(items[x].path()) < Fs::encodeName(items[y].path());
  };
  const Case c = value;
  std::stable_sort(idx.begin(), idx.end(), [&](std::uint32_t x, std::uint32_t y) {
    const Facts &a = facts[x], &b = facts[y];
    switch (c) {
      case newest:
      case oldest:
        if (a.minutes != b.minutes) return c == newest ? a.minutes > b.minutes : a.minutes < b.minutes;
        return nameThenPath(x, y);
      case nameUp:
        return nameThenPath(x, y);
      case nameDown:
        // Swapping the arguments reverses name and path together, as before() does.
        return nameThenPath(y, x);
      case largest:
      case smallest:
        if (a.size != b.size) return c == largest ? a.size > b.size : a.size < b.size;
        return nameThenPath(x, y);
      case type:
        if (a.ext != b.ext) return a.ext < b.ext;
        return nameThenPath(x, y);
    }
    return false;
  });
  return idx;
}
