/*
 * Paints the overlays and round buttons of a window's board and turns clicks and accessibility
 * actions into their press callbacks. Setters and mouse handlers only change state such as the
 * box, frames, hover or down and ask for a repaint; the paint methods then draw from that state
 * alone, taking colours and icons from Theme. The buttons know nothing about panes or windows:
 * whoever owns one assigns its press. Their constructors also register the accessibility factory,
 * so it is in place before the first button can be queried.
 */
#include "app/Chrome.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The plus buttons, close dots and window buttons are buttons to accessibility; a press runs
// their press action.
class ChromeAccessible : public QAccessibleWidget {
public:
  // Takes the address of the widget's press member, not a copy, so a callback assigned after this
  // interface was made is the one that runs. The pointer is valid only as long as the widget.
  ChromeAccessible(QWidget* w, std::function<void()>* press)
      : QAccessibleWidget(w, QAccessible::Button), press_(press) {}
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && *press_) (*press_)();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  std::function<void()>* press_;
};

// The class name argument is ignored because the button classes carry no Q_OBJECT, so Qt reports
// them under a base class's name; the casts find the real type. Null leaves the object to other
// factories. A new kind of button needs its own line here as well as the installAccessible call in
// its constructor.
QAccessibleInterface* chromeFactory(const QString&, QObject* object) {
  if (auto* b = dynamic_cast<PlusButton*>(object)) return new ChromeAccessible(b, &b->press);
  if (auto* b = dynamic_cast<PaneClose*>(object)) return new ChromeAccessible(b, &b->press);
  if (auto* b = dynamic_cast<WindowButton*>(object)) return new ChromeAccessible(b, &b->press);
  return nullptr;
}

void installAccessible() {
  // The static's initialiser runs once per process, so many buttons still register one factory.
  // The comma expression is there to give the void call a value to store.
  static const bool installed = (QAccessible::installFactory(chromeFactory), true);
  (void)installed;
}

}  // namespace

// --- Ring ---

