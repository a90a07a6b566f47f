#include "views/ListScroll.h"

#include <QEvent>

#include <cmath>

#include "kit/Theme.h"

ListScroll::ListScroll(QWidget* parent)
    : QScrollArea(parent), list_(new ListView), overlay_(new QScrollBar(Qt::Vertical, this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setContentsMargins(0, 0, 0, 0);
  setViewportMargins(0, 0, 0, 0);
  setWidget(list_);
  list_->setAutoFillBackground(false);

  // The overlay follows the area's own scroller both ways.
  QScrollBar* own = verticalScrollBar();
  connect(own, &QScrollBar::rangeChanged, overlay_, [this](int lo, int hi) {
    overlay_->setRange(lo, hi);
    overlay_->setPageStep(verticalScrollBar()->pageStep());
    if (hi <= lo) overlay_->hide();
  });
  connect(own, &QScrollBar::valueChanged, overlay_, [this](int v) {
    overlay_->setValue(v);
    flash();
  });
  connect(overlay_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  overlay_->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 7px; margin: 2px 1px 2px 0; }"
      "QScrollBar::handle:vertical { background: rgba(128,128,128,150); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  overlay_->hide();
  fade_.setSingleShot(true);
  fade_.setInterval(900);
  connect(&fade_, &QTimer::timeout, overlay_, [this] {
    if (!inside_ && !overlay_->isSliderDown()) overlay_->hide();
  });
  resize(0, 0);
}

void ListScroll::tile() {
  const int w = viewport()->width();
  if (list_->width() != w) list_->resize(w, int(std::ceil(list_->contentHeight())));
  placeOverlay();
}

void ListScroll::placeOverlay() {
  overlay_->setGeometry(width() - 8, 0, 8, height());
  overlay_->raise();
}

void ListScroll::flash() {
  QScrollBar* own = verticalScrollBar();
  if (own->maximum() <= own->minimum()) return;
  placeOverlay();
  overlay_->show();
  fade_.start();
}

void ListScroll::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  tile();
}

bool ListScroll::viewportEvent(QEvent* event) {
  const bool handled = QScrollArea::viewportEvent(event);
  if (event->type() == QEvent::Resize) tile();
  return handled;
}

void ListScroll::enterEvent(QEnterEvent* event) {
  inside_ = true;
  flash();
  QScrollArea::enterEvent(event);
}

void ListScroll::leaveEvent(QEvent* event) {
  inside_ = false;
  fade_.start();
  QScrollArea::leaveEvent(event);
}
