// The view commands, the hidden-files switch, the picture size and the search field.
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "browser/Browser.h"
#include "files/Prefs.h"
#include "kit/ToolsView.h"
#include "views/GalleryCollection.h"
#include "platform/Pace.h"

namespace {

// The slider formulas below use 810, the distance between these two bounds, so a change to either
// bound needs that number changed as well.
constexpr double lowest = 90;
constexpr double highest = 900;

// Strips spaces and tabs at both ends only; those inside the text stay, and a text made of nothing
// else becomes empty.
QString trimmed(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return text.mid(from, to - from);
}

}  // namespace

// Reads the saved picture height and falls back to 262 unless the value is held as a number; a
// string is not converted even if it reads like one.
double Browser::storedHeight() {
  const QVariant v = Prefs::store().value(QStringLiteral("height"));
  const int t = v.typeId();
  if (t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Float &&
      t != QMetaType::UInt && t != QMetaType::ULongLong)
    return 262;
  const double h = v.toDouble();
  // Clamping cannot repair a NaN, since comparisons with it are false, so it has to be caught
  // first.
  if (!std::isfinite(h)) return 262;
  return std::clamp(h, lowest, highest);
}

double Browser::sliderFor(double height) {
  return std::sqrt(std::max(0.0, (std::clamp(height, lowest, highest) - lowest) / 810));
}

double Browser::heightFor(double slider) { return std::clamp(lowest + 810 * slider * slider, lowest, highest); }

void Browser::toggleInfo(QObject*) { showInfo(panel_->isHidden(), true); }

void Browser::toggleHidden(QObject*) {
  Listing::showHidden = !Listing::showHidden;
  const bool on = Listing::showHidden;
  Prefs::store().setValue(QStringLiteral("hidden"), on);
  const std::vector<Browser*> panes = all();
  for (Browser* b : panes) {
    // Counts made under the previous setting are dropped before the column loads again. All panes
    // are visited because the switch is shared, not kept per pane.
    b->column_->forgetCounts();
    b->load(true);
    b->column_->load();
  }
  // The reload just started clears the toast when it settles, so the text waits for it and
  // then shows for its whole time.
  sayAfterSettle_ = {on ? QStringLiteral("Hidden files are shown") : QStringLiteral("Hidden files are hidden"), 3};
}

void Browser::showAll(QObject*) { setFilter(0, std::nullopt); }
void Browser::showPictures(QObject*) { setFilter(1, std::nullopt); }
void Browser::showVideos(QObject*) { setFilter(2, std::nullopt); }

void Browser::larger(QObject*) {
  const double h = std::clamp(gallery_->target() * 1.25, lowest, highest);
  gallery_->setTarget(h);
  Prefs::store().setValue(QStringLiteral("height"), h);
  // Moving the slider from code would otherwise be announced like a drag by the user and set the
  // height a second time.
  const QSignalBlocker quiet(gallery_->tools->slider);
  gallery_->tools->setValue(sliderFor(h));
  gallery_->relayout();
}

void Browser::smaller(QObject*) {
  // Undoes one step of larger() except near the bounds: 200 goes to 250 and back, but 800 is cut
  // to 900 on the way up and returns as 720.
  const double h = std::clamp(gallery_->target() / 1.25, lowest, highest);
  gallery_->setTarget(h);
  Prefs::store().setValue(QStringLiteral("height"), h);
  const QSignalBlocker quiet(gallery_->tools->slider);
  gallery_->tools->setValue(sliderFor(h));
  gallery_->relayout();
}

void Browser::find(QObject*) {
  if (!window()) return;
  bar_->search->setFocus(Qt::ShortcutFocusReason);
  bar_->search->selectAll();
}

void Browser::slid() {
  const double h = heightFor(gallery_->tools->value());
  gallery_->setTarget(h);
  Prefs::store().setValue(QStringLiteral("height"), gallery_->target());
  gallery_->relayout();
}

void Browser::searched() { look(bar_->search->text()); }

void Browser::textChanged(const QString& text) {
  if (text.isEmpty()) {
    clearSearch();
    return;
  }
  QPointer<Browser> self(this);
  // Each edit starts its own timer, and only one whose text is still in the field searches. Typing
  // "cat" soon after "ca" makes the first timer do nothing. Emptying the field skips the wait.
  QTimer::singleShot(Pace::ms(350), this, [self, text] {
    if (self && self->bar_->search->text() == text) self->look(text);
  });
}

bool Browser::searchKey(QKeyEvent* event) {
  // The keypad's Enter key carries this modifier, and without the mask it would be refused as a
  // modified key.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return false;
  switch (event->key()) {
    case Qt::Key_Escape:
      bar_->search->clear();
      clearSearch();
      gallery_->view->setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Searches without waiting for the timer; when that fires later with the same text, look()
      // sees no change and returns.
      look(bar_->search->text());
      gallery_->view->setFocus(Qt::OtherFocusReason);
      return true;
    default:
      return false;
  }
}

void Browser::look(const QString& text) {
  const QString t = trimmed(text);
  if (t == search) return;
  if (t.isEmpty()) {
    clearSearch();
    return;
  }
  // Set before the redraw and the load, so both work with the new search; the old selection goes
  // because its rows belong to the previous listing.
  search = t;
  chosen_->clearRows();
  started.restart();
  drawBar();
  load(false);
  column_->draw();
}

void Browser::clearSearch() {
  if (search.isEmpty()) return;
  // Emptied before the field is, so a call that comes back here through the field's change signal
  // stops at the test above.
  search.clear();
  bar_->search->clear();
  drawBar();
  load(false);
  column_->load();
}
