/*
 * Answers Qt's accessibility queries for a ListView with one element per clickable row. install()
 * registers the factory that wraps a list in a ListAccess; accessKids() makes the row elements on
 * first request and keeps only their ids, through which ListAccess finds them again in Qt's
 * registry. An element copies its label, frame and selected state when made, so it describes the
 * row as it was then.
 */
#include "views/ListAccess.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>

#include "kit/Say.h"

namespace {

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className == QLatin1String("ListView") && object && object->isWidgetType())
    if (auto* list = qobject_cast<ListView*>(object)) return new ListAccess(list);
  // Null lets Qt go on to its other factories.
  return nullptr;
}

}  // namespace

void ListAccess::install() {
  // The initialiser of a static runs on the first call only, so further calls install nothing.
  static const bool once = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)once;
}

ListAccess::ListAccess(ListView* list) : QAccessibleWidget(list, QAccessible::List) {}

ListView* ListAccess::list() const { return static_cast<ListView*>(widget()); }

int ListAccess::childCount() const { return int(list()->accessKids().size()); }

QAccessibleInterface* ListAccess::child(int index) const {
  const auto& kids = list()->accessKids();
  if (index < 0 || index >= int(kids.size())) return nullptr;
  return QAccessible::accessibleInterface(QAccessible::Id(kids[size_t(index)]));
}

int ListAccess::indexOfChild(const QAccessibleInterface* child) const {
  const auto& kids = list()->accessKids();
  for (size_t i = 0; i < kids.size(); ++i)
    if (QAccessible::accessibleInterface(QAccessible::Id(kids[i])) == child) return int(i);
  return -1;
}

QAccessibleInterface* ListAccess::childAt(int x, int y) const {
  const QPointF at = list()->mapFromGlobal(QPointF(x, y));
  for (int id : list()->accessKids()) {
    // The cast holds because accessKids() registers nothing but RowElements.
    auto* el = static_cast<ListView::RowElement*>(QAccessible::accessibleInterface(QAccessible::Id(id)));
    if (el && el->frame().contains(at)) return el;
  }
  return nullptr;
}

const std::vector<int>& ListView::accessKids() {
  if (kidsBuilt_) return kids_;
  // A flag rather than a test for emptiness, so a list with no clickable rows is not gone through
  // each time.
  kidsBuilt_ = true;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ListRow& row = rows_[i];
    // Child numbers therefore differ from row numbers: if row 1 of three is not clickable, row 2
    // is child 1.
    if (!row.clickable()) continue;
    QString label = row.title;
    if (row.count) label += QStringLiteral(", ") + Say::things(*row.count);
    const bool selected = row.style == ListRow::Style::accent || row.style == ListRow::Style::grey;
    auto* el = new RowElement(this, label, rect(int(i)), selected);
    QPointer<ListView> self(this);
    // Holds a copy of the row, so a press does not depend on rows_ staying unchanged.
    el->press = [self, row] {
      if (self) self->click(row, std::nullopt);
    };
    kids_.push_back(int(QAccessible::registerAccessibleInterface(el)));
  }
  return kids_;
}

ListView::RowElement::RowElement(ListView* list, const QString& label, const QRectF& frame, bool selected)
    : list_(list), label_(label), frame_(frame), selected_(selected) {}

QWindow* ListView::RowElement::window() const {
  return list_ && list_->window() ? list_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ListView::RowElement::parent() const {
  return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
}

QString ListView::RowElement::text(QAccessible::Text t) const { return t == QAccessible::Name ? label_ : QString(); }

QRect ListView::RowElement::rect() const {
  if (!list_) return {};
  // The position is mapped at each call, so it follows the window when it moves.
  return QRect(list_->mapToGlobal(frame_.topLeft().toPoint()), frame_.size().toSize());
}

QAccessible::State ListView::RowElement::state() const {
  QAccessible::State s;
  s.selectable = true;
  s.selected = selected_;
  return s;
}

void* ListView::RowElement::interface_cast(QAccessible::InterfaceType type) {
  // The action base lies at its own address within the object, so the cast must come before the
  // pointer becomes void*.
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QStringList ListView::RowElement::actionNames() const { return {pressAction()}; }

void ListView::RowElement::doAction(const QString& name) {
  if (name == pressAction()) press();
}
