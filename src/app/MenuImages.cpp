#include "app/MenuImages.h"

#include <QCoreApplication>

namespace MenuImages {

void install() {
  // Some desktops turn menu icons off for the whole process; items given an image show it.
  QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
}

}  // namespace MenuImages