Ring::Ring(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void Ring::setBox(const std::optional<QRectF>& box) {
  // An unchanged box, including none after none, costs no repaint and leaves the draws count
  // alone.
  if (box == box_) return;
  box_ = box;
  ++draws_;
  update();
}

void Ring::paintEvent(QPaintEvent*) {
  if (!box_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half the pen width used below (3 or 1.5), so the stroke's outer edge lands on the box and
  // isn't clipped or spread into the gap.
  const double inset = filled_ ? 1.5 : 0.75;
  QPainterPath path;
  path.addRoundedRect(box_->adjusted(inset, inset, -inset, -inset), 10, 10);
  QColor accent = Theme::accent();
  if (filled_) {
    QColor fill = accent;
    fill.setAlphaF(0.18);
    p.fillPath(path, fill);
  }
  accent.setAlphaF(filled_ ? 1.0 : 0.8);
  p.strokePath(path, QPen(accent, filled_ ? 3 : 1.5));
}

// --- Corners ---

Corners::Corners(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void Corners::setFrames(std::vector<QRectF> frames) {
  if (frames == frames_) return;
  frames_ = std::move(frames);
  update();
}

void Corners::paintEvent(QPaintEvent* e) {
  if (frames_.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor gap = Theme::gap().in(this);
  const QRectF dirty(e->rect());
  for (const QRectF& f : frames_) {
    // For a frame 100 wide and 80 high at the origin the squares start at (0, 0), (90, 0), (0, 70)
    // and (90, 70). QRectF's right and bottom are true edges, without the off-by-one of QRect.
    const QRectF corners[] = {QRectF(f.topLeft(), QSizeF(radius, radius)),
                              QRectF(f.right() - radius, f.top(), radius, radius),
                              QRectF(f.left(), f.bottom() - radius, radius, radius),
                              QRectF(f.right() - radius, f.bottom() - radius, radius, radius)};
    QPainterPath rounded;
    rounded.addRoundedRect(f, radius, radius);
    for (const QRectF& c : corners) {
      if (!dirty.intersects(c)) continue;
      QPainterPath square;
      square.addRect(c);
      // What remains of the square outside the rounded frame is the sliver to hide; the pane's own
      // pixels inside the curve stay untouched.
      p.fillPath(square.subtracted(rounded), gap);
    }
  }
}

// --- PlusButton ---

PlusButton::PlusButton(QWidget* parent) : QWidget(parent) {
  installAccessible();
  setFocusPolicy(Qt::NoFocus);
  setToolTip(QStringLiteral("Add a pane"));
  setAccessibleName(QStringLiteral("Add a pane"));
}

void PlusButton::setNear(bool near) {
  if (near == near_) return;
  near_ = near;
  update();
}

void PlusButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void PlusButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void PlusButton::mousePressEvent(QMouseEvent* e) {
  // Other buttons go to the base handler, which ignores the event so that it reaches the parent.
  // The left button acts on the way down, unlike WindowButton, which waits for the release.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  press();
}

void PlusButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The opacity covers everything drawn after it, the plus sign included, so it multiplies with
  // the fill's own alpha: an opaque theme colour ends at 0.95 × 0.45, about 0.43.
  if (!near_ && !hover_) p.setOpacity(0.45);
  const QRectF oval = QRectF(rect()).adjusted(1, 1, -1, -1);
  QColor fill = (hover_ ? Theme::plusHover() : Theme::plus()).in(this);
  fill.setAlphaF(fill.alphaF() * 0.95);
  p.setBrush(fill);
  p.setPen(QPen(Theme::line().in(this), 1));
  p.drawEllipse(oval);
  Theme::draw(p,
              Theme::icon(QStringLiteral("plus"), 14, hover_ ? Theme::text() : Theme::soft(), Theme::Weight::semibold),
              width() / 2.0, height() / 2.0);
}

// --- PaneClose ---

PaneClose::PaneClose(QWidget* parent) : QWidget(parent) {
  installAccessible();
  setFocusPolicy(Qt::NoFocus);
  setToolTip(QStringLiteral("Close this pane"));
  setAccessibleName(QStringLiteral("Close this pane"));
}

void PaneClose::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void PaneClose::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void PaneClose::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  press();
}

void PaneClose::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(hover_ ? QColor(255, 59, 48) : Theme::dot().in(this));
  p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  const QPixmap cross = hover_ ? Theme::icon(QStringLiteral("xmark"), 7.5, Theme::hex(0x4D0000), Theme::Weight::bold)
                               : Theme::icon(QStringLiteral("xmark"), 7.5, Theme::dotMark(), Theme::Weight::bold);
  Theme::draw(p, cross, width() / 2.0, height() / 2.0);
}

// --- WindowButton ---

WindowButton::WindowButton(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  installAccessible();
  setFocusPolicy(Qt::NoFocus);
  resize(14, 14);
  // Indexed by Kind, as is the colour table in paintEvent: the order of both must follow the enum.
  static const char* names[] = {"Close window", "Minimise window", "Zoom window"};
  setAccessibleName(QString::fromLatin1(names[int(kind)]));
  setToolTip(accessibleName());
}

void WindowButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void WindowButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void WindowButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  down_ = true;
  update();
}

void WindowButton::mouseReleaseEvent(QMouseEvent* e) {
  // Only a release that follows a left press on this button counts.
  if (!down_) return;
  down_ = false;
  update();
  // Releasing outside the button cancels the click. The callback comes last, after the state is
  // reset, so no member is touched once it has run.
  if (rect().contains(e->position().toPoint())) press();
}

void WindowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  static const unsigned colours[] = {0xFF5F57, 0xFEBC2E, 0x28C840};
  // In an inactive window the button is a plain dot until the pointer reaches it, then it takes
  // its own colour.
  const bool activeWindow = window()->isActiveWindow() || hover_;
  QColor fill = activeWindow ? Theme::hex(colours[int(kind_)]) : Theme::dot().in(this);
  if (down_) fill = fill.darker(120);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.drawEllipse(r);
  if (!hover_) return;
  // The glyph shows while the pointer is over the button.
  p.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
  // At the 14 by 14 size set in the constructor the centre is (7, 7), so the close cross runs from
  // (4, 4) to (10, 10) and the minimise bar from 3.5 to 10.5.
  const QPointF c = r.center();
  const double d = 3;
  switch (kind_) {
    case Kind::close:
      p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
      p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
      break;
    case Kind::minimise:
      p.drawLine(c + QPointF(-d - 0.5, 0), c + QPointF(d + 0.5, 0));
      break;
    case Kind::zoom:
      p.drawLine(c + QPointF(-d, 0), c + QPointF(d, 0));
      p.drawLine(c + QPointF(0, -d), c + QPointF(0, d));
      break;
  }
}
