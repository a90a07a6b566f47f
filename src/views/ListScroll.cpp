#include "views/ListScroll.h"

#include <QEvent>
#include <QScrollBar>

#include <cmath>

ListScroll::ListScroll(QWidget* parent) : QScrollArea(parent), list(new ListView) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(false);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setContentsMargins(0, 0, 0, 0);
  setViewportMargins(0, 0, 0, 0);
  setWidget(list);
  list->setAutoFillBackground(false);
  resize(0, 0);
}

void ListScroll::tile() {
  const int w = viewport()->width();
  if (list->width() != w) list->resize(w, int(std::ceil(list->contentHeight())));
}

void ListScroll::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  tile();
}

bool ListScroll::viewportEvent(QEvent* event) {
  const bool handled = QScrollArea::viewportEvent(event);
  // The scroller showing or hiding changes the visible width without resizing the area.
  if (event->type() == QEvent::Resize) tile();
  return handled;
}
