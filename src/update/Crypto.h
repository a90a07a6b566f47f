#pragma once
// What the seal asks of OpenSSL (SHA-256 and Ed25519), which lives in zaruruz-crypto.so beside
// the executable and is loaded the first time a copy is checked, so that starting the app
// loads none of it. Without the module nothing can be checked, so nothing is accepted.
#include <QByteArray>

#include <cstddef>
#include <memory>
#include <optional>

class Crypto {
public:
  // Raised whenever this interface changes, so that a module of another build is refused.
  static constexpr int version = 1;

  class Sha256 {
  public:
    virtual ~Sha256() = default;
    virtual bool add(const void* bytes, std::size_t n) = 0;
    // The 32 bytes of the digest; none when hashing failed.
    virtual std::optional<QByteArray> finish() = 0;
  };

  virtual ~Crypto() = default;
  // A new digest; null when one cannot be made.
  virtual std::unique_ptr<Sha256> sha256() = 0;
  // Whether `signature` (64 bytes) is good for `data` and the raw 32-byte public key.
  virtual bool ed25519(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) = 0;

  // The module, loaded on the first call from any thread; null when it is missing or belongs
  // to another build.
  static Crypto* get();
};
