#pragma once
// Path helpers shared by the file actions (not part of their interface).
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace FileActions::paths {

// The local path of a URL without a trailing "/" (except for "/" itself).
QString of(const QUrl& url);
QUrl url(const QString& path);
QByteArray raw(const QString& path);
QString join(const QString& folder, const QString& name);
QString lastName(const QString& path);
QString parent(const QString& path);
// Unicode text equality; canonically equivalent spellings are equal.
bool sameText(const QString& a, const QString& b);
// The free-name test of a folder: the name is taken when an entry of that name exists there.
std::function<bool(const QString&)> taken(const QString& folder);
// The two names lead to one file because the disk ignores letter case: both lead to one
// file and the folder does not list them as two entries (as it does for two hard links).
bool caseFolded(const QString& a, const QString& b);
// A copy-engine error worded as the copy's own sentence.
[[noreturn]] void throwCopyError(int code, const QString& item, bool top, const QString& folder);

}  // namespace FileActions::paths
