#include "kit/NameField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

NameField::NameField(const QString& name, QWidget* parent) : QLineEdit(name, parent) {
  setReadOnly(false);
  place();
}

QRectF NameField::Cell::drawingRect(const QRectF& r, const QRectF& d, double h) {
  const double pad = std::max((r.height() - h) / 2, 0.0);
  return QRectF(d.left() + 2, r.top() + pad, d.width() - 4, std::min(r.height(), h));
}

QRectF NameField::textRect() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRectF base = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return Cell::drawingRect(rect(), base, QFontMetricsF(font()).height());
}

void NameField::place() {
  // QLineEdit centres its line itself; the side insets are margins, and a field lower than
  // one line shows its line from the top rather than cut at both edges.
  setTextMargins(2, 0, 2, 0);
  const bool low = height() < QFontMetricsF(font()).height();
  setAlignment(Qt::AlignLeft | (low ? Qt::AlignTop : Qt::AlignVCenter));
}

void NameField::resizeEvent(QResizeEvent* event) {
  place();
  QLineEdit::resizeEvent(event);
}

void NameField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) place();
  QLineEdit::changeEvent(event);
}
