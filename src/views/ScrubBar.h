#pragma once
// The strip at the bottom of a video tile's picture while the pointer sweeps across it: a
// shade, the current and total times, a track and the progress. The tile paints it; it never
// takes the mouse.
#include <QRectF>

class QPainter;

class ScrubBar {
public:
  double part = 0;    // position, 0 to 1
  double length = 0;  // the video's length in seconds
  QRectF frame;       // in the tile's frame coordinates
  bool visible = false;
  // Bars this wide or narrower show no times.
  static constexpr double timesFrom = 90;

  // Paints the bar at its frame, clipped to the picture's rounded corners.
  void paint(QPainter& p) const;
};
