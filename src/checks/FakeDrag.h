#pragma once
// A drag of files that nobody makes: the drop information that the sidebar, the folder column
// and the gallery take from a real drag, for a fixed list of file URLs and a destination
// window. The URLs travel on the harness's own drag data, never on the clipboard or a drag the
// user is making; it allows every operation, so the receiver alone decides between move and
// copy, and its position is always the window's corner.
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "views/DragInfo.h"

class QObject;
class QWidget;

class FakeDrag {
public:
  // Replaces what the harness's drag data held with the URLs, in order, and reads the drag
  // from it the way a drop reads a real one.
  FakeDrag(const QList<QUrl>& urls, QWidget* window, QObject* source = nullptr);
  FakeDrag() = delete;

  const DragInfo& info() const { return info_; }
  QWidget* window() const { return window_; }

  // The harness's drag data: it keeps the last URLs until the next FakeDrag replaces them.
  static QMimeData& data();

private:
  DragInfo info_;
  QPointer<QWidget> window_;
};
