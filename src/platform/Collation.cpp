#include "platform/Collation.h"

#include "platform/Queues.h"

#include <algorithm>
#include <optional>
#include <numeric>

namespace Collation {

QLocale locale() {
  static const QLocale chosen = [] {
    QLocale system = QLocale::system();
    // Qt's collator in the C locale compares code units and knows nothing of numbers.
    if (system.language() == QLocale::C || system.name() == QLatin1String("C") ||
        system.name() == QLatin1String("POSIX"))
      return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
  }();
  return chosen;
}

const QCollator& collator() {
  thread_local const QCollator c = [] {
    QCollator made(locale());
    made.setNumericMode(true);
    made.setCaseSensitivity(Qt::CaseInsensitive);
    made.setIgnorePunctuation(false);
    return made;
  }();
  return c;
}

int compare(const QString& a, const QString& b) { return collator().compare(a, b); }

QCollatorSortKey key(const QString& name) { return collator().sortKey(name); }

namespace {

// release: the caller's names, emptied one by one once their keys are made (then the same
// list as names).
std::vector<std::size_t> ordered(const std::vector<QString>& names, const std::vector<QByteArray>& ties,
                                 std::vector<std::size_t>* ranks, std::vector<QString>* release) {
  const std::size_t n = names.size();
  std::vector<std::size_t> idx(n);
  std::iota(idx.begin(), idx.end(), std::size_t(0));
  auto tie = [&](std::size_t a, std::size_t b) {
    if (a < ties.size() && b < ties.size() && ties[a] != ties[b]) return ties[a] < ties[b];
    return a < b;
  };
  // Equal names share the rank of the first of them in the order.
  auto rank = [&](const std::function<bool(std::size_t, std::size_t)>& same) {
    if (!ranks) return;
    ranks->assign(n, 0);
    for (std::size_t k = 1; k < n; ++k) (*ranks)[idx[k]] = same(idx[k - 1], idx[k]) ? (*ranks)[idx[k - 1]] : k;
  };
  if (n < 256) {
    const QCollator& c = collator();
    std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
      int r = c.compare(names[a], names[b]);
      return r != 0 ? r < 0 : tie(a, b);
    });
    rank([&](std::size_t a, std::size_t b) { return c.compare(names[a], names[b]) == 0; });
    return idx;
  }
  // Sort keys once per name, made on several threads, then compared as plain bytes.
  std::vector<std::optional<QCollatorSortKey>> keys(n);
  const std::size_t chunk = 2048;
  Queues::apply((n + chunk - 1) / chunk, [&](std::size_t k) {
    const QCollator& c = collator();
    std::size_t end = std::min(n, (k + 1) * chunk);
    for (std::size_t i = k * chunk; i < end; ++i) {
      keys[i].emplace(c.sortKey(names[i]));
      if (release) (*release)[i] = QString();
    }
  });
  auto less = [&](std::size_t a, std::size_t b) {
    int r = keys[a]->compare(*keys[b]);
    return r != 0 ? r < 0 : tie(a, b);
  };
  // A merge sort over several threads: runs sorted side by side, then merged pairwise.
  std::size_t runs = 1;
  while (runs < 16 && n / (runs * 2) >= 2048) runs *= 2;
  std::vector<std::size_t> bounds(runs + 1);
  for (std::size_t r = 0; r <= runs; ++r) bounds[r] = n * r / runs;
  Queues::apply(runs, [&](std::size_t r) { std::sort(idx.begin() + bounds[r], idx.begin() + bounds[r + 1], less); });
  std::vector<std::size_t> spare(n);
  // Each merge is cut into pieces of about equal output, so the last merges also run on
  // several threads: a piece starts where as many of the two runs' smallest entries end.
  const std::size_t pieces = 16;
  for (std::size_t width = 1; width < runs; width *= 2) {
    struct Task {
      std::size_t lo, mid, hi, from, to;  // runs [lo, mid) and [mid, hi); output [from, to)
    };
    std::vector<Task> tasks;
    for (std::size_t p = 0; p * 2 * width < runs; ++p) {
      const std::size_t lo = bounds[p * 2 * width];
      const std::size_t mid = bounds[std::min(runs, p * 2 * width + width)];
      const std::size_t hi = bounds[std::min(runs, p * 2 * width + 2 * width)];
      const std::size_t parts = std::max<std::size_t>(1, pieces * (hi - lo) / n);
      for (std::size_t q = 0; q < parts; ++q)
        tasks.push_back({lo, mid, hi, lo + (hi - lo) * q / parts, lo + (hi - lo) * (q + 1) / parts});
    }
    // How many entries of the first run come before output position k (counted from lo).
    auto split = [&](const Task& t, std::size_t k) {
      const std::size_t m = t.mid - t.lo, len = t.hi - t.mid;
      std::size_t a = k > len ? k - len : 0, b = std::min(k, m);
      while (a < b) {
        const std::size_t i = (a + b) / 2, j = k - i;
        if (less(idx[t.mid + j - 1], idx[t.lo + i]))
          b = i;
        else
          a = i + 1;
      }
      return a;
    };
    Queues::apply(tasks.size(), [&](std::size_t k) {
      const Task& t = tasks[k];
      const std::size_t i0 = split(t, t.from - t.lo), i1 = split(t, t.to - t.lo);
      const std::size_t j0 = t.from - t.lo - i0, j1 = t.to - t.lo - i1;
      std::merge(idx.begin() + t.lo + i0, idx.begin() + t.lo + i1, idx.begin() + t.mid + j0, idx.begin() + t.mid + j1,
                 spare.begin() + t.from, less);
    });
    idx.swap(spare);
  }
  rank([&](std::size_t a, std::size_t b) { return keys[a]->compare(*keys[b]) == 0; });
  return idx;
}

}  // namespace

std::vector<std::size_t> order(const std::vector<QString>& names, const std::vector<QByteArray>& ties,
                               std::vector<std::size_t>* ranks) {
  return ordered(names, ties, ranks, nullptr);
}

std::vector<std::size_t> order(std::vector<QString>&& names, const std::vector<QByteArray>& ties,
                               std::vector<std::size_t>* ranks) {
  return ordered(names, ties, ranks, &names);
}

}  // namespace Collation
