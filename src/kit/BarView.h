#pragma once
// The top bar of every pane: back and forward at the left, the clickable path in the middle,
// then the search field, the swap handle, the update button, the info-panel button and the
// main-menu button at the right. The bar is a panel that moves the window. The window group sets `lead` and shows or
// hides the swap handle; the pane wires the rest.
#include <QLineEdit>

#include <optional>

#include "kit/IconButton.h"
#include "kit/Panel.h"

class CrumbView;

// The hand in every pane's top bar that the user drags onto another pane to swap the two.
// It reports the drag as signals (points in global coordinates), so the kit need not know the
// window group.
class SwapHandle : public IconButton {
  Q_OBJECT
public:
  explicit SwapHandle(QWidget* parent = nullptr);

  bool dragging() const { return dragging_; }

signals:
  void dragged(const QPointF& global);
  void dropped(const QPointF& global);

protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  bool dragging_ = false;
};

class BarView : public Panel {
  Q_OBJECT
public:
  explicit BarView(QWidget* parent = nullptr);
  ~BarView() override;

  IconButton* back;
  IconButton* forward;
  IconButton* info;
  IconButton* update;
  IconButton* menu;  // opens the main menu; the application sets its press
  CrumbView* crumbs;
  QLineEdit* search;
  SwapHandle* swap;

  double lead() const { return lead_; }
  void setLead(double lead);  // lays out again only when it changes
  // Shows or hides the swap handle; true when that changed and the bar was laid out again.
  bool showSwap(bool shown);
  int layouts() const { return layouts_; }  // how often the bar has been laid out

  // Whether a copy waits to be swapped in, as the updater says; until told, nothing waits.
  bool updateWaiting() const { return updateWaiting_; }
  void showUpdate(bool waiting);

signals:
  // The update button was pressed.
  void updatePressed();

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void place();

  double lead_ = 0;
  int layouts_ = 0;
  bool updateWaiting_ = false;
};
