/*
 * Draws a wrapping row of tag chips and opens a menu for the one pressed. Names, rectangles and
 * chip numbers share one index: a number below the name count is a tag, and the number equal to it
 * is the closing add chip. Painting, hit-testing and the menus all rely on that order, so names
 * and rectangles must be replaced together.
 */
#include "views/TagsView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include <memory>

#include "files/Tags.h"
#include "kit/Pick.h"
#include "kit/Theme.h"

TagsView::TagsView(QWidget* parent) : QWidget(parent) {}

void TagsView::show(const std::vector<Item>& items) {
  items_ = items;
  names_ = collect(items);
  rects_ = chips(names_, width(), Theme::font());
  update();
}

double TagsView::lay(double width) {
  double height = 0;
  rects_ = chips(names_, width, Theme::font(), &height);
  return height;
}

QStringList TagsView::collect(const std::vector<Item>& items) {
  QStringList out;
  // The set only answers whether a name was met; the list keeps first-seen order, so b, a, b gives
  // b, a.
  QSet<QString> seen;
  for (const Item& item : items)
    for (const QString& name : item.tags)
      if (!seen.contains(name)) {
        seen.insert(name);
        out << name;
      }
  return out;
}

std::vector<QRectF> TagsView::chips(const QStringList& names, double width, const QFont& font, double* height) {
  std::vector<QRectF> out;
  double x = 0, y = 0;
  const int n = int(names.size());
  for (int i = 0; i <= n; ++i) {
    const double w = i < n ? Theme::width(names[i], font) + 38 : Theme::width(addTitle(), font) + 8;
    // A chip at the row's start never wraps, so one wider than the view gets no empty row above
    // it. At width 200, chips of 90, 90 and 60 start at x 0, 98 and, on the next row, 0; the
    // height is 58.
    if (x > 0 && x + w > width) {
      y += 32;
      x = 0;
    }
    out.emplace_back(x, y, std::min(width, w), 26);
    x += w + 8;
  }
  if (height) *height = y + 26;
  return out;
}

int TagsView::chipAt(const QPointF& point) const {
  for (int i = 0; i < int(rects_.size()); ++i)
    if (rects_[i].contains(point)) return i;
  return -1;
}

std::unique_ptr<QMenu> TagsView::menuFor(int chip) {
  if (chip < 0 || chip >= int(rects_.size())) return nullptr;
  if (chip == int(names_.size())) return tagMenu ? tagMenu() : nullptr;
  if (!setTag) return nullptr;
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  const QString name = names_[chip];
  auto set = setTag;  // a copy: the menu may outlive this view
  menu->addAction(new Pick(
      QStringLiteral("Remove tag ") + name, QString(), false, true, [set, name] { set(name, false, {}); }, menu));
  return owned;
}

void TagsView::mousePressEvent(QMouseEvent* event) {
  const int chip = chipAt(event->position());
  std::unique_ptr<QMenu> owned = menuFor(chip);
  if (!owned) return;
  QMenu* menu = owned.release();  // deletes itself once it closes
  // The popup call returns at once, so the menu must outlive this function; deferred deletion also
  // lets a chosen action run after the hide signal.
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  const QRectF r = rects_[chip];
  menu->popup(mapToGlobal(QPoint(int(r.left()), int(r.bottom() + 4))));
}

void TagsView::paintEvent(QPaintEvent*) {
  // Laying out again here matches the rectangles to the current width, and later presses are
  // tested against them.
  lay(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = Theme::font();
  for (int i = 0; i < int(rects_.size()); ++i) {
    const QRectF r = rects_[i];
    const double mid = r.center().y();
    if (i == int(names_.size())) {
      Theme::draw(p, addTitle(), r.left() + 4, mid, font, Theme::mute().in(this));
      continue;
    }
    Theme::pill(p, r, 5, Theme::tagPill().in(this));
    const QColor dot = Tags::colour(names_[i]).value_or(Theme::off().in(this));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(r.left() + 10, mid - 5.5, 11, 11));
    Theme::draw(p, Theme::middle(names_[i], r.width() - 36, font), r.left() + 28, mid, font, Theme::text().in(this));
  }
}
