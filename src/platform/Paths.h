#pragma once
// Paths as the program passes them around: absolute, without a trailing "/" (but "/" itself).
#include <QString>
#include <QUrl>

namespace Paths {

// The folder holding `path`: "/a/b" and "/a/b/" give "/a", "/a" and "/" give "/"; a name
// without any "/" has none (empty).
QString parentOf(const QString& path);
// The path of a URL (its local file, else its path) without a trailing "/".
QString pathOf(const QUrl& url);

}  // namespace Paths
