/*
 * Fills one shared QMimeData with the URLs and reads the drop information back from it.
 */
#include "checks/FakeDrag.h"

#include <QWidget>

FakeDrag::FakeDrag(const QList<QUrl>& urls, QWidget* window, QObject* source) : window_(window) {
  QMimeData& d = data();
  d.clear();
  if (!urls.isEmpty()) d.setData(QStringLiteral("text/uri-list"), DragInfo::uriList(urls));
  info_ = DragInfo::read(d, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, source, QPointF(0, 0));
  // Comes after the read, which replaces info_ whole.
  info_.allowed = DragInfo::every;
}

QMimeData& FakeDrag::data() {
  static QMimeData shared;
  return shared;
}
