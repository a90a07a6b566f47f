#pragma once
// The user's choice of order for the gallery and the file list.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/Item.h"

struct SortBy {
  enum Case { newest, oldest, nameUp, nameDown, largest, smallest, type };
  Case value = newest;

  constexpr SortBy(Case c = newest) : value(c) {}  // NOLINT: SortBy s = SortBy::nameUp;

  // The seven orders in menu order.
  static constexpr std::array<Case, 7> allCases{newest, oldest, nameUp, nameDown, largest, smallest, type};
  // The menu title, also the text stored under the setting "sort".
  QString rawValue() const;
  // The order whose title is exactly the text, or nothing.
  static std::optional<SortBy> init(const QString& rawValue);

  // The items in this order; stable, every tie broken by name and then by path.
  std::vector<Item> sort(std::vector<Item> items) const;
  // The same with the items' names already ranked (Listing::Result::mediaRanks): equal names
  // share a rank and a smaller rank comes first. Ranks of another length are worked out here.
  std::vector<Item> sort(std::vector<Item> items, const std::vector<std::size_t>& nameRanks) const;
  // The same order as places in items: the first item drawn is items[result[0]].
  std::vector<std::uint32_t> order(const std::vector<Item>& items, const std::vector<std::size_t>& nameRanks) const;
  // Whether a comes before b.
  bool before(const Item& a, const Item& b) const;

  constexpr bool operator==(const SortBy&) const = default;
  constexpr bool operator==(Case c) const { return value == c; }
};
