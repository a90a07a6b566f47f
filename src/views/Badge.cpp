#include "views/Badge.h"

#include <QPainter>

#include "kit/Theme.h"

Badge::Badge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Theme::pill(p, rect(), 5, QColor::fromRgbF(0.047f, 0.047f, 0.055f, 0.82f));
  const double size = symbol == QLatin1String("cloud") ? 13 : 9;
  const QPixmap image = Theme::icon(symbol, size, QColor(Qt::white), Theme::Weight::medium);
  Theme::draw(p, image, text.isEmpty() ? width() / 2.0 : 13.0, height() / 2.0);
  if (!text.isEmpty())
    Theme::draw(p, text, 23, height() / 2.0, Theme::digits(13, Theme::Weight::medium), Qt::white);
}
