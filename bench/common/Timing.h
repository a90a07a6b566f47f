#pragma once
// Timing helpers shared by the benchmark programs.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace Timing {

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds since the timer started.
inline double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The median time of `runs` runs of body in milliseconds; `before` runs untimed ahead of each.
inline double medianMs(int runs, const std::function<void()>& body, const std::function<void()>& before = {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    QElapsedTimer t;
    t.start();
    body();
    times.push_back(ms(t));
  }
  return median(times);
}

}  // namespace Timing
