#pragma once
// The self-check harness: drives one pane through a script of steps given on the command line
// and prints what it sees on standard output, for an outside driver to read.
#include <QPointer>
#include <QString>

#include <functional>

class Browser;
class QAction;
class QMenu;
class QWidget;

namespace Checks {

// Prints "window <number of the pane's window>", splits the script at ";" into trimmed steps
// and runs them one at a time from later timer ticks of the event loop; returns at once.
void run(Browser* pane, const QString& script);

// Calls the body once, after the delay in seconds. Qt timers also fire inside the nested
// loops of menus, dialogs and drags, so a script goes on while one of them runs.
void later(double seconds, std::function<void()> body);
// The timer interval `later` uses for a delay: to the millisecond, at once for one that is no
// number or below zero, and as long as a timer holds for one beyond that.
int delayMs(double seconds);

// Captures the window by itself to a PNG file and prints "shot <path> <w>x<h>" (pixels), or
// "capture failed".
void shot(QWidget* window, const QString& path);
// Captures the area of the screen the window covers, with whatever lies in front of it, and
// prints "screen <path> <w>x<h>", "capture failed" or "no capture".
void screen(QWidget* window, const QString& path);

// Makes the menu harmless: every leaf item becomes an unconnected copy that does nothing when
// chosen (the menu's own actions, which may be shared main-menu actions, are left untouched),
// submenus are copied the same way, and the menu no longer validates its items as it opens.
void defang(QMenu* menu);
// An unconnected copy of the item, owned by `owner`: its title, image, check mark, key,
// selector and data, and copies of its submenu's items; choosing it does nothing.
QAction* harmless(const QAction* item, QWidget* owner);
// The menu most recently popped by a step, until "closemenu" closes it.
QPointer<QMenu>& openMenu();

}  // namespace Checks
