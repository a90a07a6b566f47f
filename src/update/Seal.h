#pragma once
// The seal of an application bundle: the manifest of every file's SHA-256 under "Contents"
// ("_CodeSignature/CodeResources", a property list whose "files2" maps relative paths to
// descriptions with "hash2") and the manifest's detached Ed25519 signature beside it
// ("CodeResources.sig"). A bundle is accepted only when the signature is good for the trusted
// key, every file is there with its hash, nothing else is there, and it names our identifier.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace Seal {

inline constexpr const char* manifestPath = "Contents/_CodeSignature/CodeResources";
inline constexpr const char* signaturePath = "Contents/_CodeSignature/CodeResources.sig";

struct Entry {
  QString path;     // relative to "Contents"
  QByteArray hash;  // SHA-256, 32 bytes; empty when the description holds none
  bool optional = false;
};

// The entries of a manifest's "files2", in the manifest's order; none when it is not a
// property-list dictionary whose "files2" is a dictionary. A description that is not a
// dictionary gives an entry with no hash; "optional" counts only as the Boolean true.
std::optional<std::vector<Entry>> entries(const QByteArray& manifest);

// Whether a manifest path is a plain relative path inside "Contents": no empty, "." or ".."
// component, not absolute, not inside "_CodeSignature".
bool plainPath(const QString& path);

// Whether `signature` is a good Ed25519 signature of `data` for the raw 32-byte public key.
bool signedBy(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// Checks the bundle at `bundle` against the raw public key and the bundle identifier. None when
// it is accepted, else a sentence saying why not.
std::optional<QString> check(const QString& bundle, const QByteArray& publicKey, const QString& identifier);

// The bundle's "Contents/Info.plist", only when its signed manifest carries a good signature
// for the key and names these very bytes: what may be read of a copy before the rest of it is
// checked.
std::optional<QByteArray> signedInfo(const QString& bundle, const QByteArray& publicKey);

// Copies the bundle at `bundle` to `to`, which must not exist, checking it on the way exactly as
// `check` does: only the files its signed manifest lists are written, from the bytes that were
// hashed, with their permission bits (never set-id ones). None when the copy is made and
// accepted; otherwise why not, and nothing is left at `to`.
std::optional<QString> copy(const QString& bundle, const QString& to, const QByteArray& publicKey,
                            const QString& identifier);

// SHA-256 of a regular file (links are not followed); none when it cannot be read.
std::optional<QByteArray> hashFile(const QString& path);

}  // namespace Seal
