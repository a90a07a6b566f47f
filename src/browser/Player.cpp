#include "browser/Player.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>

namespace {

using Make = Player* (*)(QWidget*);

// Beside the program, as a bundle has it; else where the build put it (tests, benchmarks).
Make load() {
  QStringList dirs;
  if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath();
  dirs << QStringLiteral(ZR_PLAYER_DIR);
  for (const QString& dir : dirs) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(Player::module);
    if (!QFile::exists(path)) continue;
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      qWarning("The video player could not be loaded: %s", ::dlerror());
      continue;
    }
    if (auto make = reinterpret_cast<Make>(::dlsym(handle, Player::entry))) return make;  // kept loaded
    ::dlclose(handle);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Player> Player::make(QWidget* parent) {
  static const Make make = load();
  if (!make) return nullptr;
  return std::unique_ptr<Player>(make(parent));
}
