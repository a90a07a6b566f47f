#pragma once
// The copy engine and exclusive renames. Paths are raw bytes (Fs::encodeName). Nothing here
// ever replaces an existing entry: the top of every copy is created exclusively.
#include <QByteArray>

namespace Copy {

struct Result {
  int code = 0;      // 0 on success, else the errno of the first failure
  bool top = false;  // the failure concerns the target itself (EEXIST there: the name is taken)
  QByteArray path;   // the entry the failure concerns
  explicit operator bool() const { return code == 0; }
};

// Copies the entry `from` to `to`, which must not exist: folders with everything inside,
// symbolic links as links, FIFOs, sockets and devices made anew (never opened for reading),
// regular files by reflink where the file system offers one, else in the kernel. Permission
// bits, access and modification times and "user." extended attributes are kept (where the
// target file system cannot hold extended attributes at all they are dropped); the online-only
// mark is not, since the copy holds the data. Any other
// error fails the copy, and whatever the copy had made is removed again.
Result item(const QByteArray& from, const QByteArray& to);

// Renames exclusively (renameat2 with RENAME_NOREPLACE). Where the file system refuses that
// flag: a file is hard-linked to the target and then unlinked; a folder first claims the
// target by an exclusive mkdir and then replaces that empty folder. Never a plain rename over
// something that exists. 0, or the errno (EEXIST: the target exists; EXDEV: another file
// system).
int exclusiveRename(const QByteArray& from, const QByteArray& to);

// Removes the entry and, for a folder, everything inside (links are removed, never followed).
// 0, or the errno of the first failure.
int removeTree(const QByteArray& path);

// For tests: makes exclusiveRename on this thread act as on a file system without
// RENAME_NOREPLACE.
void forceRenameFallback(bool on);

}  // namespace Copy
