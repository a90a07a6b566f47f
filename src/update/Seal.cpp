#include "update/Seal.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <atomic>
#include <map>
#include <memory>

#include "platform/Fs.h"
#include "platform/Plist.h"
#include "platform/Queues.h"

namespace Seal {

namespace {

constexpr qint64 maxManifest = 16 << 20;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

int openPlain(const QString& path) {
  return ::open(Fs::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// The whole of a small regular file; none when it is missing, not regular or too large.
std::optional<QByteArray> readSmall(const QString& path, qint64 cap) {
  Fd f(openPlain(path));
  struct stat st{};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap) return std::nullopt;
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > cap) return std::nullopt;
  }
  return bytes;
}

// What a walk of the bundle found: regular files by their path under "Contents", and the
// first entry that may not be in a bundle at all.
struct Found {
  QSet<QString> files;
  std::optional<QString> odd;
};

void walk(const QString& folder, const QString& relative, Found& found) {
  DIR* dir = ::opendir(Fs::encodeName(folder).constData());
  if (!dir) {
    if (!found.odd) found.odd = relative.isEmpty() ? QStringLiteral("Contents") : relative;
    return;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> hold(dir, ::closedir);
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray raw(e->d_name);
    if (raw == "." || raw == "..") continue;
    const QString name = Fs::decodeName(raw);
    const QString path = folder + '/' + name;
    const QString rel = relative.isEmpty() ? name : relative + '/' + name;
    const auto st = Fs::lstat(path, false);
    if (!st) {
      if (!found.odd) found.odd = rel;
    } else if (st->isDir()) {
      walk(path, rel, found);
    } else if (st->isRegular()) {
      found.files.insert(rel);
    } else if (!found.odd) {
      found.odd = rel;
    }
  }
}

}  // namespace

std::optional<std::vector<Entry>> entries(const QByteArray& manifest) {
  const auto parsed = Plist::parse(manifest);
  if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariant files = parsed->toMap().value(QStringLiteral("files2"));
  if (files.typeId() != QMetaType::QVariantMap) return std::nullopt;
  std::vector<Entry> out;
  const QVariantMap map = files.toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    Entry e;
    e.path = it.key();
    if (it.value().typeId() == QMetaType::QVariantMap) {
      const QVariantMap d = it.value().toMap();
      const QVariant hash = d.value(QStringLiteral("hash2"));
      if (hash.typeId() == QMetaType::QByteArray) e.hash = hash.toByteArray();
      const QVariant optional = d.value(QStringLiteral("optional"));
      e.optional = optional.typeId() == QMetaType::Bool && optional.toBool();
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool plainPath(const QString& path) {
  if (path.isEmpty() || path.startsWith('/')) return false;
  const QStringList parts = path.split('/');
  for (const QString& p : parts)
    if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..")) return false;
  return parts.first() != QLatin1String("_CodeSignature");
}

bool signedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
      EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          std::size_t(signature.size()),
                          reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())) == 1;
}

std::optional<QByteArray> hashFile(const QString& path) {
  Fd f(openPlain(path));
  struct stat st{};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  constexpr std::size_t size = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[size]);
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer.get(), size);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.get(), std::size_t(n)) != 1) return std::nullopt;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

std::optional<QString> check(const QString& bundle, const QByteArray& publicKey, const QString& identifier) {
  if (publicKey.size() != 32) return QStringLiteral("This copy of Zaruruz! trusts no signing key.");
  const auto manifest = readSmall(bundle + '/' + QLatin1String(manifestPath), maxManifest);
  const auto signature = readSmall(bundle + '/' + QLatin1String(signaturePath), 1024);
  if (!manifest || !signature) return QStringLiteral("It is not signed.");
  if (!signedBy(*manifest, *signature, publicKey))
    return QStringLiteral("Its signature is not from the trusted key.");
  const auto list = entries(*manifest);
  if (!list) return QStringLiteral("Its list of files cannot be read.");

  std::map<QString, const Entry*> byPath;
  for (const Entry& e : *list) {
    if (!plainPath(e.path)) return QStringLiteral("Its list of files names a place outside it: %1").arg(e.path);
    if (e.hash.size() != 32) return QStringLiteral("Its list of files holds no hash for %1.").arg(e.path);
    byPath[e.path] = &e;
  }
  for (const char* required : {"MacOS/Zaruruz", "Info.plist"}) {
    const auto it = byPath.find(QString::fromLatin1(required));
    if (it == byPath.end() || it->second->optional)
      return QStringLiteral("Its list of files lacks %1.").arg(QLatin1String(required));
  }

  // Nothing may be there that the signer did not list.
  const auto top = Fs::lstat(bundle, false);
  if (!top || !top->isDir()) return QStringLiteral("It is not a folder.");
  Found found;
  walk(bundle, QString(), found);
  if (found.odd) return QStringLiteral("It holds a link or a special file: %1").arg(*found.odd);
  for (const QString& path : found.files) {
    if (!path.startsWith(QLatin1String("Contents/")))
      return QStringLiteral("It holds a file outside its list: %1").arg(path);
    const QString inner = path.mid(9);
    if (inner == QLatin1String("_CodeSignature/CodeResources") ||
        inner == QLatin1String("_CodeSignature/CodeResources.sig"))
      continue;
    if (!byPath.count(inner)) return QStringLiteral("It holds a file outside its list: %1").arg(path);
  }

  std::vector<const Entry*> present;
  for (const auto& [path, e] : byPath) {
    if (found.files.contains(QStringLiteral("Contents/") + path)) present.push_back(e);
    else if (!e->optional) return QStringLiteral("A file is missing: Contents/%1").arg(path);
  }
  std::vector<std::optional<QByteArray>> hashes(present.size());
  Queues::apply(present.size(), [&](std::size_t i) {
    hashes[i] = hashFile(bundle + QStringLiteral("/Contents/") + present[i]->path);
  });
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (!hashes[i]) return QStringLiteral("A file cannot be read: Contents/%1").arg(present[i]->path);
    if (*hashes[i] != present[i]->hash) return QStringLiteral("A file was changed: Contents/%1").arg(present[i]->path);
  }

  // Read once more for the identifier, so these bytes must match the manifest too.
  const auto info = readSmall(bundle + QStringLiteral("/Contents/Info.plist"), 1 << 20);
  if (!info || QCryptographicHash::hash(*info, QCryptographicHash::Sha256) != byPath[QStringLiteral("Info.plist")]->hash)
    return QStringLiteral("A file was changed: Contents/Info.plist");
  const auto facts = Plist::parse(*info);
  const QVariant id = facts && facts->typeId() == QMetaType::QVariantMap
                          ? facts->toMap().value(QStringLiteral("CFBundleIdentifier"))
                          : QVariant();
  if (id.typeId() != QMetaType::QString || id.toString() != identifier)
    return QStringLiteral("It is not a copy of Zaruruz!.");
  return std::nullopt;
}

}  // namespace Seal
