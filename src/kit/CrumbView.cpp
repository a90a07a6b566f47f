/*
 * Shows the path as crumbs and turns clicks into calls of go. New parts, a new measure or a resize
 * run the layout again, and painting and hit testing both use its stored result, so a click lands
 * on what is drawn. Two kinds of index are in play: hover and hit count the drawn crumbs, while a
 * crumb's i and the folded range count the parts. The end of the file supplies the font measures
 * that the layout uses by default.
 */
#include "kit/CrumbView.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "kit/Pick.h"
#include "kit/SegView.h"
#include "kit/Theme.h"
#include "kit/TypeTabs.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <memory>

namespace {

// The path bar reads as static text, the two counted strips as radio groups, each labelled
// with what it shows.
QAccessibleInterface* stripFactory(const QString&, QObject* object) {
  // Tells the widgets apart by cast, since CrumbView has no Q_OBJECT and its class name reaches Qt
  // as QWidget. Returning null leaves the object to other factories.
  if (auto* w = dynamic_cast<CrumbView*>(object)) return new QAccessibleWidget(w, QAccessible::StaticText);
  if (auto* w = dynamic_cast<SegView*>(object)) return new QAccessibleWidget(w, QAccessible::Grouping);
  if (auto* w = dynamic_cast<TypeTabs*>(object)) return new QAccessibleWidget(w, QAccessible::Grouping);
  return nullptr;
}

}  // namespace

void installStripAccessibility() {
  // The static makes repeated calls harmless: the factory is installed once, however many views
  // are created. The comma supplies a value, as installFactory returns none.
  static const bool installed = (QAccessible::installFactory(stripFactory), true);
  (void)installed;
}

CrumbView::CrumbView(QWidget* parent) : QWidget(parent) {
  installStripAccessibility();
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, false);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(accessibleText());
}

void CrumbView::setParts(std::vector<Part> parts) {
  parts_ = std::move(parts);
  update();
  layoutParts();
}

void CrumbView::setMeasure(BarLayout::Measure m) {
  measure_ = std::move(m);
  layoutParts();
}

void CrumbView::resizeEvent(QResizeEvent*) { layoutParts(); }

void CrumbView::layoutParts() {
  QStringList titles;
  for (const auto& p : parts_) titles << p.title;
  layout_ = BarLayout::crumbs(titles, size(), measure_ ? *measure_ : BarLayout::themed());
  update();
  if (layout_.shown.empty()) return;  // nothing drawn: the label stays as it was
  setAccessibleName(accessibleText());
}

QString CrumbView::accessibleText() const {
  QStringList titles;
  for (const auto& p : parts_) titles << p.title;
  return QStringLiteral("Path: ") + titles.join(QStringLiteral(", "));
}

std::optional<int> CrumbView::hit(const QPointF& point) const {
  for (size_t k = 0; k < layout_.shown.size(); ++k)
    if (layout_.shown[k].rect.contains(point)) return int(k);
  return std::nullopt;
}

bool CrumbView::event(QEvent* e) {
  // Presses outside every crumb go to the bar behind, which moves the window.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    auto* me = static_cast<QMouseEvent*>(e);
    // Ignoring the event is what makes Qt offer it to the parent widget.
    if (!hit(me->position())) {
      e->ignore();
      return false;
    }
  }
  return QWidget::event(e);
}

