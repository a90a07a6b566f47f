/*
 * Finds the desktop's cached PNG preview of a file by hashing the file's URI into a name. A
 * candidate is accepted only when the modification time in its text chunks equals the file's own
 * in whole seconds. The path returned can go back through texts() for further facts.
 */
#include "thumbs/Shared.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/Fs.h"

namespace Shared {

QHash<QByteArray, QByteArray> texts(const QString& png) {
  // Read from the chunks before the pixels; Qt's reader folds keys at their first colon, and
  // the thumbnail keys hold two.
  QHash<QByteArray, QByteArray> out;
  QFile f(png);
  if (!f.open(QIODevice::ReadOnly) || f.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return out;
  for (int chunks = 0; chunks < 64; ++chunks) {
    const QByteArray head = f.read(8);
    if (head.size() != 8) break;
    // Big-endian; uchar stops bytes from 0x80 up being sign-extended. Bytes 0, 0, 1, 2 give 258.
    const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                           (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
    const QByteArray type = head.mid(4, 4);
    // A length above 1 MiB ends the scan before read() could allocate for it.
    if (type == "IDAT" || type == "IEND" || length > (1u << 20)) break;
    const QByteArray data = f.read(length);
    f.read(4);  // checksum
    if (type != "tEXt") continue;
    const int zero = data.indexOf('\0');
    // Skips a missing separator (-1) and an empty key (0).
    if (zero > 0) out.insert(data.left(zero), data.mid(zero + 1));
  }
  return out;
}

std::optional<QString> thumbnail(const QString& path, double side) {
  const auto st = Fs::lstat(path, false);
  if (!st) return std::nullopt;
  const QByteArray uri = Fs::fileUri(path);
  const QString name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
  const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/";
  QStringList folders{"xx-large", "x-large", "large", "normal"};
  // Small requests try the nearest size first; "normal" stays last as the smallest.
  if (side <= 256) folders = QStringList{"large", "x-large", "xx-large", "normal"};
  const QByteArray mtime = QByteArray::number(qlonglong(st->mtimeSec));
  for (const QString& f : folders) {
    const QString file = root + f + "/" + name;
    // A missing or unreadable candidate yields an empty value, which never equals the number.
    if (texts(file).value("Thumb::MTime") == mtime) return file;
  }
  return std::nullopt;
}

}  // namespace Shared
