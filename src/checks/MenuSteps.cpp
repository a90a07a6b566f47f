// The steps that pop menus up and close them again.
#include <QMenu>

#include "checks/Checks.h"
#include "checks/Run.h"
#include "checks/Steps.h"

namespace Steps {

void addMenus(Table& table) {
  add(table, QStringLiteral("closemenu"), 0.5, [](Run&, const QString&) {
    QPointer<QMenu>& menu = Checks::openMenu();
    if (menu) menu->close();
    menu = nullptr;
  });
}

}  // namespace Steps
