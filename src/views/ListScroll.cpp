/*
 * Shows one list in a scroll area whose own bars stay hidden, with an overlay bar along the right
 * edge. Range and value changes of the hidden vertical bar are passed to the overlay, and the
 * overlay's value goes back to it. Scrolling and pointer entry go through flash(), which starts
 * the timer that hides the overlay again. A size change runs tile(), which fits the list's width
 * first and then places the overlay.
 */
#include "views/ListScroll.h"

#include <QEvent>

#include <cmath>

#include "kit/Theme.h"
#include "views/OverlayBar.h"

ListScroll::ListScroll(QWidget* parent) : QScrollArea(parent), list_(new ListView) {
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

  // The overlay follows the area's own scroller both ways, once it is there.
  QScrollBar* own = verticalScrollBar();
  connect(own, &QScrollBar::rangeChanged, this, [this](int lo, int hi) {
    if (!overlay_) return;
    overlay_->setRange(lo, hi);
    overlay_->setPageStep(verticalScrollBar()->pageStep());
    if (hi <= lo) overlay_->hide();
  });
  // The two bars can set each other without looping, since a scroll bar emits valueChanged only
  // when its value differs.
  connect(own, &QScrollBar::valueChanged, this, [this](int v) {
    if (overlay_) overlay_->setValue(v);
    flash();
  });
  fade_.setSingleShot(true);
  fade_.setInterval(900);
  connect(&fade_, &QTimer::timeout, this, [this] {
    // A timeout with the pointer inside leaves the bar up; leaveEvent() starts the timer again, so
    // the bar goes 900 ms after the pointer does.
    if (overlay_ && !inside_ && !overlay_->isSliderDown()) overlay_->hide();
  });
  resize(0, 0);
}

QScrollBar* ListScroll::overlay() {
  if (overlay_) return overlay_;
  // Made when it first shows: its style sheet takes a while to read, and no first frame
  // shows it.
  overlay_ = new OverlayBar(this);
  overlay_->hide();
  QScrollBar* own = verticalScrollBar();
  overlay_->setRange(own->minimum(), own->maximum());
  overlay_->setPageStep(own->pageStep());
  overlay_->setValue(own->value());
  connect(overlay_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  return overlay_;
}

void ListScroll::tile() {
  const int w = viewport()->width();
  // Only a new width matters here; when the rows change, ListView::place() sets the height.
  if (list_->width() != w) list_->resize(w, int(std::ceil(list_->contentHeight())));
  placeOverlay();
}

void ListScroll::placeOverlay() {
  if (!overlay_) return;
  overlay_->setGeometry(width() - 8, 0, 8, height());
  overlay_->raise();
}

void ListScroll::flash() {
  QScrollBar* own = verticalScrollBar();
  if (own->maximum() <= own->minimum()) return;
  overlay();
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
