/*
 * Passes the events of one frameless window on to its Group, as long as it has one. A resize is
 * handed over at once for layout, but saving waits until 400 milliseconds have passed without
 * another, so a drag does not write at every step. Moves only lead to a delayed save of the frame.
 */
#include "app/GroupWindow.h"

#include <QCloseEvent>

#include "app/Group.h"

GroupWindow::GroupWindow(Group* group) : group_(group) {
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  settle_.setSingleShot(true);
  settle_.setInterval(400);
  connect(&settle_, &QTimer::timeout, this, [this] {
    if (group_) group_->windowEndedLiveResize();
  });
  moved_.setSingleShot(true);
  moved_.setInterval(400);
  connect(&moved_, &QTimer::timeout, this, [this] {
    if (group_) group_->saveFrame();
  });
}

Qt::Edges GroupWindow::edgesAt(const QPointF& p) const {
  if (isFullScreen() || isMaximized()) return {};
  const double m = 5;
  Qt::Edges edges;
  // Two edges can be set together: a point at 3, 2 gives left and top, a corner.
  if (p.x() < m) edges |= Qt::LeftEdge;
  if (p.x() > width() - m) edges |= Qt::RightEdge;
  if (p.y() < m) edges |= Qt::TopEdge;
  if (p.y() > height() - m) edges |= Qt::BottomEdge;
  return edges;
}

void GroupWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!group_) return;
  group_->windowResized();
  if (isVisible()) settle_.start();
}

void GroupWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (group_ && isVisible()) moved_.start();
}

void GroupWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (!group_) return;
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) group_->windowBecameKey();
  if (e->type() == QEvent::WindowStateChange) {
    // State changes also come from minimising and maximising, so the earlier state is needed to
    // spot leaving full screen.
    if (wasFullScreen_ && !isFullScreen()) group_->windowExitedFullScreen();
    wasFullScreen_ = isFullScreen();
  }
}

void GroupWindow::closeEvent(QCloseEvent* e) {
  // Pending saves are dropped because windowWillClose saves at once.
  settle_.stop();
  moved_.stop();
  if (group_) group_->windowWillClose();
  e->accept();
}
