#pragma once
// The clipboard formats file managers read and write for files: text/uri-list and GNOME's
// x-special/gnome-copied-files. URIs are made from the names' own bytes, so a name that is not
// UTF-8 survives the trip through another program; only file URIs on this machine (no host, or
// "localhost") count as files.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace Clipboard {

inline constexpr const char* uriList = "text/uri-list";
inline constexpr const char* gnomeFiles = "x-special/gnome-copied-files";

// "file://" and the path's bytes, percent-encoded except for unreserved characters and "/".
QByteArray uri(const QString& path);
// The local path a URI names, or none: not a file URI, a host other than "localhost", a
// relative path, a query or fragment, or an encoded NUL byte.
std::optional<QString> path(const QByteArray& uri);

// The lines of a text/uri-list body, without comments, blank lines or line ends.
QList<QByteArray> uriLines(const QByteArray& body);
// The URIs of an x-special/gnome-copied-files body (its first line says copy or cut).
QList<QByteArray> gnomeLines(const QByteArray& body);

// New clipboard contents holding the files in both formats, as a copy (never a cut: this
// application moves only on an explicit move-paste).
QMimeData* files(const QStringList& paths);
// The local files the contents name: from text/uri-list when present, else from the GNOME
// list; URIs that are not local files are left out.
QStringList files(const QMimeData* data);

}  // namespace Clipboard
