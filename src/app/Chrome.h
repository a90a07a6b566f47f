#pragma once
// The small views on a window's board: the accent ring round the active pane (and, filled,
// round the pane a dragged pane would swap with), the round plus buttons that add a pane, the
// close dot of every pane but the top-left one, and the window's own title-strip buttons.
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// Outlines one rectangle of the board; never takes clicks.
class Ring : public QWidget {
public:
  explicit Ring(QWidget* parent = nullptr);
  const std::optional<QRectF>& box() const { return box_; }
  void setBox(const std::optional<QRectF>& box);  // redraws only when it changes
  bool filled() const { return filled_; }
  void setFilled(bool filled) { filled_ = filled; }
  int draws() const { return draws_; }  // paint requests so far

protected:
  void paintEvent(QPaintEvent*) override;

private:
  std::optional<QRectF> box_;
  bool filled_ = false;
  int draws_ = 0;
};

// Rounds the corners of the pane views: paints the board's gap colour outside a rounded
// rectangle at each corner of every frame, smoothly, over the views. Never takes clicks.
class Corners : public QWidget {
public:
  explicit Corners(QWidget* parent = nullptr);
  const std::vector<QRectF>& frames() const { return frames_; }
  void setFrames(std::vector<QRectF> frames);  // none while the window holds one pane
  static constexpr double radius = 10;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  std::vector<QRectF> frames_;
};

// Adds a pane at the right or the bottom edge of the pane under the pointer.
class PlusButton : public QWidget {
public:
  explicit PlusButton(QWidget* parent = nullptr);
  std::optional<qint64> id;
  std::function<void()> press = [] {};
  bool near() const { return near_; }
  void setNear(bool near);  // redraws only when it changes
  bool hover() const { return hover_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  bool near_ = false;
  bool hover_ = false;
};

// The round close dot at the top-left corner of a pane.
class PaneClose : public QWidget {
public:
  explicit PaneClose(QWidget* parent = nullptr);
  std::function<void()> press = [] {};
  bool hover() const { return hover_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  bool hover_ = false;
};

// One of the three buttons of the window's title strip (the window has no system frame).
class WindowButton : public QWidget {
public:
  enum class Kind { close, minimise, zoom };
  WindowButton(Kind kind, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  std::function<void()> press = [] {};

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  Kind kind_;
  bool hover_ = false;
  bool down_ = false;
};