void CrumbView::mouseMoveEvent(QMouseEvent* e) {
  const auto now = hit(e->position());
  // Repaints only when the pointer reaches another crumb, not on each move.
  if (now != hover_) {
    hover_ = now;
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void CrumbView::leaveEvent(QEvent*) {
  hover_.reset();
  update();
}

void CrumbView::mousePressEvent(QMouseEvent* e) {
  // QWidget's handler ignores the press, so other buttons go on to the parent.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  click(e->position());
}

void CrumbView::click(const QPointF& point) {
  const auto k = hit(point);
  if (!k) return;
  const auto& crumb = layout_.shown[*k];
  if (crumb.i) {
    // A copy: going there gives the path bar new parts while `go` still runs.
    if (*crumb.i < int(parts_.size()) && parts_[*crumb.i].url) {
      // go may also replace the layout, which leaves crumb dangling, so nothing is read from it
      // afterwards.
      const QUrl url = *parts_[*crumb.i].url;
      go(url);
    }
    return;
  }
  // Only the “…” crumb has no index. popup() returns at once, so the menu has to outlive this
  // call: ownership is released and the menu deletes itself when closed.
  std::unique_ptr<QMenu> menu = foldedMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu.release()->popup(mapToGlobal(QPoint(int(crumb.rect.x()), height() - 10)));
}

std::unique_ptr<QMenu> CrumbView::foldedMenu() {
  auto owned = std::make_unique<QMenu>(this);
  QMenu* menu = owned.get();
  // An entry may be picked after the view is gone or its parts have changed, so the action holds a
  // guarded pointer and checks the index again. A part without a URL does nothing.
  QPointer<CrumbView> self(this);
  for (int i = layout_.lo; i < layout_.hi; ++i) {
    if (i >= int(parts_.size())) break;
    auto* item = new Pick(parts_[i].title, QString(), false, true, [self, i] {
      if (!self || i >= int(self->parts_.size()) || !self->parts_[i].url) return;
      const QUrl url = *self->parts_[i].url;
      self->go(url);
    });
    item->setIcon(Theme::icon(QStringLiteral("folder"), 13));
    // addAction() does not take ownership; with the menu as parent the entry is deleted along with
    // it.
    item->setParent(menu);
    menu->addAction(item);
  }
  return owned;
}

void CrumbView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // An index into the parts, to be compared with crumb.i and not with k. With four parts and the
  // first two folded, the place itself is drawn at k = 2 but has i = 3.
  const int last = int(parts_.size()) - 1;
  const double mid = height() / 2.0;
  const QPixmap chevron = Theme::icon(QStringLiteral("chevron.right"), 10, Theme::chevron(), Theme::Weight::medium);
  for (size_t k = 0; k < layout_.shown.size(); ++k) {
    const auto& crumb = layout_.shown[k];
    const bool isLast = crumb.i && *crumb.i == last;
    // Must match the faces crumbs() measured with, semibold for the last part, or the text would
    // not fit its rectangle.
    const QFont font = Theme::font(14.5, isLast ? Theme::Weight::semibold : Theme::Weight::regular);
    const QColor colour = (isLast || (hover_ && *hover_ == int(k))) ? Theme::text().in(this) : Theme::mute().in(this);
    Theme::draw(p, crumb.title, crumb.rect.x() + 4, mid, font, colour);
    // 11 is half of crumbGap, which centres the chevron in the gap.
    if (k + 1 < layout_.shown.size()) Theme::draw(p, chevron, crumb.rect.right() + 11, mid);
  }
}

// The theme's measures for every strip of the bars.
namespace BarLayout {

static QFont fontOf(Face face) {
  switch (face) {
    case Face::regular:
      return Theme::font(14.5, Theme::Weight::regular);
    case Face::semibold:
      return Theme::font(14.5, Theme::Weight::semibold);
    case Face::medium:
      return Theme::font(14.5, Theme::Weight::medium);
    case Face::digits:
      return Theme::digits(13, Theme::Weight::regular);
  }
  // Reached only by a value outside the enum; the switch covers each named face.
  return Theme::font();
}

Measure themed() {
  // Both functions go through fontOf, so widths and shortened titles are measured in the same
  // font.
  return {[](const QString& text, Face face) { return Theme::width(text, fontOf(face)); },
          [](const QString& text, double width, Face face) { return Theme::middle(text, width, fontOf(face)); }};
}

}  // namespace BarLayout
