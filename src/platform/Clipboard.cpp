/*
 * Translates between local paths and the two clipboard formats for files: a plain URI list, and
 * GNOME's list, which starts with an action word. Writing encodes each path once and stores it in
 * both formats. Reading picks one format, splits it into lines and decodes each line, silently
 * dropping those that do not name a local file.
 */
#include "platform/Clipboard.h"

#include <QMimeData>

#include "platform/Fs.h"

namespace Clipboard {

QByteArray uri(const QString& path) {
  return QByteArrayLiteral("file://") + Fs::encodeName(path).toPercentEncoding("/");
}

std::optional<QString> path(const QByteArray& uri) {
  QByteArray u = uri.trimmed();
  if (u.size() < 5 || qstrnicmp(u.constData(), "file:", 5) != 0) return std::nullopt;
  QByteArray rest = u.mid(5);
  if (rest.startsWith("//")) {
    const qsizetype slash = rest.indexOf('/', 2);
    if (slash < 0) return std::nullopt;
    const QByteArray host = rest.mid(2, slash - 2);
    if (!host.isEmpty() && host.toLower() != "localhost") return std::nullopt;
    rest = rest.mid(slash);
  }
  // The path of a file URI ends at "?" or "#"; an unescaped one would name a different file
  // than the sender meant, so such URIs are refused rather than cut.
  if (!rest.startsWith('/') || rest.contains('?') || rest.contains('#')) return std::nullopt;
  // Decoded only after the check above, so an escaped "%23" survives as "#" in the name.
  const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
  // A zero byte would end the name early in system calls and so name another file.
  if (bytes.contains('\0')) return std::nullopt;
  return Fs::decodeName(bytes);
}

QList<QByteArray> uriLines(const QByteArray& body) {
  QList<QByteArray> out;
  for (const QByteArray& raw : body.split('\n')) {
    QByteArray line = raw;
    while (line.endsWith('\r') || line.endsWith('\0')) line.chop(1);
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    out << line;
  }
  return out;
}

QList<QByteArray> gnomeLines(const QByteArray& body) {
  QList<QByteArray> lines = uriLines(body);
  // The action word is dropped, so cut and copied files read alike.
  if (!lines.isEmpty() && (lines.front() == "copy" || lines.front() == "cut")) lines.removeFirst();
  return lines;
}

// The caller owns the returned object. URI list lines each end in CRLF, while the GNOME text puts
// a newline before each URI and none at the end.
QMimeData* files(const QStringList& paths) {
  QByteArray list;
  QByteArray gnome = "copy";
  for (const QString& p : paths) {
    const QByteArray u = uri(p);
    list += u + "\r\n";
    gnome += '\n' + u;
  }
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(uriList), list);
  data->setData(QString::fromLatin1(gnomeFiles), gnome);
  return data;
}

QStringList files(const QMimeData* data) {
  QStringList out;
  if (!data) return out;
  QList<QByteArray> uris;
  // The URI list wins whenever it is present, even if none of its lines yields a path.
  if (data->hasFormat(QString::fromLatin1(uriList)))
    uris = uriLines(data->data(QString::fromLatin1(uriList)));
  else if (data->hasFormat(QString::fromLatin1(gnomeFiles)))
    uris = gnomeLines(data->data(QString::fromLatin1(gnomeFiles)));
  for (const QByteArray& u : uris)
    if (auto p = path(u)) out << *p;
  return out;
}

}  // namespace Clipboard
