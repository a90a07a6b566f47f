/*
 * Fetches the signature module's Crypto object, passing the interface version along.
 */
#include "update/Crypto.h"

#include "platform/Module.h"

Crypto* Crypto::get() {
  return Module::made<Crypto>("signature", "zaruruz-crypto.so", "zaruruz_crypto_version", version, "zaruruz_crypto");
}
