// The few app services the module's readers call, each handed back to the app's own function
// (given to zaruruz_media), so that its rules hold for files read here as anywhere else: the
// thread's download switch, regular files only, names as raw bytes.
#include "media/Host.h"

#include "platform/Fs.h"

namespace {
const Media::Host* given = nullptr;
}  // namespace

void setHost(const Media::Host* host) { given = host; }

namespace Fs {
int openForReading(const QString& path) { return given->openForReading(path); }
QByteArray encodeName(const QString& name) { return given->encodeName(name); }
int downloadPolicy() { return given->downloadPolicy(); }
void setDownloadPolicy(int policy) { given->setDownloadPolicy(policy); }
}  // namespace Fs
