/*
 * Opens through one path, open(), whether a click or the resting timer asks for it. Entering sets
 * the hover flag, motion restarts the single-shot timer, and the timeout opens only if the flag
 * still stands. Leaving, hiding or opening clears the flag and stops the timer. Showing the button
 * records the pointer's global position, against which later motion is compared.
 */
#include "views/MoreButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "kit/Theme.h"
#include "platform/Pace.h"
#include "views/GalleryAccess.h"

MoreButton::MoreButton(QWidget* parent) : QWidget(parent), wait(new QTimer(this)) {
  GalleryAccess::install();
  setToolTip(QStringLiteral("More"));
  setAccessibleName(QStringLiteral("More actions"));
  setAccessibleDescription(QStringLiteral("menu button"));
  setCursor(Qt::ArrowCursor);
  setMouseTracking(true);
  wait->setSingleShot(true);
  // The timer dies with the button, and a hidden button never opens by hovering.
  QObject::connect(wait, &QTimer::timeout, this, [this] {
    if (hover && isVisible()) open();
  });
  hide();
}

void MoreButton::open() {
  // Timer and flag are cleared before press runs, so no timed opening is pending while it works,
  // and moves restart nothing until the pointer enters again.
  wait->stop();
  hover = false;
  update();
  if (press) press(this);
}

void MoreButton::enterEvent(QEnterEvent*) {
  hover = true;
  update();
}

void MoreButton::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (event->buttons() != Qt::NoButton || !hover) return;
  if (!window()->isActiveWindow()) {
    wait->stop();
    return;
  }
  if (still_ && *still_ == event->globalPosition()) return;
  // After one real move the recorded spot no longer counts, so passing over it again also restarts
  // the rest.
  still_.reset();
  // Resting means not moving: every motion starts the rest again.
  wait->start(Pace::ms(delayMs));
}

void MoreButton::leaveEvent(QEvent*) {
  hover = false;
  wait->stop();
  update();
}

void MoreButton::showEvent(QShowEvent*) { still_ = QCursor::pos(); }

void MoreButton::hideEvent(QHideEvent*) {
  hover = false;
  wait->stop();
}

void MoreButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  open();
}

void MoreButton::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void MoreButton::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void MoreButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ground = hover ? Theme::accent() : QColor::fromRgbF(0.047f, 0.047f, 0.055f, 0.72f);
  Theme::pill(p, rect(), 7, ground);
  Theme::draw(p, Theme::icon(QStringLiteral("ellipsis"), 14, QColor(Qt::white), Theme::Weight::bold), width() / 2.0,
              height() / 2.0);
}
