#pragma once
// The content view of a group's window: it paints the gaps between the panes and turns them
// into handles. Transparent grips over every divider (3 points either side) and crossing
// (8 points round) carry the resize cursors and take the presses there, also where they reach
// over a pane's edge; a drag lays the panes out at every move and saves once at the end, and
// a double click evens the handle's line.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/Group.h"

class Board : public QWidget {
public:
  explicit Board(QWidget* parent = nullptr);

  QPointer<Group> group;

  // The handle gestures, in board coordinates: what the grips hand on, and what tests call.
  // press answers whether a handle lay under the point.
  bool press(const QPointF& point, int clicks);
  void dragTo(const QPointF& point);
  void release();
  bool dragging() const { return grabbed_.has_value(); }

  // Replaces the grips: rectangles with their cursors, later ones on top.
  void setGrips(const std::vector<std::pair<QRectF, Qt::CursorShape>>& grips);
  std::vector<std::pair<QRectF, Qt::CursorShape>> grips() const;
  // Keeps the grips above the panes but below the rings and buttons.
  void stackGrips(QWidget* under);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  std::optional<Group::Handle> grabbed_;
  QPointF start_;
  QPointF origin_;
  bool evened_ = false;  // the press was a double click: its release saves nothing more
  std::vector<QWidget*> grips_;
};
