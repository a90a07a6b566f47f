#pragma once
// One undoable change to files, holding the results as they happened.
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "actions/Outcome.h"

struct Step {
  enum class Kind { moved, binned, created, tagged, grouped, ungrouped };

  struct Moves {  // moves and renames
    std::vector<Moved> moved;
  };
  struct Binned {  // each from the former place to the place in the Bin
    std::vector<Moved> moved;
  };
  struct Created {  // everything made
    QList<QUrl> urls;
  };
  struct TagChange {
    QUrl url;
    QStringList before;
    QStringList after;
  };
  struct Tagged {
    std::vector<TagChange> changes;
  };
  struct Grouped {  // the new folder, and each item's move into it
    QUrl folder;
    std::vector<Moved> moved;
  };
  struct Ungrouped {  // the folder's move into the Bin when it was binned, and the moves out
    std::optional<Moved> binned;
    QUrl folder;
    std::vector<Moved> moved;
  };

  std::variant<Moves, Binned, Created, Tagged, Grouped, Ungrouped> value;

  static Step moved(std::vector<Moved> m) { return {Moves{std::move(m)}}; }
  static Step binned(std::vector<Moved> m) { return {Binned{std::move(m)}}; }
  static Step created(QList<QUrl> u) { return {Created{std::move(u)}}; }
  static Step tagged(std::vector<TagChange> t) { return {Tagged{std::move(t)}}; }
  static Step grouped(QUrl folder, std::vector<Moved> m) { return {Grouped{std::move(folder), std::move(m)}}; }
  static Step ungrouped(std::optional<Moved> b, QUrl folder, std::vector<Moved> m) {
    return {Ungrouped{std::move(b), std::move(folder), std::move(m)}};
  }

  Kind kind() const { return Kind(value.index()); }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
};
