/*
 * Breaks a list of aspect ratios into rows greedily, keeping each row's height near the target,
 * and answers lookups on the result. make() walks the items once with one open row, closing it
 * before or after the current item. The lookups bisect the rows, which works because their item
 * ranges and their tops both ascend.
 */
#include "views/RowLayout.h"

#include <algorithm>
#include <cmath>

double RowLayout::clampRatio(double ratio) {
  if (!std::isfinite(ratio) || ratio <= 0) return 1.0;
  return std::clamp(ratio, minRatio, maxRatio);
}

RowLayout RowLayout::make(std::vector<double> r, double width, double target, double gap, double caption, double rowGap,
                          double top) {
  RowLayout out;
  out.height = top;
  // `!(x > 0)` also refuses a target that is not a number.
  if (!(width > 0) || !(target > 0) || r.empty()) return out;

  const int n = int(r.size());
  for (double& ratio : r) ratio = clampRatio(ratio);
  out.frames.resize(n);
  out.rows.reserve(n / 3 + 1);

  double y = top;
  int s = 0;       // first item of the open row
  double sum = 0;  // ratios of the open row, s..i-1
  // Height at which `count` items with these ratios fill the width with their gaps.
  auto fit = [&](double ratioSum, int count) { return (width - (count - 1) * gap) / ratioSum; };
  auto close = [&](int a, int b, double h) {  // items a..b inclusive at height h
    double x = 0;
    for (int k = a; k <= b; ++k) {
      const double w = r[k] * h;
      out.frames[k] = QRectF(x, y, w, h);
      x += w + gap;
    }
    out.rows.push_back({a, b + 1});
    y += h + caption + rowGap;
  };

  for (int i = 0; i < n; ++i) {
    if (i > s) {
      // Adding item i lowers the row. If that takes it below the target and further from it than
      // stopping before i, the row closes without i. With target 200, three items of ratio 1.5
      // give 216 and four give about 160, so the fourth starts a new row. Heights below 1, as when
      // the gaps use up the width, count as 1.
      const double without = std::max(fit(sum, i - s), 1.0);
      double with = fit(sum + r[i], i - s + 1);
      bool candidate;
      if (with >= 1) {
        candidate = target > with;
      } else {
        with = 1;
        candidate = target > 1;
      }
      if (candidate && std::abs(with - target) > std::abs(without - target)) {
        close(s, i - 1, without);
        s = i;
        sum = 0;
      }
    }
    sum += r[i];
    const double h = fit(sum, i - s + 1);
    if (target >= std::max(h, 1.0)) {
      close(s, i, std::max(h, 1.0));
      s = i + 1;
      sum = 0;
    }
  }
  // A row still open here would be taller than the target if it filled the width, so it takes the
  // target height and ends short of the right edge.
  if (s < n) close(s, n - 1, std::min(target, std::max(fit(sum, n - s), 1.0)));
  out.height = y;
  return out;
}

std::optional<int> RowLayout::row(int i) const {
  if (rows.empty() || i < rows.front().from || i >= rows.back().to) return std::nullopt;
  // Finds the first row starting after i, then steps back one: with rows 0..2 and 3..5, item 4
  // finds the end and steps back to row 1.
  auto it = std::upper_bound(rows.begin(), rows.end(), i, [](int v, const Range& range) { return v < range.from; });
  if (it == rows.begin()) return std::nullopt;
  --it;
  if (!it->contains(i)) return std::nullopt;
  return int(it - rows.begin());
}

std::optional<int> RowLayout::neighbour(int i, bool down) const {
  const auto at = row(i);
  if (!at || i >= int(frames.size())) return std::nullopt;
  const int other = *at + (down ? 1 : -1);
  if (other < 0 || other >= int(rows.size()) || rows[other].empty()) return std::nullopt;
  const double centre = frames[i].center().x();
  int best = rows[other].from;
  double bestDistance = std::abs(frames[best].center().x() - centre);
  for (int k = rows[other].from + 1; k < rows[other].to; ++k) {
    const double d = std::abs(frames[k].center().x() - centre);
    if (d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

RowLayout::Range RowLayout::items(double from, double to, double caption) const {
  if (rows.empty()) return {};
  // The first frame of a row stands for the whole row.
  auto it = std::partition_point(rows.begin(), rows.end(),
                                 [&](const Range& range) { return frames[range.from].bottom() + caption < from; });
  // A band lying wholly in the gap between two rows meets neither: the row found starts below it.
  if (it == rows.end() || frames[it->from].top() > to) return {};
  auto end = std::partition_point(it, rows.end(), [&](const Range& range) { return frames[range.from].top() <= to; });
  return {it->from, (end - 1)->to};
}
