#pragma once
// The longest main-thread turn of a benchmark's run, shared by the benchmark programs.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest gap between two turns of the event loop, measured by a timer that fires on every
// turn while it is armed.
struct Stalls {
  QTimer tick;
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  Stalls() {
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [this] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
  }
  void start() {
    clock.start();
    last = 0;
    tick.start();
  }
  void stop() { tick.stop(); }
};
