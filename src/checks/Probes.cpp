#include "checks/Probes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

#include "app/AppDelegate.h"
#include "browser/Commands.h"
#include "checks/Checks.h"

namespace Probes {

namespace {

// A separator is "-"; one that heads a section (a titled separator) shows its title, as the
// disabled heading item it stands for.
QString title(const QAction* a) {
  if (a->isSeparator()) return a->text().isEmpty() ? QStringLiteral("-") : a->text();
  return a->text();
}

}  // namespace

QStringList t(const QMenu* menu, const QString& prefix) {
  QStringList out;
  if (!menu) return out;
  for (const QAction* a : menu->actions()) {
    out << prefix + title(a);
    if (a->menu()) out += t(a->menu(), prefix + QStringLiteral("  "));
  }
  return out;
}

QStringList t2(const QMenu* menu, const QString& prefix) {
  QStringList out;
  if (!menu) return out;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out << prefix + title(a);
      continue;
    }
    QString title = a->text();
    if (!title.isEmpty() && a->icon().isNull()) title += QStringLiteral(" (NO ICON)");
    out << prefix + title;
    if (a->menu() && prefix.size() <= 3) out += t2(a->menu(), prefix + QStringLiteral("  "));
  }
  return out;
}

QStringList titles(const QList<QAction*>& items) {
  QStringList out;
  for (const QAction* a : items) out << a->text();
  return out;
}

QStringList titlesWithSeparators(const QList<QAction*>& items) {
  QStringList out;
  for (const QAction* a : items) out << title(a);
  return out;
}

QStringList cut(const QStringList& lines, int count) { return lines.mid(0, count); }

std::vector<QAction*> mainMenuItems(const QWidget* window) {
  std::vector<QAction*> out;
  if (!window) return out;
  // The menus are made after the window's first frame: a probe before it has them made.
  if (AppDelegate* app = AppDelegate::instance()) app->mainMenu();
  const auto* bar = window->findChild<QMenuBar*>(QStringLiteral("main menu"), Qt::FindDirectChildrenOnly);
  if (!bar) return out;
  for (const QAction* top : bar->actions())
    if (const QMenu* m = top->menu())
      for (QAction* a : m->actions()) out.push_back(a);
  return out;
}

QAction* find(const std::vector<QAction*>& items, const QString& name) {
  for (QAction* a : items)
    if (!a->isSeparator() && (a->text() == name || a->objectName() == name)) return a;
  return nullptr;
}

std::vector<QAction*> sizeAndHidden(const std::vector<QAction*>& items) {
  std::vector<QAction*> out;
  for (QAction* a : items)
    if (a->objectName() == Commands::selector(Commands::Id::toggleHidden) ||
        a->objectName() == Commands::selector(Commands::Id::larger))
      out.push_back(a);
  return out;
}

QString className(const QObject* object) {
  if (!object) return QStringLiteral("nil");
  QString name = QString::fromLatin1(object->metaObject()->className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

}  // namespace Probes

namespace Checks {

namespace {

// A copy of the submenu with harmless items; the original (perhaps a shared main-menu
// submenu) is left as it is.
QMenu* harmlessMenu(const QMenu* menu, QWidget* owner) {
  auto* copy = new QMenu(menu->title(), owner);
  copy->setIcon(menu->icon());
  copy->setToolTipsVisible(menu->toolTipsVisible());
  for (const QAction* a : menu->actions()) copy->addAction(harmless(a, copy));
  return copy;
}

}  // namespace

QAction* harmless(const QAction* item, QWidget* owner) {
  auto* copy = new QAction(owner);
  if (item->isSeparator()) {
    copy->setSeparator(true);
    copy->setText(item->text());  // a section's heading
    copy->setEnabled(false);
    return copy;
  }
  copy->setText(item->text());
  copy->setIcon(item->icon());
  copy->setIconVisibleInMenu(item->isIconVisibleInMenu());
  copy->setToolTip(item->toolTip());
  copy->setFont(item->font());
  copy->setCheckable(item->isCheckable());
  copy->setChecked(item->isChecked());
  copy->setShortcut(item->shortcut());
  copy->setShortcutContext(Qt::WidgetShortcut);  // shown, never fired
  copy->setObjectName(item->objectName());
  copy->setData(item->data());
  copy->setProperty("delegate", item->property("delegate"));  // whom the router asks
  copy->setVisible(item->isVisible());
  copy->setEnabled(true);
  if (const QMenu* sub = item->menu()) copy->setMenu(harmlessMenu(sub, owner));
  return copy;
}

void defang(QMenu* menu) {
  if (!menu) return;
  // Validation runs as the menu opens and would grey or retitle items again; choosing an item
  // reaches the menu's own triggered signal too.
  QObject::disconnect(menu, &QMenu::aboutToShow, nullptr, nullptr);
  QObject::disconnect(menu, &QMenu::triggered, nullptr, nullptr);
  QObject::disconnect(menu, &QMenu::hovered, nullptr, nullptr);
  const QList<QAction*> items = menu->actions();
  for (QAction* a : items) {
    QAction* copy = harmless(a, menu);
    menu->insertAction(a, copy);
    menu->removeAction(a);
  }
}

}  // namespace Checks
