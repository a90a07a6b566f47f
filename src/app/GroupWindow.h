#pragma once
// The frameless top-level window of a group: it hands its events to the group, lets the user
// resize it from its edges, and tells when a live resize has ended (no resize for a moment).
#include <QTimer>
#include <QWidget>

class Group;

class GroupWindow : public QWidget {
public:
  explicit GroupWindow(Group* group);
  void forget() { group_ = nullptr; }

  // The edges of the window within reach of a point of the window, for resizing.
  Qt::Edges edgesAt(const QPointF& point) const;

protected:
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void changeEvent(QEvent*) override;
  void closeEvent(QCloseEvent*) override;

private:
  Group* group_;
  QTimer settle_;  // resizing stopped
  QTimer moved_;   // moving stopped
  bool wasFullScreen_ = false;
};
