#pragma once
// The file-system layer: names as bytes, lstat through statx with a synthesised flags word,
// and the per-thread switch that keeps online-only files from being downloaded.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <sys/types.h>

namespace Fs {

// Names are bytes. Bytes that are not UTF-8 decode to U+DC80…U+DCFF and encode back to the
// same bytes, so every name survives the round trip. Use encodeName for every system call.
QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& name);
// The process's working folder, decoded the same way; empty when it cannot be read.
QString workingFolder();
// The absolute path with every link, "." and ".." resolved; none when a part of it is missing
// or cannot be searched.
std::optional<QString> resolved(const QString& path);
// True when the text holds a byte that is not UTF-8 (an escaped one).
bool hasRawBytes(const QString& name);
// The file URI of an absolute path, encoded: a byte that is not UTF-8 is written as itself,
// percent-encoded, the way other programs (the desktop's thumbnail folders) spell it.
QByteArray fileUri(const QString& path);

// Bits of the flags word.
inline constexpr std::uint32_t hiddenFlag = 0x8000;        // listed in the folder's .hidden
inline constexpr std::uint32_t datalessFlag = 0x40000000;  // user.dataless on the entry

// The attribute that marks an online-only placeholder.
inline constexpr const char* datalessAttr = "user.dataless";

struct Stat {
  mode_t mode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int32_t mtimeNsec = 0;
  bool hasBirth = false;
  std::int64_t birthSec = 0;
  std::int32_t birthNsec = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint32_t flags = 0;

  bool isDir() const;
  bool isLink() const;
  bool isRegular() const;
};

// statx without following a final link. withFlags = false skips the flags word (cheaper).
std::optional<Stat> lstat(const QString& path, bool withFlags = true);
std::optional<Stat> lstat(const QByteArray& path, bool withFlags = true);
// statx of `name` inside the open folder `dirfd`, without the flags word (no path walk from
// the root for every entry of a big folder).
std::optional<Stat> lstatAt(int dirfd, const QByteArray& name);
// The extended attribute names of an entry ("\0"-separated), without following a final link;
// relative to an open folder where the kernel can (listxattrat), else by the full path.
// Empty when there are none or they cannot be listed.
QByteArray attrNamesAt(int dirfd, const QByteArray& name, const QByteArray& fullPath);

// The flags word of an entry (0 when nothing is known).
std::uint32_t flags(const QByteArray& path);
// Whether the folder's .hidden file lists the name; the list is cached while the file stays
// the same (modification time, size, inode).
bool listedHidden(const QByteArray& folder, const QByteArray& name);
// The names the folder's .hidden file lists, or null when it has none.
std::shared_ptr<const std::set<QByteArray>> hiddenNames(const QByteArray& folder);
// Whether the entry carries the online-only mark.
bool dataless(const QByteArray& path);

// Thread-local materialisation policy: 0 the default, 1 off (reads of placeholders fail).
int downloadPolicy();
void setDownloadPolicy(int policy);
bool downloadsOff();

// Switches downloads off for this thread while alive; restores the previous policy.
class DownloadsOff {
public:
  DownloadsOff();
  ~DownloadsOff();
  DownloadsOff(const DownloadsOff&) = delete;
  DownloadsOff& operator=(const DownloadsOff&) = delete;

private:
  int previous_;
};

// Opens a regular file for reading (non-blocking, close-on-exec, following links). Fails with
// EAGAIN for an online-only file while downloads are off for the thread, and with EINVAL for
// anything that is not a regular file. Returns the descriptor or -1 with errno set.
int openForReading(const QString& path);
// Reads an online-only file through and removes its mark. False with errno on failure.
bool download(const QString& path);

// The command line of this process, read from /proc (works before any application object).
QStringList processArguments();

}  // namespace Fs
