#pragma once
// A dark rounded badge over a tile's picture: a symbol and an optional text (a video's play
// symbol and length, or the cloud of an online-only file). It never takes the mouse.
#include <QString>
#include <QWidget>

class Badge : public QWidget {
public:
  explicit Badge(QWidget* parent = nullptr);
  QString text;
  QString symbol = QStringLiteral("play.fill");

protected:
  void paintEvent(QPaintEvent* event) override;
};
