#include "views/DragInfo.h"

#include <QDropEvent>
#include <QImage>
#include <QBuffer>
#include <QList>

#include "files/Names.h"
#include "platform/Clipboard.h"

QString DragInfo::maskType() { return QStringLiteral("application/x-zaruruz-operations"); }

QList<QUrl> DragInfo::fileUrls(const QByteArray& uriList) {
  // The clipboard's rules: only this machine's files, names from their own bytes.
  QList<QUrl> out;
  for (const QByteArray& line : Clipboard::uriLines(uriList))
    if (const auto path = Clipboard::path(line)) out.push_back(QUrl::fromLocalFile(*path));
  return out;
}

QByteArray DragInfo::uriList(const QList<QUrl>& urls) {
  QByteArray out;
  for (const QUrl& url : urls) {
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) out += Clipboard::uri(path) + "\r\n";
  }
  return out;
}

unsigned DragInfo::mask(Qt::DropActions actions) {
  unsigned m = none;
  if (actions & Qt::CopyAction) m |= copy;
  if (actions & Qt::LinkAction) m |= link;
  if (actions & Qt::MoveAction) m |= move;
  return m;
}

Qt::DropAction DragInfo::action(unsigned operation, Qt::DropActions possible) {
  Qt::DropAction wanted = Qt::IgnoreAction;
  if (operation & copy)
    wanted = Qt::CopyAction;
  else if (operation & (move | generic))
    wanted = Qt::MoveAction;
  else if (operation & link)
    wanted = Qt::LinkAction;
  if (wanted == Qt::IgnoreAction || (possible & wanted)) return wanted;
  // The drop decides for itself; the cursor shows something the source allows.
  for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
    if (possible & a) return a;
  return wanted;
}

namespace {

// A name taken from outside: no folders, no hidden or empty names.
QString plainName(QString name, const QString& ending) {
  name.replace('/', '_');
  name.replace(QChar(0), '_');
  while (name.startsWith('.')) name.remove(0, 1);
  name = name.trimmed();
  if (name.isEmpty()) name = QStringLiteral("Picture");
  if (!name.contains('.')) name += ending;
  return name;
}

}  // namespace

DragInfo DragInfo::read(const QMimeData& data, Qt::DropActions possible, QObject* source, const QPointF& position) {
  DragInfo info;
  info.source = source;
  info.position = position;
  info.allowed = mask(possible);
  if (data.hasFormat(maskType())) {
    bool ok = false;
    const unsigned m = data.data(maskType()).trimmed().toUInt(&ok);
    if (ok && source) info.allowed = m & every;
  }
  if (data.hasFormat(QStringLiteral("text/uri-list"))) info.urls = fileUrls(data.data(QStringLiteral("text/uri-list")));
  if (info.urls.isEmpty()) {
    // A picture offered without a file (from a web page): it is received as a promised file.
    static const std::vector<std::pair<QString, QString>> kinds{
        {"image/png", ".png"},   {"image/jpeg", ".jpg"}, {"image/webp", ".webp"}, {"image/gif", ".gif"},
        {"image/tiff", ".tiff"}, {"image/bmp", ".bmp"},  {"image/avif", ".avif"}, {"image/heic", ".heic"},
    };
    QString suggested;
    // Any non-file URL the drag names gives the picture its name.
    if (data.hasFormat(QStringLiteral("text/uri-list")))
      for (const QByteArray& line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
        const QUrl url(QString::fromUtf8(line.trimmed()));
        if (url.isValid() && !url.fileName().isEmpty()) {
          suggested = url.fileName();
          break;
        }
      }
    for (const auto& [type, ending] : kinds)
      if (data.hasFormat(type)) {
        const QByteArray bytes = data.data(type);
        if (bytes.isEmpty()) continue;
        QString name = suggested;
        // The ending follows the data, whatever the page called the picture.
        if (!name.isEmpty() && !name.toLower().endsWith(ending) &&
            !(ending == ".jpg" && name.toLower().endsWith(".jpeg")))
          name = Names::split(name, false).first + ending;
        info.promises.push_back({plainName(name, ending), type, bytes});
        break;
      }
    if (info.promises.empty() && data.hasImage()) {
      // Only a decoded picture (Qt's own image type): it is written as PNG.
      const QImage image = qvariant_cast<QImage>(data.imageData());
      QByteArray bytes;
      QBuffer buffer(&bytes);
      if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
        info.promises.push_back(
            {plainName(suggested.isEmpty() ? QString() : Names::split(suggested, false).first + ".png", ".png"),
             QStringLiteral("image/png"), bytes});
    }
  }
  return info;
}

DragInfo DragInfo::from(const QDropEvent& event) {
  return read(*event.mimeData(), event.possibleActions(), event.source(), event.position());
}
