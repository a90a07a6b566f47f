#pragma once
// The ellipsis button at the top right of a tile's picture. It opens the tile's menu on a
// click, on an accessibility press, or by itself once the pointer has rested on it for 0.35 s.
#include <QWidget>

#include <functional>

class QTimer;

class MoreButton : public QWidget {
public:
  explicit MoreButton(QWidget* parent = nullptr);
  // Run when the button opens; the gallery sets it to pop up the tile's menu.
  std::function<void(MoreButton*)> press = [](MoreButton*) {};
  bool hover = false;
  // The pending opening after the hover delay.
  QTimer* wait;
  static constexpr int delayMs = 350;

  // Cancels the pending opening, clears the hover look and runs press.
  void open();

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
