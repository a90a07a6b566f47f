/*
 * Paints the badge in coordinates local to its frame, the pill first and the symbol and text over
 * it, and leaves the painter's state as it was.
 */
#include "views/Badge.h"

#include <QPainter>

#include "kit/Theme.h"

void Badge::paint(QPainter& p) const {
  if (!visible || frame.isEmpty()) return;
  p.save();
  p.translate(frame.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), frame.size());
  Theme::pill(p, r, 5, QColor::fromRgbF(0.047f, 0.047f, 0.055f, 0.82f));
  const double size = symbol == QLatin1String("cloud") ? 13 : 9;
  const QPixmap image = Theme::icon(symbol, size, QColor(Qt::white), Theme::Weight::medium);
  // A lone symbol goes to the middle; with text it moves to 13, left of the text at 23.
  Theme::draw(p, image, text.isEmpty() ? r.width() / 2.0 : 13.0, r.height() / 2.0);
  if (!text.isEmpty()) Theme::draw(p, text, 23, r.height() / 2.0, Theme::digits(13, Theme::Weight::medium), Qt::white);
  p.restore();
}
