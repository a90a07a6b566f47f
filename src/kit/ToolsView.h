#pragma once
// The strip above a pane's gallery: buttons that bring back a hidden sidebar or folder column,
// the segment strip, the type tabs, the sort button and the picture-size slider between a
// small and a large picture symbol. It decides from its width what shows and where, and tells
// the gallery its height for a width.
#include <QLabel>
#include <QSlider>

#include "kit/BarLayout.h"
#include "kit/IconButton.h"
#include "kit/Panel.h"
#include "kit/SegView.h"
#include "kit/TypeTabs.h"

class ToolsView : public Panel {
public:
  explicit ToolsView(QWidget* parent = nullptr);

  SegView* seg;
  TypeTabs* types;
  IconButton* sort;
  QSlider* slider;  // 0 to 1000 stands for 0 to 1
  IconButton* showSide;
  IconButton* showRail;
  QLabel* small;
  QLabel* large;

  // 96 when the type tabs take a second row at that width, else 56.
  double heightFor(double width) const;
  BarLayout::Plan plan(double width) const;
  // The slider's value as a fraction, and setting it.
  double value() const;
  void setValue(double fraction);

protected:
  void resizeEvent(QResizeEvent*) override;
  // The segment strip sizes itself to its parts; the tabs and buttons after it move with it.
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  BarLayout::ToolsIn input(double width) const;
  void place();
};
