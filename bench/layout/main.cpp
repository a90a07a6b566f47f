// The pane layout tree of a full board: 64 panes on a 4K screen, with the frames, the least
// size, the dividers and the crossings worked out together as one round, as every placement
// of the window does.
#include "app/Panes.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
  // Eight rows of eight, grown the way a user grows a window: each row added below the last,
  // then each pane of it split to the right, with a few rows split once more in two.
  Panes layout(1);
  qint64 next = 2;
  qint64 rowStart = 1;
  for (int row = 0; row < 8; ++row) {
    if (row > 0) {
      const qint64 id = next++;
      layout.add(id, rowStart, false);
      rowStart = id;
    }
    qint64 last = rowStart;
    for (int col = 1; col < 8; ++col) {
      const qint64 id = next++;
      layout.add(id, last, true);
      last = id;
    }
  }
  const QRectF board(0, 0, 3840, 2160 - 56);
  const Panes::Least least = [](qint64) { return QSizeF(390, 480); };

  double checksum = 0;
  auto round = [&] {
    const auto frames = layout.frames(board);
    const QSizeF min = layout.minSize(least);
    const auto dividers = layout.dividers(board);
    const auto crossings = Panes::crossings(dividers);
    checksum += double(frames.size() + dividers.size() + crossings.size()) + min.width();
  };
  for (int i = 0; i < 1000; ++i) round();  // warm up

  constexpr int rounds = 10000;
  std::vector<double> us;
  us.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    round();
    us.push_back(double(t.nsecsElapsed()) / 1e3);
  }
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2];
  const auto frames = layout.frames(board);
  std::printf("layout of %d panes on a 3840 x 2104 board: %zu frames, %zu dividers, %zu crossings\n", layout.count(),
              frames.size(), layout.dividers(board).size(), layout.crossings(board).size());
  std::printf("%.1f µs per round\n", median);
  std::printf("median of %d rounds; goal < 20 µs; ratio to the goal %.2f\n", rounds, median / 20.0);
  return checksum > 0 ? 0 : 1;
}
