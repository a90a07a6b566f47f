#pragma once
// The scroll view that holds one list and keeps the list as wide as its visible area and as
// tall as its rows.
#include <QScrollArea>

#include "views/ListView.h"

class ListScroll : public QScrollArea {
  Q_OBJECT
public:
  explicit ListScroll(QWidget* parent = nullptr);

  ListView* list;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  void tile();
};
