/*
 * Loads the player module from the program's directory and makes players through the function it
 * exports.
 */
#include "browser/Player.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

namespace {

using Make = Player* (*)(QWidget*);

// Beside the program, as a bundle and the build have it.
Make load() {
  if (!QCoreApplication::instance()) return nullptr;
  const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(Player::module);
  if (!QFile::exists(path)) return nullptr;
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    qWarning("The video player could not be loaded: %s", ::dlerror());
    return nullptr;
  }
  if (auto make = reinterpret_cast<Make>(::dlsym(handle, Player::entry))) return make;  // kept loaded
  ::dlclose(handle);
  return nullptr;
}

}  // namespace

std::unique_ptr<Player> Player::make(QWidget* parent) {
  // The static runs load() once, at the first call, and keeps a failure too: a module that was
  // absent then is not looked for again. The module's function may itself return null.
  static const Make make = load();
  if (!make) return nullptr;
  return std::unique_ptr<Player>(make(parent));
}
