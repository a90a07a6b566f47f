// The signature module: SHA-256 and Ed25519 over OpenSSL's libcrypto.
#include <openssl/evp.h>

#include "update/Crypto.h"

namespace {

// One hash in progress. ok_ links the steps: once it turns false it stays false, so a caller may
// add many blocks and look only at the result of finish.
class Digest final : public Crypto::Sha256 {
public:
  Digest() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1; }
  // Freeing a null context does nothing, so this also suits a failed allocation.
  ~Digest() override { EVP_MD_CTX_free(ctx_); }
  bool ready() const { return ok_; }
  bool add(const void* bytes, std::size_t n) override { return ok_ = ok_ && EVP_DigestUpdate(ctx_, bytes, n) == 1; }
  std::optional<QByteArray> finish() override {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_, out, &length) != 1) return std::nullopt;
    // The context is used up by the final step, so later calls to add or finish fail without
    // reaching OpenSSL.
    ok_ = false;
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
  }

private:
  EVP_MD_CTX* ctx_;
  bool ok_ = false;
};

class OpenSsl final : public Crypto {
public:
  std::unique_ptr<Sha256> sha256() override {
    auto d = std::make_unique<Digest>();
    // A hash that could not be started is turned into null here, so callers have to test the
    // pointer.
    if (!d->ready()) return nullptr;
    return d;
  }
  bool ed25519(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) override {
    // The length 32 is passed on below as a constant, so a shorter key would be read past its end
    // without this test.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest argument has to be null, and the data goes in whole
    // through the one-shot call below.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match; 0 and negative error codes both become false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            std::size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            std::size_t(data.size())) == 1;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int zaruruz_crypto_version() { return Crypto::version; }

extern "C" __attribute__((visibility("default"))) Crypto* zaruruz_crypto() {
  // The caller borrows this one object and must not delete it.
  static OpenSsl crypto;
  return &crypto;
}
