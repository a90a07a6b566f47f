#include "files/SortBy.h"

#include "platform/Collation.h"
#include "platform/Fs.h"

#include <algorithm>
#include <numeric>

namespace {

const char* const titles[] = {"Newest first",  "Oldest first",   "Name, A to Z", "Name, Z to A",
                              "Largest first", "Smallest first", "Type"};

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
  QString ext;
  QByteArray path;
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

std::vector<Item> SortBy::sort(std::vector<Item> items) const { return sort(std::move(items), {}); }

std::vector<Item> SortBy::sort(std::vector<Item> items, const std::vector<std::size_t>& nameRanks) const {
  const std::size_t n = items.size();
  if (n < 2) return items;
  // Rank every name once with sort keys, so the comparisons below are integer compares.
  std::vector<std::size_t> ranks;
  if (nameRanks.size() == n) {
    ranks = nameRanks;
  } else {
    std::vector<QString> names;
    names.reserve(n);
    for (const Item& item : items) names.push_back(item.name);
    Collation::order(names, {}, &ranks);
  }
  // A path is only compared between equal names, so only items whose name rank is shared get
  // one; the extension only for the type order. Building 45,000 paths was half the sort.
  std::vector<unsigned char> shared(*std::max_element(ranks.begin(), ranks.end()) + 1, 0);
  for (std::size_t r : ranks)
    if (shared[r] < 2) ++shared[r];
  const bool byType = value == type;
  std::vector<Facts> facts(n);
  for (std::size_t i = 0; i < n; ++i)
    facts[i] = {minutes(items[i]), items[i].size, byType ? items[i].ext() : QString(),
                shared[ranks[i]] > 1 ? Fs::encodeName(items[i].path()) : QByteArray(), ranks[i]};
  std::vector<std::size_t> idx(n);
  std::iota(idx.begin(), idx.end(), std::size_t(0));
  auto nameThenPath = [&](const Facts& a, const Facts& b) {
    if (a.nameRank != b.nameRank) return a.nameRank < b.nameRank;
    return a.path < b.path;
  };
  const Case c = value;
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) {
    const Facts &a = facts[x], &b = facts[y];
    switch (c) {
      case newest:
      case oldest:
        if (a.minutes != b.minutes) return c == newest ? a.minutes > b.minutes : a.minutes < b.minutes;
        return nameThenPath(a, b);
      case nameUp:
        return nameThenPath(a, b);
      case nameDown:
        return nameThenPath(b, a);
      case largest:
      case smallest:
        if (a.size != b.size) return c == largest ? a.size > b.size : a.size < b.size;
        return nameThenPath(a, b);
      case type:
        if (a.ext != b.ext) return a.ext < b.ext;
        return nameThenPath(a, b);
    }
    return false;
  });
  std::vector<Item> out;
  out.reserve(n);
  for (std::size_t i : idx) out.push_back(std::move(items[i]));
  return out;
}
