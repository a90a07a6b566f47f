#pragma once
// Facts about the file system, asked by absolute path. Nothing here follows a final symbolic
// link unless it says so, and nothing here throws or logs.
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <utility>

#include "platform/Fs.h"

namespace Disk {

bool exists(const QString& path);                   // lstat succeeds (a dangling link exists)
bool isFolder(const QString& path);                 // a real directory; a link to one is not
bool sameFile(const QString& a, const QString& b);  // same device and inode
bool isOnlineOnly(const QString& path);             // carries the dataless flag
// The entry is online-only or a folder with an online-only entry anywhere below it (links are
// not followed). True when the folder itself cannot be opened; folders below that cannot be
// opened are passed over.
bool holdsOnlineOnly(const QString& path);
// Entries a listing would show by name; nothing when the folder cannot be opened.
std::optional<int> count(const QString& path);

// The home folder used by the path bar and the plus-button menu ("--test --demohome <dir>").
const QString& home();
// The Dropbox folder (real path), found once per process.
const std::optional<QString>& dropbox();
// The top folder of the cloud storage that holds the path.
std::optional<QString> cloudRoot(const QString& path);

// Runs body on this thread with downloading of online-only files switched off for the
// thread, and restores the previous state afterwards, also when body throws.
template <typename F>
auto withoutDownloading(F&& body) -> std::invoke_result_t<F&> {
  Fs::DownloadsOff off;
  return body();
}

// For tests: works home and dropbox out again from the given arguments and home folder.
void resetForTests(const QStringList& arguments, const QString& systemHome);

}  // namespace Disk
