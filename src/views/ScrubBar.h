#pragma once
// The strip at the bottom of a video tile's picture while the pointer sweeps across it: a
// shade, the current and total times, a track and the progress. It never takes the mouse.
#include <QWidget>

class ScrubBar : public QWidget {
public:
  explicit ScrubBar(QWidget* parent = nullptr);
  double part = 0;    // position, 0 to 1
  double length = 0;  // the video's length in seconds
  // Bars this wide or narrower show no times.
  static constexpr double timesFrom = 90;

protected:
  void paintEvent(QPaintEvent* event) override;
};
