// The pane's layout: the fixed frames, showing and hiding the sidebar, folder column and info
// panel, the least size and the frame report.
#include <QApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "browser/Browser.h"
#include "browser/FolderColumn.h"
#include "files/Prefs.h"
#include "kit/ToolsView.h"

namespace {

// Reads a number from the preferences and keeps it between lo and hi. A missing value or one of
// another type, such as text, gives the fallback, and so do NaN and infinity, which a clamp alone
// would not sort out. With limits 170 and 340, a stored 5000 becomes 340.
double storedNumber(const char* key, double fallback, double lo, double hi) {
  const QVariant v = Prefs::store().value(QString::fromLatin1(key));
  const int t = v.typeId();
  if (t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Float &&
      t != QMetaType::UInt && t != QMetaType::ULongLong)
    return fallback;
  const double d = v.toDouble();
  if (!std::isfinite(d)) return fallback;
  return std::clamp(d, lo, hi);
}

// "RailView 0,252 " style: the class's own name, x and width, and "hidden" when it is.
QString describe(const QWidget* w) {
  int status = 0;
  // Given no buffer, the demangler allocates the name with malloc, so it is freed here once
  // copied. On failure it is null, which free() accepts, and the raw type name is used.
  char* name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
  QString type = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(*w).name());
  std::free(name);
  if (const qsizetype cut = type.lastIndexOf(QLatin1String("::")); cut >= 0) type = type.mid(cut + 2);
  return QStringLiteral("%1 %2,%3 %4")
      .arg(type)
      .arg(w->geometry().x())
      .arg(w->geometry().width())
      .arg(w->isHidden() ? QStringLiteral("hidden") : QString());
}

// The strip places its controls when it is resized; showing or hiding one of its buttons asks
// for the same.
void relayTools(QWidget* tools) {
  // The event is sent, not posted, so the strip has placed its controls by the time this returns.
  // Old and new size are equal, as only the buttons shown have changed.
  QResizeEvent again(tools->size(), tools->size());
  QApplication::sendEvent(tools, &again);
  tools->update();
}

}  // namespace

void Browser::layoutMain() {
  const int sw = sidePanel_->width();
  const int sh = sidePanel_->height();
  sideHide_->setGeometry(sw - 42, 13, 30, 30);
  // The height stops at zero when the panel is shorter than its 54 pixel head: a panel 40 high
  // gives 0, not -14.
  side_->setGeometry(0, 54, sw, std::max(sh - 54, 0));
  // Qt's y grows downward: the bar is at the top of the main area, the split below it.
  const int mw = main_->width();
  const int mh = main_->height();
  bar_->setGeometry(0, 0, mw, 56);
  split_->setGeometry(0, 56, mw, std::max(mh - 56, 0));
}

void Browser::showSide(bool show, bool save) {
  sidePanel_->setHidden(!show);
  gallery_->tools->showSide->setHidden(show);
  relayTools(gallery_->tools);
  root_->adjustSubviews();
  // The stored width is applied after the hidden state is set and the split adjusted, and only
  // when showing.
  if (show) root_->setPosition(storedNumber("sideWidth", 222, 170, 340), 0);
  if (save) Prefs::store().setValue(QStringLiteral("sideHidden"), !show);
  // Runs after the split has moved, because it reads the new sizes of the side panel and the main
  // area.
  layoutMain();
  if (group_) {
    group_->fitMin();
    group_->place();
  }
  gallery_->update();
  redrawAll();
}

void Browser::showRail(bool show, bool save) {
  column_->view()->setHidden(!show);
  gallery_->tools->showRail->setHidden(show);
  relayTools(gallery_->tools);
  split_->adjustSubviews();
  if (show) {
    split_->setPosition(storedNumber("railWidth", 252, 180, 460), 0);
    column_->fit();
  }
  if (save) Prefs::store().setValue(QStringLiteral("railHidden"), !show);
  if (group_) group_->fitMin();
  gallery_->update();
  redrawAll();
}

void Browser::showInfo(bool show, bool save) {
  QWidget* w = window();
  if (show && group_ && w) {
    // Unhidden before the least size is asked for, so that the panel's room is counted and the
    // window can grow before the split is divided.
    panel_->setHidden(false);
    const QSizeF least = group_->minSize();
    group_->fitMin();
    const QRect frame = w->geometry();
    const bool full = w->windowState() & Qt::WindowFullScreen;
    if (!full && (frame.width() < least.width() || frame.height() < least.height())) {
      int width = std::max(frame.width(), int(std::ceil(least.width())));
      const int height = std::max(frame.height(), int(std::ceil(least.height())));
      int x = frame.x();
      if (QScreen* screen = w->screen()) {
        const QRect room = screen->availableGeometry();
        // A window that would pass the right edge of the screen moves left. On a screen from 0 to
        // 1919, a window at x 1200 that needs 1050 moves to 870; the left edge of the screen is
        // the limit.
        width = std::min(width, room.width());
        x = std::max(room.left(), std::min(room.right() + 1 - width, frame.x()));
      }
      // The bottom edge stays where it is: the window grows upward.
      const int y = frame.bottom() + 1 - height;
      w->setGeometry(x, y, width, height);
    }
  }
  // Needed for hiding, and for showing when there is no group or window and the block above was
  // skipped.
  panel_->setHidden(!show);
  bar_->info->setOn(show);
  split_->adjustSubviews();
  if (show) {
    split_->setPosition(split_->width() - 293, 1);
    // Comes after the panel is shown, as showChoice() fills it only while infoShown() holds.
    showChoice();
  }
  if (save) Prefs::store().setValue(QStringLiteral("info"), show);
  if (!show && group_) group_->fitMin();
  gallery_->update();
  redrawAll();
}

void Browser::toggleSide(QObject*) { showSide(sidePanel_->isHidden(), true); }

void Browser::toggleRail(QObject*) { showRail(column_->view()->isHidden(), true); }

// Hides without saving, so the stored "info" preference stays as it was.
void Browser::hideInfo() {
  if (infoShown()) showInfo(false, false);
}

// With the folder column and info panel shown and the sidebar hidden, the width is 760 + 290 - 170
// = 880.
QSizeF Browser::least() const {
  double width = column_->view()->isHidden() ? 560 : 760;
  if (infoShown()) width += 290;
  if (sidePanel_->isHidden()) width -= 170;
  return QSizeF(width, 480);
}

bool Browser::sideHidden() const { return sidePanel_->isHidden(); }

// Waits for the event loop, so it runs after the caller's own layout changes are done; the pane
// and its view are checked again by then.
void Browser::redrawAll() {
  QPointer<Browser> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->view_) return;
    self->view_->update();
    for (QWidget* w : self->view_->findChildren<QWidget*>()) w->update();
    for (SplitView* s : {self->root_, self->split_}) {
      const QSize size = s->size();
      // Qt skips a resize to the size a widget already has, so each split goes one pixel narrower
      // and back to make it lay out again.
      s->resize(size.width() - 1, size.height());
      s->resize(size);
    }
  });
}

QString Browser::debugFrames() const {
  QStringList outer;
  for (const QWidget* w : root_->arranged()) outer << describe(w);
  QStringList inner;
  for (const QWidget* w : split_->arranged()) inner << describe(w);
  return QStringLiteral("root[") + outer.join(QStringLiteral(" | ")) + QStringLiteral("] split[") +
         inner.join(QStringLiteral(" | ")) + QStringLiteral("]");
}
