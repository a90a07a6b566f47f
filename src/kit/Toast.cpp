/*
 * Shows a short status text in a rounded pill, with a spinner of eight spokes while work is going
 * on. show() stores the text and works out the wanted width and the text's start; paintEvent()
 * later draws from these, shortening the text to whatever width the owner really gave. The pill
 * never resizes itself: it posts a layout request to its parent, which is expected to read wide.
 */
#include "kit/Toast.h"

#include "kit/Theme.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

Toast::Spinner::Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_->setInterval(80);
  connect(timer_, &QTimer::timeout, this, [this] {
    turn_ = (turn_ + 1) % 8;
    update();
  });
  // Hidden explicitly, so showing the pill does not bring the spinner up with it.
  setVisible(false);
}

void Toast::Spinner::start() {
  setVisible(true);
  if (!timer_->isActive()) timer_->start();
}

void Toast::Spinner::stop() {
  timer_->stop();
  setVisible(false);
}

bool Toast::Spinner::spinning() const { return timer_->isActive(); }

void Toast::Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  const double r = std::min(width(), height()) / 2.0;
  QColor ink = Theme::text().in(this);
  for (int i = 0; i < 8; ++i) {
    // The spoke at the turn is darkest; the others fade behind it.
    const int age = (turn_ - i + 8) % 8;
    // Ages run from 0 to 7, so the opacity falls from 1.0 to 0.23 and no spoke vanishes.
    ink.setAlphaF(float(1.0 - age * 0.11));
    QPen pen(ink, std::max(1.5, r * 0.22), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Spoke 0 points straight up and the rest follow clockwise, because y grows downward.
    const double a = i * M_PI / 4 - M_PI / 2;
    p.drawLine(QPointF(c.x() + std::cos(a) * r * 0.45, c.y() + std::sin(a) * r * 0.45),
               QPointF(c.x() + std::cos(a) * r * 0.88, c.y() + std::sin(a) * r * 0.88));
  }
}

Toast::Toast(QWidget* parent) : QWidget(parent), spin(new Spinner(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setVisible(false);
}

void Toast::show(const std::optional<QString>& text, bool busy) {
  text_ = text.value_or(QString());
  const bool shown = !text_.isEmpty();
  setVisible(shown);
  if (busy && shown)
    spin->start();
  else
    spin->stop();
  // A text 100 wide wants 132, or 158 when busy: the extra 26 is the step of lead from 16 to 42.
  double w = Theme::width(text_, Theme::font(14)) + 32;
  if (busy) w += 26;
  wide = std::min(w, 700.0);
  lead = busy ? 42 : 16;
  updateGeometry();
  // Posted rather than sent, so the owner lays out after this call, with wide and lead already
  // set. Qt deletes the event.
  if (QWidget* owner = parentWidget()) QCoreApplication::postEvent(owner, new QEvent(QEvent::LayoutRequest));
  update();
  if (shown) {
    setAccessibleName(text_);
    QAccessibleEvent announce(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
    emit announced(text_);
  }
}

void Toast::resizeEvent(QResizeEvent*) { spin->setGeometry(16, int(std::round(height() / 2.0 - 8)), 16, 16); }

void Toast::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF b = rect();
  Theme::pill(p, b, 9, Theme::search().in(this));
  const QFont f = Theme::font(14);
  // The right margin is 14 although wide allows 16, so rounding the pill's width slightly down
  // does not shorten a text that fits.
  const QString shown = Theme::middle(text_, b.width() - lead - 14, f);
  p.setRenderHint(QPainter::TextAntialiasing);
  Theme::draw(p, shown, lead, b.center().y(), f, Theme::text().in(this));
}
