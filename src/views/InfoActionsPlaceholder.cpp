/*
 * Rows are stacked from the top with no gaps, and painting, hit testing, row rectangles and the
 * content height each add up the row heights for themselves, so a change to the stacking has to be
 * made in all four.
 */
#include "views/InfoActionsPlaceholder.h"

#include <QMouseEvent>
#include <QPainter>

#include "kit/Theme.h"

InfoActionsPlaceholder::InfoActionsPlaceholder(QWidget* parent) : QWidget(parent) {}

void InfoActionsPlaceholder::setRows(std::vector<Row> rows) {
  rows_ = std::move(rows);
  update();
}

double InfoActionsPlaceholder::contentHeight() const {
  double h = 0;
  for (const Row& r : rows_) h += r.height;
  return h;
}

QRectF InfoActionsPlaceholder::rect(const QString& id) const {
  double y = 0;
  for (const Row& r : rows_) {
    if (r.id == id) return QRectF(inset, y, width() - 2 * inset, r.height);
    y += r.height;
  }
  return QRectF();
}

// Only the height of the pointer decides the row, so the side insets count as well. A row's lower
// edge belongs to the next one: with two rows of 33, y = 33 hits the second.
void InfoActionsPlaceholder::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  double y = 0;
  for (const Row& r : rows_) {
    if (event->position().y() >= y && event->position().y() < y + r.height) {
      if (click) click(r);
      return;
    }
    y += r.height;
  }
}

void InfoActionsPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = Theme::font();
  double y = 0;
  for (const Row& r : rows_) {
    const double mid = y + r.height / 2;
    if (!r.icon.isNull()) Theme::draw(p, r.icon, inset + 14, mid);
    Theme::draw(p, r.title, inset + 30, mid, font, Theme::text().in(this));
    if (r.more) Theme::draw(p, Theme::icon(QStringLiteral("chevron.right"), 11), width() - inset - 10, mid);
    y += r.height;
  }
}
