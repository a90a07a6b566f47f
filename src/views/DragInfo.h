#pragma once
// What a drop target knows about one drag: the file URLs it carries, the pictures it carries
// without a file (received as promised files), the operations its source allows, its source
// inside this application (none for drags from other programs) and where the pointer is.
// Built from Qt's drag events, or by the self-check harness, which drags nothing real.
#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <vector>

class QDropEvent;

struct DragInfo {
  // Drag operations as bits of a mask, with the values the rest of the program speaks.
  enum Op : unsigned {
    none = 0,
    copy = 1,
    link = 2,
    generic = 4,
    move = 16,
    every = copy | link | generic | move,
  };

  // A picture another program offers as data only: it becomes a file when the drop lands.
  struct Promise {
    QString name;     // a plain file name (no "/", never "." or ".."), with an extension
    QString type;     // the MIME type of data
    QByteArray data;  // the picture's bytes as offered
  };

  QList<QUrl> urls;               // file URLs only, in the order the drag gives them
  std::vector<Promise> promises;  // pictures without a file; only when there are no URLs
  unsigned allowed = every;       // the source's operation mask
  QPointer<QObject> source;       // the dragging widget of this application, else none
  QPointF position;               // in the coordinates of the widget being dragged over

  // The private MIME type our own drags carry their whole operation mask in.
  static QString maskType();

  // Reads a drag's data: file URLs (only "file" URLs whose host is empty or "localhost",
  // names taken from their own bytes), else a promised picture; the mask from our private
  // type when present, else from Qt's possible actions.
  static DragInfo read(const QMimeData& data, Qt::DropActions possible, QObject* source, const QPointF& position);
  static DragInfo from(const QDropEvent& event);

  // The file URLs of a "text/uri-list" body; anything that is not a local file is left out.
  static QList<QUrl> fileUrls(const QByteArray& uriList);
  // The "text/uri-list" body for the URLs, built from the names' bytes.
  static QByteArray uriList(const QList<QUrl>& urls);

  // The Qt action that stands for an operation (none for none); `possible` limits it, so a
  // drag that offers only copy never shows a move.
  static Qt::DropAction action(unsigned operation, Qt::DropActions possible);
  // The mask that stands for Qt's actions.
  static unsigned mask(Qt::DropActions actions);
};
