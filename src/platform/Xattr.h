#pragma once
// Extended attributes. Mac attribute names map to "user." + name, the form rsync and Samba
// use on Linux. Linux keeps no user attributes on symbolic links.
#include <QByteArray>
#include <QString>

#include <optional>

namespace Xattr {

QByteArray mapped(const char* macName);

// The value, or nothing (errno set) when there is none or it cannot be read.
std::optional<QByteArray> get(const QString& path, const char* macName, bool follow = false);
std::optional<QByteArray> getRaw(const QByteArray& path, const QByteArray& name, bool follow = false);
// 0 on success, else the errno.
int set(const QString& path, const char* macName, const QByteArray& value, bool follow = false);
int remove(const QString& path, const char* macName, bool follow = false);

}  // namespace Xattr
