// The facts read from an application copy: its version, whether it is whole, and whether its
// seal is good. Only the core library, so the small checking program can use them too.
#include <QDir>
#include <QSet>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/Fs.h"
#include "platform/Plist.h"
#include "update/Seal.h"
#include "update/Updater.h"

namespace Updater {

namespace {

QString pathOf(const QUrl& app) { return QDir::cleanPath(app.toLocalFile()); }

// Reads a regular file whole (links not followed at the end); none on any failure.
std::optional<QByteArray> readAll(const QString& path, qint64 cap) {
  const int fd = ::open(Fs::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<QByteArray> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        bytes.clear();
        break;
      }
      if (n == 0) {
        out = bytes;
        break;
      }
      if (cap >= 0 && bytes.size() + n > cap) break;
      bytes.append(buffer, n);
    }
  }
  ::close(fd);
  return out;
}

// Whether the file is there, regular and holds at least one byte, read to the end (reading is
// what makes a sync client fetch a placeholder).
bool hasBytes(const QString& path) {
  const int fd = ::open(Fs::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  qint64 total = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    total += n;
  }
  ::close(fd);
  return ok && total > 0;
}

}  // namespace

std::optional<qint64> versionFrom(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  bool negative = false;
  if (text.at(0) == '+' || text.at(0) == '-') {
    negative = text.at(0) == '-';
    i = 1;
  }
  if (i >= text.size()) return std::nullopt;
  // Accumulated as a negative number, which reaches the whole range including its minimum.
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c.unicode() - '0';
    if (value < (std::numeric_limits<qint64>::min() + d) / 10) return std::nullopt;
    value = value * 10 - d;
  }
  if (negative) return value;
  if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
  return -value;
}

qint64 version(const QUrl& app) {
  const auto bytes = readAll(pathOf(app) + QStringLiteral("/Contents/Info.plist"), 1 << 20);
  return bytes ? versionIn(*bytes) : 0;
}

qint64 versionIn(const QByteArray& info) {
  const auto facts = Plist::parse(info);
  if (!facts || facts->typeId() != QMetaType::QVariantMap) return 0;
  const QVariant v = facts->toMap().value(QStringLiteral("CFBundleVersion"));
  if (v.typeId() != QMetaType::QString) return 0;
  return versionFrom(v.toString()).value_or(0);
}

bool whole(const QUrl& app) {
  const QString contents = pathOf(app) + QStringLiteral("/Contents/");
  const auto manifest = readAll(contents + QStringLiteral("_CodeSignature/CodeResources"), 16 << 20);
  if (!manifest) return false;
  const auto list = Seal::entries(*manifest);
  if (!list) return false;
  QStringList paths;
  QSet<QString> seen;
  for (const Seal::Entry& e : *list)
    if (!e.optional && !seen.contains(e.path)) {
      seen.insert(e.path);
      paths << e.path;
    }
  for (const char* required : {"MacOS/Zaruruz", "Info.plist"})
    if (!seen.contains(QLatin1String(required))) {
      seen.insert(QLatin1String(required));
      paths << QLatin1String(required);
    }
  for (const QString& p : paths) {
    // A path that leads out of the bundle is never read.
    if (!Seal::plainPath(p) || !hasBytes(contents + p)) return false;
  }
  return true;
}

std::optional<QString> refusal(const QUrl& app) {
  return Seal::check(pathOf(app), trustedKey(), QLatin1String(identifier));
}

bool ours(const QUrl& app) { return !refusal(app); }

}  // namespace Updater
