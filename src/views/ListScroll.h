#pragma once
// The scroll view that holds one list and keeps the list as wide as its visible area and as
// tall as its rows. Its scroller lies over the list, takes no width, and shows only while the
// list scrolls or the pointer is over it.
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "views/ListView.h"

class ListScroll : public QScrollArea {
  Q_OBJECT
public:
  explicit ListScroll(QWidget* parent = nullptr);

  ListView* list() const { return list_; }
  // The scroller drawn over the list (the area's own one is never shown).
  QScrollBar* overlay() const { return overlay_; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void tile();
  void placeOverlay();
  void flash();

  ListView* list_;
  QScrollBar* overlay_;
  QTimer fade_;
  bool inside_ = false;
};
