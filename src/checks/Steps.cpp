/*
 * Keeps the rows in one static map, filled on first use and constant afterwards, so a pointer from
 * find() stays good while the program runs.
 */
#include "checks/Steps.h"

#include <cstdio>
#include <cstdlib>

namespace Steps {

void add(Table& table, const QString& keyword, double delay, Act act, bool settled) {
  // Without this check the assignment below would silently replace the earlier row.
  if (table.count(keyword)) {
    std::fprintf(stderr, "self-check: the step \"%s\" is defined twice\n", qPrintable(keyword));
    std::abort();
  }
  table[keyword] = Row{keyword, delay, std::move(act), settled};
}

const Table& table() {
  static const Table rows = [] {
    Table t;
    addRunner(t);
    addPanes(t);
    addNavigation(t);
    addGallery(t);
    addActions(t);
    addMenus(t);
    addProbes(t);
    return t;
  }();
  return rows;
}

const Row* find(const QString& keyword) {
  const auto it = table().find(keyword);
  return it == table().end() ? nullptr : &it->second;
}

}  // namespace Steps
