/*
 * Arranges the controls above a gallery, leaving the decisions to BarLayout. input() gathers the
 * children's present state for a given width, and place() applies the resulting positions,
 * visibility and short or long sort button. plan() and heightFor() use the same input, so the
 * owner can ask about a width before giving it. The layout is redone when the bar or the segment
 * strip is resized and when a child requests it.
 */
#include "kit/ToolsView.h"

#include "kit/Theme.h"

#include <QEvent>

ToolsView::ToolsView(QWidget* parent) : Panel(Theme::bg(), parent) {
  seg = new SegView(this);
  types = new TypeTabs(this);
  sort = new IconButton(
      QStringLiteral("arrow.up.arrow.down"), QStringLiteral("Sort"), QStringLiteral("Newest first"), [] {}, this);
  small = new QLabel(this);
  slider = new QSlider(Qt::Horizontal, this);
  large = new QLabel(this);
  showSide = new IconButton(
      QStringLiteral("sidebar.squares.left"), QStringLiteral("Show the sidebar"), std::nullopt, [] {}, this);
  showRail = new IconButton(
      QStringLiteral("sidebar.left"), QStringLiteral("Show the folder column"), std::nullopt, [] {}, this);

  slider->setRange(0, 1000);
  slider->setAccessibleName(QStringLiteral("Picture size"));
  QPalette palette = slider->palette();
  palette.setColor(QPalette::Highlight, Theme::track().now());
  slider->setPalette(palette);
  small->setPixmap(Theme::icon(QStringLiteral("photo"), 11));
  large->setPixmap(Theme::icon(QStringLiteral("photo"), 17));
  small->setAlignment(Qt::AlignCenter);
  large->setAlignment(Qt::AlignCenter);
  sort->setSymbolSize(13);
  showSide->hide();
  showRail->hide();
  seg->installEventFilter(this);
}

bool ToolsView::eventFilter(QObject* watched, QEvent* event) {
  // place() only moves the strip and never resizes it, so this does not call itself again. The
  // event still goes on to the strip.
  if (watched == seg && event->type() == QEvent::Resize) place();
  return Panel::eventFilter(watched, event);
}

bool ToolsView::event(QEvent* event) {
  // A child that changed its wanted size (the sort button's words) asks for a new layout.
  if (event->type() == QEvent::LayoutRequest) place();
  return Panel::event(event);
}

double ToolsView::value() const { return slider->value() / 1000.0; }

// Rounds to the nearest of 1000 steps: 0.1234 is stored as 123 and reads back as 0.123. QSlider
// holds values outside the range at its ends.
void ToolsView::setValue(double fraction) { slider->setValue(int(std::lround(fraction * 1000))); }

BarLayout::ToolsIn ToolsView::input(double width) const {
  BarLayout::ToolsIn in;
  in.width = width;
  // Asks isHidden() and not isVisible(), which is also false while a parent is not yet shown and
  // would drop the button from an early layout. The flag is about the button, not the sidebar
  // itself.
  in.sideShown = !showSide->isHidden();
  in.railShown = !showRail->isHidden();
  in.segWidth = seg->width();
  // Both widths of the sort button are handed over, so the plan can choose between words and the
  // short form.
  in.sortWithWords = sort->wantedWithWords();
  in.sortShort = 32;
  in.hasTabs = !types->parts().empty();
  return in;
}

BarLayout::Plan ToolsView::plan(double width) const { return BarLayout::plan(input(width)); }

double ToolsView::heightFor(double width) const { return BarLayout::toolsHeight(input(width)); }

void ToolsView::resizeEvent(QResizeEvent* e) {
  Panel::resizeEvent(e);
  place();
}

void ToolsView::place() {
  const auto out = BarLayout::tools(input(width()));
  // Without a rectangle the button keeps its old geometry; its visibility is not touched here,
  // since it is an input to the layout.
  if (out.side) showSide->setGeometry(out.side->toRect());
  if (out.rail) showRail->setGeometry(out.rail->toRect());
  seg->move(out.seg.toPoint());
  small->setVisible(out.plan.slider);
  slider->setVisible(out.plan.slider);
  large->setVisible(out.plan.slider);
  large->setGeometry(out.large.toRect());
  slider->setGeometry(out.slider.toRect());
  small->setGeometry(out.small.toRect());
  sort->setShort(!out.plan.words);
  sort->update();
  sort->setGeometry(out.sort.toRect());
  // fit() sets the tabs' size and visibility itself, so only the position is left to set.
  types->fit(out.typesRoom);
  types->move(out.types.toPoint());
}
