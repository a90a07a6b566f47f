#pragma once
// The ellipsis button at the top right of a tile's picture. It opens the tile's menu on a
// click, on an accessibility press, or by itself once the pointer has rested on it for 0.35 s.
// A rest counts from the pointer's own motion over the button, in the active window: a button
// that appears under a still pointer (the tiles scrolled beneath it) waits for the pointer to
// move, and hiding it (as scrolling does) cancels the rest.
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

class MoreButton : public QWidget {
  Q_OBJECT  // assistive technology finds the button by its class name

      public : explicit MoreButton(QWidget* parent = nullptr);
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
  void mouseMoveEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  // Where the pointer was when the button last appeared; a move there is no motion.
  std::optional<QPointF> still_;
};
