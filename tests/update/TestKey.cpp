// The test programs trust the test-only key in keys/, never a release key.
#include "update/Updater.h"

namespace Updater {

QByteArray trustedKey() {
  return QByteArray::fromHex("b2f8a63fadf52cc81f645703058e3e0d7943ee849b1dd4019a9ee7a66ea42323");
}

}  // namespace Updater
