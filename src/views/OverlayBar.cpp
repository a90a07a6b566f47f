/*
 * Takes the handle's place from the style's scroll bar layout and copies a grey pixmap there. The
 * style sheet sets the bar's measures and makes its own parts transparent, so the pixmap is what
 * shows. The pixmap is kept between paints and made anew when its size or density differs from
 * what the paint needs.
 */
#include "views/OverlayBar.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>

OverlayBar::OverlayBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  // The sheet still places the handle and answers the pointer; only the drawing is ours.
  setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 7px; margin: 2px 1px 2px 0; }"
                     "QScrollBar::handle:vertical { background: transparent; min-height: 24px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

QPixmap OverlayBar::handle(const QSize& size, qreal dpr) {
  QPixmap out(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))));
  // With the ratio set before the painter opens, the drawing below works in points: 6 by 40 points
  // at density 2 fill 12 by 80 pixels.
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(128, 128, 128, 150));
  p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 3, 3);
  return out;
}

void OverlayBar::paintEvent(QPaintEvent*) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect at = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  // An empty rectangle would ask for a pixmap without pixels, on which no painter can work.
  if (at.isEmpty()) return;
  QPainter p(this);
  // The density of what is painted on, which a grab may set apart from the screen's.
  const qreal dpr = p.paintEngine()->paintDevice()->devicePixelRatioF();
  if (handle_.isNull() || handle_.deviceIndependentSize() != QSizeF(at.size()) || handle_.devicePixelRatio() != dpr)
    handle_ = handle(at.size(), dpr);
  p.drawPixmap(at.topLeft(), handle_);
}
