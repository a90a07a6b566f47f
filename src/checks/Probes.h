#pragma once
// Looking into menus: listing them as text, finding main-menu items, pointing items at the
// driven pane and naming who would answer them.
#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace Probes {

// Every item as prefix + its title ("-" for a separator); an item's submenu follows it with the
// prefix two spaces longer, at any depth.
QStringList t(const QMenu* menu, const QString& prefix);
// As t, but a titled item without an image gets " (NO ICON)", and a submenu is listed only
// while the prefix is at most three characters long.
QStringList t2(const QMenu* menu, const QString& prefix);
// The items' titles, and the same with "-" for separators.
QStringList titles(const QList<QAction*>& items);
QStringList titlesWithSeparators(const QList<QAction*>& items);
// The first `count` lines, or all of them when there are fewer.
QStringList cut(const QStringList& lines, int count);

// The items of every menu of the window's main menu bar (one level down), in order.
std::vector<QAction*> mainMenuItems(const QWidget* window);
// The first item titled `name`, or whose selector (the action's object name, "binSelection:")
// is `name`; none when neither matches.
QAction* find(const std::vector<QAction*>& items, const QString& name);
// The items for the hidden-files and picture-size commands.
std::vector<QAction*> sizeAndHidden(const std::vector<QAction*>& items);

// The class name of the object as the program names it, without namespaces.
QString className(const QObject* object);

}  // namespace Probes
