/*
 * Shows file types with their counts as a row of tabs, and gathers those that do not fit in a menu
 * behind a last tab, More. The setters store their value and run fit() again with the room last
 * given. fit() keeps its result in layout_, which painting, clicks and the menu all read, so they
 * agree on what is where. A click only reports the title through pick; the selection changes when
 * setOn() is called.
 */
#include "kit/TypeTabs.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <memory>

#include "kit/Pick.h"
#include "kit/Theme.h"

// Defined with the path bar: the accessibility of the three strips.
void installStripAccessibility();

TypeTabs::TypeTabs(QWidget* parent) : QWidget(parent) {
  installStripAccessibility();
  setFocusPolicy(Qt::NoFocus);
  // Settles size and visibility before the owner has given parts or room.
  fit(0);
}

void TypeTabs::setParts(std::vector<BarLayout::Counted> parts) {
  parts_ = std::move(parts);
  fit(room_);
}

void TypeTabs::setOn(std::optional<QString> on) {
  on_ = std::move(on);
  fit(room_);
}

void TypeTabs::setMeasure(BarLayout::Measure m) {
  measure_ = std::move(m);
  fit(room_);
}

void TypeTabs::fit(double room) {
  room_ = room;
  layout_ = BarLayout::tabs(parts_, on_, room, measure_ ? *measure_ : BarLayout::themed());
  resize(layout_.size.toSize());
  setVisible(!layout_.hidden);
  if (layout_.hidden) return;
  update();
  QStringList label;
  // Built from all parts and not from the tabs on show, so types behind More are named too.
  for (const auto& t : parts_) label << t.title + ' ' + BarLayout::countText(t.count);
  setAccessibleName(QStringLiteral("File types: ") + label.join(QStringLiteral(", ")));
}

void TypeTabs::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  click(e->position());
}

void TypeTabs::click(const QPointF& point) {
  for (size_t k = 0; k < layout_.xs.size(); ++k) {
    if (!layout_.xs[k].contains(point)) continue;
    // A copy: the owner writes the choice back, which lays the tabs out anew.
    if (k < layout_.shown.size()) {
      const QString title = layout_.shown[k].title;
      return pick(title);
    }
    std::unique_ptr<QMenu> menu = moreMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu must outlive this function. Ownership is released here,
    // and the delete-on-close attribute set above frees it.
    menu.release()->popup(mapToGlobal(QPoint(int(layout_.xs[k].x()), height() + 4)));
    return;
  }
}

std::unique_ptr<QMenu> TypeTabs::moreMenu() {
  auto owned = std::make_unique<QMenu>(this);
  QMenu* menu = owned.get();
  QPointer<TypeTabs> self(this);
  for (const auto& tab : layout_.rest) {
    // Copied into the callback, because layout_ may be replaced while the menu is open.
    const QString title = tab.title;
    auto* item =
        new Pick(title + QStringLiteral("  ") + BarLayout::countText(tab.count), QString(), false, true, [self, title] {
          if (self) self->pick(title);
        });
    // addAction() does not take ownership, so the parent is set for the item to be deleted with
    // the menu.
    item->setParent(menu);
    menu->addAction(item);
  }
  return owned;
}

void TypeTabs::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Theme::pill(p, rect(), 8, Theme::strip().in(this));
  for (size_t i = 0; i < layout_.shown.size() && i < layout_.xs.size(); ++i) {
    const auto& tab = layout_.shown[i];
    const bool selected = on_ && *on_ == tab.title;
    const QRectF& r = layout_.xs[i];
    if (selected) Theme::pill(p, r, 6, Theme::stripOn().in(this));
    const QFont font = Theme::font(14.5, selected ? Theme::Weight::medium : Theme::Weight::regular);
    Theme::draw(p, tab.title, r.x() + 12, 16, font, selected ? Theme::stripOnText().in(this) : Theme::soft().in(this));
    // Measured in the font the title was drawn in, as the selected tab is heavier. A title 40 wide
    // in a tab at x 0 puts its count at 58.
    Theme::draw(p, BarLayout::countText(tab.count), r.x() + 12 + Theme::width(tab.title, font) + 6, 16,
                Theme::digits(13, Theme::Weight::regular),
                selected ? Theme::countOn().in(this) : Theme::count().in(this));
  }
  if (!layout_.rest.empty() && !layout_.xs.empty()) {
    // When some types did not fit, the last rectangle belongs to More.
    const QRectF& r = layout_.xs.back();
    Theme::draw(p, QStringLiteral("More"), r.x() + 12, 16, Theme::font(), Theme::soft().in(this));
    Theme::draw(p, Theme::icon(QStringLiteral("chevron.down"), 10, Theme::mute(), Theme::Weight::medium),
                r.right() - 14, 16);
  }
}
