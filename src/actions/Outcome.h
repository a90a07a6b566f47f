#pragma once
// What a file action did: the records a batch action returns and the undo history keeps.
#include <QList>
#include <QStringList>
#include <QUrl>

#include <utility>
#include <vector>

// One item that changed place or name.
struct Moved {
  QUrl from;  // where the item was
  QUrl to;    // where it is now

  bool operator==(const Moved& other) const = default;
};

// The result of a batch action; each action fills only the lists that fit it.
struct Outcome {
  std::vector<Moved> moved;  // moves, in the order they were done
  QList<QUrl> created;       // items made, in the order they were made
  QStringList problems;      // "<name>: <sentence>", one per item that failed

  Outcome() = default;
  Outcome(std::vector<Moved> moved, QList<QUrl> created, QStringList problems)
      : moved(std::move(moved)), created(std::move(created)), problems(std::move(problems)) {}
};
