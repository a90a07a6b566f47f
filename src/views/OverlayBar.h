#pragma once
// The thin scroller a list shows over its rows: a grey rounded handle on nothing. It lies over
// the rows, so it is painted again whenever they are beneath it. The handle is drawn once per
// length and then only copied: a translucent rounded shape hundreds of lines tall is filled
// span by span, which Qt hands to its thread pool and waits for on every paint.
#include <QPixmap>
#include <QScrollBar>

class OverlayBar : public QScrollBar {
  Q_OBJECT
public:
  explicit OverlayBar(QWidget* parent = nullptr);

  // The handle as it is drawn, at this size (in points) and density.
  static QPixmap handle(const QSize& size, qreal dpr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPixmap handle_;
};
