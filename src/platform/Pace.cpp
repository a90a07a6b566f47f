/*
 * Keeps one atomic scale factor, readable from any thread, and multiplies pauses by it.
 */
#include "platform/Pace.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<double>& current() {
  static std::atomic<double> value{1.0};
  return value;
}

}  // namespace

namespace Pace {

int ms(int ms) {
  if (ms <= 0) return ms;
  // At scale 0.01, 20 ms rounds to 0 and is raised to 1.
  return std::max(1, int(std::lround(ms * current().load())));
}

void setScale(double scale) { current().store(scale > 0 ? scale : 1.0); }

double scale() { return current().load(); }

}  // namespace Pace
