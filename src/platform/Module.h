#pragma once
// Modules of the app's own beside the executable (zaruruz-*.so), opened with dlopen when first
// needed, so that the libraries behind them are no part of starting. A module answers the
// version of the interface it was built with; one of another build is refused, not called.
#include <QString>

namespace Module {

// Where a module is looked for: in the folder $ZARURUZ_MEDIA when set, else beside the
// executable.
QString where(const QString& file);

// The module `file` once it is open and its function `versionOf` answers `version`; never
// closed. Null otherwise, having said why on standard error, naming it the `what` module.
void* open(const char* what, const QString& file, const char* versionOf, int version);

// A function of an open module; null when it has none.
void* symbol(void* handle, const char* name);

// What the module's function `entry` (taking no arguments) makes, from the first call on any
// thread; null when the module is missing, refused or lacks the function.
template <typename T>
T* made(const char* what, const char* file, const char* versionOf, int version, const char* entry) {
  static T* const object = [&]() -> T* {
    void* handle = open(what, QString::fromLatin1(file), versionOf, version);
    auto make = reinterpret_cast<T* (*)()>(handle ? symbol(handle, entry) : nullptr);
    return make ? make() : nullptr;
  }();
  return object;
}

}  // namespace Module
