/*
 * Draws the strip from the bottom edge up, in coordinates whose origin is the frame's corner:
 * shade first, then times, track and progress over it.
 */
#include "views/ScrubBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "kit/Say.h"
#include "kit/Theme.h"

void ScrubBar::paint(QPainter& p) const {
  if (!visible || frame.isEmpty()) return;
  p.save();
  p.translate(frame.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF b(QPointF(0, 0), frame.size());
  QPainterPath round;
  round.addRoundedRect(b, 4, 4);
  // Intersecting keeps any clip the caller has set; save and restore confine both clip and
  // translation to this call.
  p.setClipPath(round, Qt::IntersectClip);
  QLinearGradient shade(b.topLeft(), b.bottomLeft());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, int(0.75 * 255 + 0.5)));
  p.fillRect(b, shade);

  if (b.width() > timesFrom) {
    const QFont font = Theme::digits(13, Theme::Weight::medium);
    const double mid = b.bottom() - 28;
    Theme::draw(p, Say::time(part * length), 10, mid, font, Qt::white);
    const QString total = Say::time(length);
    Theme::draw(p, total, b.right() - 10 - Theme::width(total, font), mid, font, Qt::white);
  }
  const double track = std::max(b.width() - 20, 0.0);
  Theme::pill(p, QRectF(10, b.bottom() - 14, track, 4), 2, QColor(255, 255, 255, int(0.35 * 255 + 0.5)));
  // The progress is at least 4 wide, as wide as it is high, so a round dot shows at part 0. At
  // width 200 the track is 180, and part 0.25 fills 45.
  Theme::pill(p, QRectF(10, b.bottom() - 14, std::max(track * part, 4.0), 4), 2, Qt::white);
  p.restore();
}
