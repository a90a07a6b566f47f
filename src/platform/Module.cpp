/*
 * Locates the app's own shared objects, loads them and hands out a handle only when the module's
 * version function gives the expected number.
 */
#include "platform/Module.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/Fs.h"

namespace Module {

QString where(const QString& file) {
  if (const char* set = std::getenv("ZARURUZ_MEDIA"); set && *set) return Fs::decodeName(set) + '/' + file;
  char exe[4096];
  // readlink adds no terminating NUL, so n alone marks the end of the path. On failure the bare
  // file name is returned, which dlopen looks up in its library search path.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return file;
  const QString self = Fs::decodeName(QByteArray(exe, n));
  return QFileInfo(self).absolutePath() + '/' + file;
}

void* open(const char* what, const QString& file, const char* versionOf, int version) {
  const QByteArray path = Fs::encodeName(where(file));
  // RTLD_NOW makes an unresolved function fail here, with a message, rather than at a later call.
  void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "Zaruruz: no %s module: %s\n", what, dlerror());
    return nullptr;
  }
  auto answer = reinterpret_cast<int (*)()>(dlsym(handle, versionOf));
  if (!answer || answer() != version) {
    std::fprintf(stderr, "Zaruruz: the %s module at %s belongs to another build\n", what, path.constData());
    // Nothing of it was used, and a module of another build may not unload cleanly either
    // way: it stays open, unused.
    return nullptr;
  }
  return handle;
}

void* symbol(void* handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

}  // namespace Module
