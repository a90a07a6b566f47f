#include "browser/RailView.h"

#include <QEvent>

#include <algorithm>

RailView::RailView(QWidget* parent)
    : Panel(Theme::rail(), parent),
      hide_(new IconButton(QStringLiteral("sidebar.left"), QStringLiteral("Hide the folder column"), std::nullopt, {},
                           this)) {}

void RailView::setLists(ListScroll* folders, ListScroll* head, ListScroll* files) {
  folders_ = folders;
  head_ = head;
  files_ = files;
}

RailView::Frames RailView::frames(double w, double h, bool headRows, double f, double g) {
  Frames out;
  out.head = QRectF(0, 12, w, 40);
  out.headShown = headRows;
  const double top = headRows ? 52 : 12;
  const double room = h - top;
  // The file list takes what the folders leave; when both do not fit it gets at least about a
  // third of the room, never more than it needs.
  double filesHeight = 0;
  if (g > 0) filesHeight = room >= f + g ? room - f : std::min(g, std::max(0.35 * room, room - f));
  out.hide = QRectF(w - 42, 17, 30, 30);
  out.folders = g > 0 ? QRectF(0, top, w, room - filesHeight) : QRectF(0, top, w, room);
  out.files = QRectF(0, top + room - filesHeight, w, filesHeight);
  out.filesShown = g > 0;
  return out;
}

void RailView::layout() {
  const bool headRows = head_ && !head_->list()->rows().empty();
  const double f = folders_ ? folders_->list()->contentHeight() : 0;
  const double g = files_ && !files_->list()->rows().empty() ? files_->list()->contentHeight() : 0;
  const Frames fr = frames(width(), height(), headRows, f, g);
  if (head_) {
    head_->setGeometry(fr.head.toRect());
    head_->setVisible(fr.headShown);
  }
  hide_->setGeometry(fr.hide.toRect());
  hide_->raise();
  if (folders_) folders_->setGeometry(fr.folders.toRect());
  if (files_) {
    files_->setGeometry(fr.files.toRect());
    files_->setVisible(fr.filesShown);
  }
}

void RailView::resizeEvent(QResizeEvent* event) {
  Panel::resizeEvent(event);
  layout();
}

bool RailView::event(QEvent* event) {
  // "Needs layout" is a posted LayoutRequest, so several requests in a row lay out once.
  if (event->type() == QEvent::LayoutRequest) {
    layout();
    return true;
  }
  return Panel::event(event);
}
