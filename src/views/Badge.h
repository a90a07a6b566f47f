#pragma once
// A dark rounded badge over a tile's picture: a symbol and an optional text (a video's play
// symbol and length, or the cloud of an online-only file). The tile paints it; it never takes
// the mouse.
#include <QRectF>
#include <QString>

class QPainter;

class Badge {
public:
  QString text;
  QString symbol = QStringLiteral("play.fill");
  QRectF frame;  // in the tile's frame coordinates
  bool visible = false;

  void paint(QPainter& p) const;
};
