#include "app/Board.h"

#include <QMouseEvent>
#include <QPainter>

#include "kit/Theme.h"

namespace {

// A transparent strip over a handle that shows its cursor and hands presses to the board.
class Grip : public QWidget {
public:
  Grip(Board* board, const QRectF& rect, Qt::CursorShape shape) : QWidget(board), board_(board), area_(rect) {
    setGeometry(rect.toAlignedRect());
    setCursor(shape);
    setFocusPolicy(Qt::NoFocus);
    show();
  }
  QRectF area() const { return area_; }
  void set(const QRectF& rect, Qt::CursorShape shape) {
    area_ = rect;
    setGeometry(rect.toAlignedRect());
    setCursor(shape);
  }

protected:
  QPointF onBoard(QMouseEvent* e) const { return mapTo(board_, e->position()); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !board_->press(onBoard(e), 1)) e->ignore();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !board_->press(onBoard(e), 2)) e->ignore();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (board_->dragging()) board_->dragTo(onBoard(e));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) board_->release();
  }

private:
  Board* board_;
  QRectF area_;
};

}  // namespace

Board::Board(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Board::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), Theme::gap().in(this));
}

void Board::resizeEvent(QResizeEvent*) {
  if (group) group->place();
}

bool Board::press(const QPointF& point, int clicks) {
  if (!group) return false;
  const auto handle = group->handle(point);
  if (!handle) return false;
  if (clicks == 2) {
    group->even(*handle);
    grabbed_.reset();
    evened_ = true;
    return true;
  }
  evened_ = false;
  grabbed_ = handle;
  start_ = point;
  origin_ = handle->isCross() ? handle->cross().rect.topLeft() : handle->line().rect.topLeft();
  return true;
}

void Board::dragTo(const QPointF& point) {
  if (!grabbed_ || !group) return;
  // The pointer keeps its offset inside the strip or square.
  const QPointF wanted = point + origin_ - start_;
  group->drag(*grabbed_, wanted);
}

void Board::release() {
  if (evened_) {
    evened_ = false;
    return;
  }
  if (!grabbed_) return;
  grabbed_.reset();
  if (!group) return;
  group->cursorRects();  // drops the grips parked during the drag
  group->save();
}

void Board::setGrips(const std::vector<std::pair<QRectF, Qt::CursorShape>>& grips) {
  // The grips are moved rather than made anew, so a running drag keeps receiving its events
  // from the pressed one, also when the drag joins or parts lines and the number of handles
  // changes. Grips are only ever added at the end, so later ones stay on top.
  size_t i = 0;
  for (; i < grips.size() && i < grips_.size(); ++i)
    static_cast<Grip*>(grips_[i])->set(grips[i].first, grips[i].second);
  for (; i < grips.size(); ++i) grips_.push_back(new Grip(this, grips[i].first, grips[i].second));
  if (grips_.size() == grips.size()) return;
  if (dragging()) {
    // One of the spare grips may be the pressed one: park them empty until the drag ends.
    for (; i < grips_.size(); ++i) static_cast<Grip*>(grips_[i])->set(QRectF(), Qt::ArrowCursor);
    return;
  }
  for (; i < grips_.size(); ++i) {
    grips_[i]->hide();
    grips_[i]->deleteLater();
  }
  grips_.resize(grips.size());
}

std::vector<std::pair<QRectF, Qt::CursorShape>> Board::grips() const {
  std::vector<std::pair<QRectF, Qt::CursorShape>> out;
  for (QWidget* g : grips_)
    if (!static_cast<Grip*>(g)->area().isEmpty()) out.emplace_back(static_cast<Grip*>(g)->area(), g->cursor().shape());
  return out;
}

void Board::stackGrips(QWidget* under) {
  for (QWidget* g : grips_) g->stackUnder(under);
}
