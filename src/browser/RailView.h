#pragma once
// The folder column's panel: the head row that leads up, the folder tree and, under it, the
// folder's other files, with the button that hides the column.
#include <QRectF>

#include "kit/IconButton.h"
#include "kit/Panel.h"
#include "views/ListScroll.h"

class RailView : public Panel {
public:
  explicit RailView(QWidget* parent = nullptr);

  // Given by the column before the first layout; the panel lays them out as its children.
  // files may be none.
  void setLists(ListScroll* folders, ListScroll* head, ListScroll* files);
  IconButton* hideButton() const { return hide_; }

  // Where the parts go in a column of width w and height h, given whether the head list has
  // rows, the folder list's content height f and the file list's g (0 when it has no rows).
  struct Frames {
    QRectF head;
    bool headShown = false;
    QRectF hide;
    QRectF folders;
    QRectF files;
    bool filesShown = false;
  };
  static Frames frames(double w, double h, bool headRows, double f, double g);

  void layout();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  ListScroll* folders_ = nullptr;
  ListScroll* files_ = nullptr;
  ListScroll* head_ = nullptr;
  IconButton* hide_;
};
