/*
 * Draws a clickable symbol, with or without words, and keeps its state in a few flags that
 * painting turns into a background and an ink colour. Setters and mouse handlers change a flag and
 * ask for a repaint. A left press sets down_, and the release that follows runs the press closure
 * if it lands inside the button. Assistive tools reach the same closure through
 * accessibilityPress, by way of an accessible object that a factory makes.
 */
#include "kit/IconButton.h"

#include "kit/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace {

class IconButtonAccessible : public QAccessibleWidget {
public:
  explicit IconButtonAccessible(IconButton* b) : QAccessibleWidget(b, QAccessible::Button) {}
  IconButton* button() const { return static_cast<IconButton*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return button()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Read from the button's own flag, since IconButton::setEnabled leaves QWidget's enabled state
    // alone and the base state would not show the change.
    s.disabled = !button()->enabled();
    s.pressed = button()->isDown();
    s.checkable = true;
    s.checked = button()->on();
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) button()->accessibilityPress();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// IconButton declares no Q_OBJECT, so the type is found by dynamic_cast; a null answer lets Qt go
// on to its other factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
  if (auto* b = dynamic_cast<IconButton*>(object)) return new IconButtonAccessible(b);
  return nullptr;
}

}  // namespace

IconButton::IconButton(const QString& symbol, const QString& tip, std::optional<QString> text,
                       std::function<void()> pressed, QWidget* parent)
    : QWidget(parent), press(std::move(pressed)), symbol_(symbol), text_(std::move(text)) {
  static const bool installed = (QAccessible::installFactory(factory), true);
  (void)installed;
  setToolTip(tip);
  setAccessibleName(tip);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(false);
}

void IconButton::setSymbol(const QString& s) {
  symbol_ = s;
  update();
}

void IconButton::setText(std::optional<QString> t) {
  text_ = std::move(t);
  update();
}

void IconButton::setOn(bool on) {
  on_ = on;
  update();
}

void IconButton::setShort(bool s) {
  if (short_ == s) return;
  short_ = s;
  update();
}

// This hides QWidget's non-virtual setEnabled: a call through a QWidget pointer reaches the base
// one and leaves enabled_ as it was.
void IconButton::setEnabled(bool e) {
  enabled_ = e;
  update();
  // The event marks which state bits changed, not their new values; those are read from state().
  QAccessible::State changed;
  changed.disabled = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

std::optional<QString> IconButton::words() const { return short_ ? std::nullopt : text_; }

// Words 40 wide give 74: they start at 29, end at 69 and leave 5 at the right. A text that is
// present but empty still counts as words and gives 34.
double IconButton::wanted() const {
  const auto w = words();
  return w ? Theme::width(*w, Theme::font(14.5)) + 34 : 32;
}

double IconButton::wantedWithWords() const { return text_ ? Theme::width(*text_, Theme::font(14.5)) + 34 : 32; }

bool IconButton::accessibilityPress() {
  if (!enabled_) return false;
  if (press) press();
  return true;
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF b = rect();
  if (on_)
    Theme::pill(p, b, 7, Theme::accent());
  else if (enabled_ && (hover_ || down_))
    Theme::pill(p, b, 7, (down_ ? Theme::grey() : Theme::field()).in(this));

  const auto w = words();
  QColor c;
  if (on_)
    c = Qt::white;
  else if (enabled_)
    c = (w ? Theme::soft() : Theme::text()).in(this);
  else
    c = Theme::off().in(this);

  const QPixmap image = Theme::icon(symbol_, size_, c, Theme::Weight::regular);
  Theme::draw(p, image, w ? 15 : b.center().x(), b.center().y());
  if (w) Theme::draw(p, *w, 29, b.center().y(), Theme::font(14.5), c);
}

void IconButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void IconButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void IconButton::mousePressEvent(QMouseEvent* event) {
  // Other buttons go on to the owner (a context menu, say).
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // A disabled button swallows the click too: nothing beneath it should act on it.
  event->accept();
  if (!enabled_) return;
  down_ = true;
  update();
}

void IconButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void IconButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!down_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  down_ = false;
  update();
  // down_ is already cleared here, so the closure finds the button up. Dragging off the button
  // before the release cancels the press.
  if (rect().contains(event->position().toPoint()) && press) press();
}
