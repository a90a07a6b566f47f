// The key that signs released versions, from the build setting. Kept alone in its file so that
// a program for tests can link a test key of its own in its place.
#include "UpdateKey.h"
#include "update/Updater.h"

namespace Updater {

QByteArray trustedKey() { return QByteArray::fromHex(QByteArrayLiteral(ZR_UPDATE_KEY)); }

}  // namespace Updater
