/*
 * Paints label and value rows, and gives assistive technology the same rows as one sentence.
 * setRows() stores the rows, names the widget with spoken() and asks for a repaint, while
 * FactsAccessible builds its name from the rows afresh at each request, so both come from the same
 * data.
 */
#include "views/FactsView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include "kit/Theme.h"

namespace {

// The whole view reads as one static text, so a screen reader says every fact in turn.
class FactsAccessible : public QAccessibleWidget {
public:
  explicit FactsAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return FactsView::spoken(static_cast<FactsView*>(widget())->rows());
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* factsFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("FactsView") && object && object->isWidgetType())
    return new FactsAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

FactsView::FactsView(QWidget* parent) : QWidget(parent) {
  // A static local is initialised once, so however many views are made the factory is registered a
  // single time.
  static const bool installed = [] {
    QAccessible::installFactory(factsFactory);
    return true;
  }();
  (void)installed;
}

void FactsView::setRows(std::vector<Row> rows) {
  rows_ = std::move(rows);
  setAccessibleName(spoken(rows_));
  update();
  if (QAccessible::isActive()) {
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
  }
}

QString FactsView::spoken(const std::vector<Row>& rows) {
  QStringList parts;
  for (const Row& r : rows) parts << r.first + QStringLiteral(": ") + r.second;
  return parts.join(QStringLiteral(", "));
}

void FactsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = Theme::font();
  const QColor label = Theme::mute().in(this);
  const QColor value = Theme::text().in(this);
  for (int i = 0; i < int(rows_.size()); ++i) {
    const double mid = midY(i);
    const double labelWidth = Theme::width(rows_[i].first, font);
    Theme::draw(p, rows_[i].first, 0, mid, font, label);
    // The value gets what the label and a 12 pixel gap leave: in a view 300 wide with a label of
    // 80, that is 208. It is measured again after shortening, so it still ends at the right edge.
    const QString v = Theme::middle(rows_[i].second, width() - labelWidth - 12, font);
    Theme::draw(p, v, width() - Theme::width(v, font), mid, font, value);
  }
}
