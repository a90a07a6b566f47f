// The menu, drag and drop steps: firing main-menu commands, listing and popping the pane's
// menus, and playing drags of files onto the sidebar, the folder column and the gallery
// through the drop code a real drag reaches. Popped menus are harmless copies. What the steps
// send to the Bin goes there to be put back, never deleted.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "app/AppDelegate.h"
#include "app/Router.h"
#include "browser/Browser.h"
#include "checks/Checks.h"
#include "checks/FakeDrag.h"
#include "checks/Probes.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"
#include "files/Disk.h"
#include "views/Gallery.h"
#include "views/GalleryCollection.h"
#include "views/ListScroll.h"
#include "views/ListView.h"
#include "views/MoreButton.h"
#include "views/TileView.h"

namespace Steps {

namespace {

// Null without a current pane. Callers may hand that null straight to rowTitled, which then finds
// no row, so a row found also proves the list is there.
ListView* folderList(const Run& run) { return run.pane ? run.pane->column().folders()->list() : nullptr; }
ListView* sideList(const Run& run) { return run.pane ? run.pane->side()->list() : nullptr; }

// Takes the topmost row whose title matches exactly, case included. The row is returned as a copy,
// so it can still be used after the list has changed.
std::optional<ListRow> rowTitled(const ListView* list, const QString& title) {
  if (!list) return std::nullopt;
  for (const ListRow& r : list->rows())
    if (r.title == title) return r;
  return std::nullopt;
}

// The same search by id. A null list gives none, so a row found here proves its list too.
std::optional<ListRow> rowWithId(const ListView* list, const QString& id) {
  if (!list) return std::nullopt;
  for (const ListRow& r : list->rows())
    if (r.id == id) return r;
  return std::nullopt;
}

// Compares ids alone, so a copied row is found again even if its other fields have changed since.
// The list must not be null here. Position 0 is a valid answer: test the optional, not the number.
std::optional<int> indexOf(const ListView* list, const ListRow& row) {
  const auto& rows = list->rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == row.id) return int(i);
  return std::nullopt;
}

// Names the answer of canDrop or draggingUpdated for the report. Only the exact values 16 and 1
// have words; 0 prints as "do 0" and a combined 17 as "do 17".
QString operation(unsigned op) {
  if (op == 16) return QStringLiteral("move");
  if (op == 1) return QStringLiteral("copy");
  return QStringLiteral("do %1").arg(op);
}

// Keeps one entry for each URL, in order; a URL that is not a local file becomes an empty string.
QStringList paths(const QList<QUrl>& urls) {
  QStringList out;
  for (const QUrl& u : urls) out << u.toLocalFile();
  return out;
}

void bringForward(QWidget* window) {
  if (!window) return;
  QApplication::setActiveWindow(window);
  window->raise();
  window->activateWindow();
}

// Finds a main-menu item by name, asks the router who would handle it, reports the answer and then
// performs it if it is enabled. A name that finds nothing ends the step without a report.
void doStep(Run& run, const QString& name) {
  const std::vector<QAction*> items = Probes::mainMenuItems(run.window());
  QAction* item = Probes::find(items, name);
  AppDelegate* app = AppDelegate::instance();
  if (!item || item->objectName().isEmpty() || !app || !app->router()) return;
  run.delay = 1.2;
  // Validation greys, retitles and ticks the item it is given, and the main menu's items are
  // shared by every window: it is given a copy. Whom the chain picks, whatever target the item
  // has of its own.
  QMenu holder;
  // The holder is declared first and lives to the end of the step, so it is still there when the
  // copy is validated and performed.
  QAction* copy = Checks::harmless(item, &holder);
  const auto target = app->router()->chainTarget(copy);
  // A target with no validate function counts as enabled; no target at all counts as grey.
  const bool enabled = target && (!target->validate || target->validate(copy));
  // Comes after validation, so the title printed is the one validation left on the copy, and
  // before perform, so it tells the state the command started from.
  Report::line({QStringLiteral("DO %1 %2 -> %3")
                    .arg(copy->text(), enabled ? QString() : QStringLiteral("IS GREY"),
                         target ? target->name : QStringLiteral("nobody"))});
  if (enabled && target->perform) target->perform(copy);
}

// Builds the menu of a folder row at once but pops it a moment later, from a timer. Until then the
// raw menu is held only by guarded pointers.
void railpop(Run& run, const QString& title) {
  ListView* list = folderList(run);
  const auto row = rowTitled(list, title);
  std::unique_ptr<QMenu> menu = row ? list->menuFor(*row) : nullptr;
  const auto index = row ? indexOf(list, *row) : std::nullopt;
  if (!row || !menu || !index) {
    Report::line({QStringLiteral("NO ROW"), title});
    return;
  }
  Checks::defang(menu.get());
  // Set before the delay, so that "closemenu" can reach the menu through this shared pointer.
  Checks::openMenu() = menu.get();
  bringForward(run.window());
  // A fixed 120 across and the middle of the row down, with the fraction cut: a row centred at
  // 54.5 gives (120, 54).
  const QPoint at(120, int(list->rect(*index).center().y()));
  // The list may be destroyed during the delay; a guarded pointer turns null then, where a plain
  // one would dangle.
  QPointer<ListView> where(list);
  QPointer<QMenu> popped(menu.release());  // the delayed pop-up deletes it
  Checks::later(0.3, [where, popped, at] {
    if (!where || !popped) return;
    // Written out before exec, which blocks in its own event loop until the menu closes; otherwise
    // the line could sit in the buffer all that while.
    Report::line({QStringLiteral("POPPING")});
    Report::flush();
    // Returns when the menu closes: chosen, or closed by "closemenu".
    const bool chosen = popped->exec(where->mapToGlobal(at)) != nullptr;
    // exec returns the chosen action or null, so "closemenu" leads to "false".
    Report::line({QStringLiteral("MENU CLOSED"), chosen ? QStringLiteral("true") : QStringLiteral("false")});
    Report::flush();
    // Tested again because the menu's own event loop may have run code that destroyed it.
    if (popped) popped->deleteLater();
  });
}

// The tile of the index, with that item alone selected; none when it is not on screen.
TileView* chosenTile(Run& run, const QString& argument) {
  if (!run.pane) return nullptr;
  // With no number in the argument the first tile, 0, is meant.
  const int i = int(Script::integer(argument).value_or(0));
  TileView* tile = run.pane->gallery()->tile(i);
  if (!tile) return nullptr;
  // Selects only after the tile was found, so an index that is not on screen leaves the selection
  // alone.
  run.pane->gallery()->select({i}, false);
  return tile;
}

// Pops the menu of a tile's more button. It goes as in railpop, but with popup, which returns at
// once, so nothing is reported about the choice.
void tilepop(Run& run, const QString& argument) {
  TileView* tile = chosenTile(run, argument);
  if (!tile) return;
  tile->more()->show();
  std::unique_ptr<QMenu> menu = run.pane->tileMenu(tile->more());
  if (!menu) return;
  Checks::defang(menu.get());
  Checks::openMenu() = menu.get();
  bringForward(run.window());
  QPointer<MoreButton> button(tile->more());
  QPointer<QMenu> popped(menu.release());  // the delayed pop-up deletes it
  Checks::later(0.3, [button, popped] {
    if (!popped) return;
    // Without the button there is no place to pop the menu, and nothing else would delete it.
    if (!button) {
      popped->deleteLater();
      return;
    }
    // popup does not wait for the menu to close, so the deletion is tied to the closing itself.
    popped->setAttribute(Qt::WA_DeleteOnClose);
    // Four points in from the button's right edge and four below it: a button of 24 by 20 gives
    // (20, 24).
    popped->popup(button->mapToGlobal(QPoint(button->width() - 4, button->height() + 4)));
  });
}

// Asks what a sidebar favourite would do on a folder and in the folder column, without dropping it
// there, then drops it on the Bin and reports whether the row and its folder are still there.
void favtobin(Run& run, const QString& title) {
  ListView* side = sideList(run);
  if (!side) return;
  std::optional<ListRow> fav;
  // The id prefix is tested besides the title, since a row of another kind may bear the same
  // title. The first match wins.
  for (const ListRow& r : side->rows())
    if (r.id.startsWith(QLatin1String("fav:")) && r.title == title) {
      fav = r;
      break;
    }
  const auto bin = rowWithId(side, QStringLiteral("bin"));
  if (!fav || !bin) return;
  // The sidebar is passed as a third argument here; the other drags in these steps leave it out.
  const FakeDrag drag(side->dragURLs(*fav), run.window(), side);
  ListView* folders = folderList(run);
  const unsigned onFolder = side->canDrop(drag.info(), rowTitled(side, QStringLiteral("Downloads")), std::nullopt);
  // Stays empty when the column has no rows; canDrop is then asked about no row.
  std::optional<ListRow> last;
  if (folders && !folders->rows().empty()) last = folders->rows().back();
  const unsigned inColumn = folders ? folders->canDrop(drag.info(), last, std::nullopt) : 0;
  Report::line({QStringLiteral("FAV on a folder:"), QString::number(onFolder), QStringLiteral("in the folder column:"),
                QString::number(inColumn)});
  // The two canDrop questions come first, while the sidebar still holds its rows as they were.
  side->drop(drag.info(), bin, std::nullopt);
  // Looks the id up afresh in the rows after the drop; the copied row still has the id even if the
  // list has lost it.
  const bool present = bool(rowWithId(side, fav->id));
  // A favourite without a URL is reported as "false" too.
  const bool exists = fav->url && Disk::exists(fav->url->toLocalFile());
  Report::line({QStringLiteral("FAV still in the sidebar: %1, folder still there: %2")
                    .arg(present ? QStringLiteral("true") : QStringLiteral("false"),
                         exists ? QStringLiteral("true") : QStringLiteral("false"))});
}

}  // namespace

void addMenus(Table& table) {
  add(table, QStringLiteral("do"), 0.15, doStep);

  // Reads the titles of a menu that is never shown; it is deleted when the step ends.
  add(table, QStringLiteral("menu"), 0.15, [](Run& run, const QString&) {
    if (!run.pane) return;
    std::unique_ptr<QMenu> menu(run.pane->contextMenu());
    if (!menu) return;
    Report::line({QStringLiteral("MENU"), Probes::titlesWithSeparators(menu->actions()).join(QStringLiteral(" | "))});
  });

  // Reports a folder row's menu and the paths it would drag. A row without a menu prints "none"
  // but still lists its paths.
  add(table, QStringLiteral("railmenu"), 0.15, [](Run& run, const QString& title) {
    ListView* list = folderList(run);
    const auto row = rowTitled(list, title);
    if (!row) return;
    std::unique_ptr<QMenu> menu(list->menuFor(*row));
    const QList<QUrl> urls = list->dragURLs(*row);
    Report::line({QStringLiteral("RAIL MENU"),
                  menu ? Probes::titles(menu->actions()).join(QStringLiteral(" | ")) : QStringLiteral("none"),
                  QStringLiteral("| drags"), Report::list(paths(urls))});
  });

  add(table, QStringLiteral("railpop"), 1.0, railpop);

  // A tile found means there is a pane, so the pane needs no second test. Choosing the tile also
  // changes the selection before the menu is built.
  add(table, QStringLiteral("tilemenu"), 0.15, [](Run& run, const QString& argument) {
    TileView* tile = chosenTile(run, argument);
    if (!tile) return;
    std::unique_ptr<QMenu> menu(run.pane->tileMenu(tile->more()));
    if (!menu) return;
    Report::line({QStringLiteral("TILE MENU\n") +
                  Probes::cut(Probes::t2(menu.get(), QStringLiteral("  ")), 40).join(QLatin1Char('\n'))});
  });

  add(table, QStringLiteral("tilepop"), 1.0, tilepop);

  // Closes what railpop, tilepop or "pluspop" left in the shared pointer, then clears it. A menu
  // already gone reads as null and is passed over.
  add(table, QStringLiteral("closemenu"), 0.5, [](Run&, const QString&) {
    QPointer<QMenu>& menu = Checks::openMenu();
    if (menu) menu->close();
    menu = nullptr;
  });

  add(table, QStringLiteral("favtobin"), 0.15, favtobin);

  // This menu does not go through defang, so triggering its last action runs the real command. The
  // order of the menu's entries therefore matters here.
  add(table, QStringLiteral("railbin"), 2.0, [](Run& run, const QString& title) {
    ListView* list = folderList(run);
    const auto row = rowTitled(list, title);
    if (!row) return;
    std::unique_ptr<QMenu> menu(list->menuFor(*row));
    if (!menu || menu->actions().isEmpty()) return;
    // The folder menu's last command, as if chosen.
    menu->actions().back()->trigger();
  });

  // Both lists are proven by the rows found in them, so neither is tested for null on its own.
  add(table, QStringLiteral("railtobin"), 2.0, [](Run& run, const QString& title) {
    ListView* list = folderList(run);
    ListView* side = sideList(run);
    const auto row = rowTitled(list, title);
    const auto bin = rowWithId(side, QStringLiteral("bin"));
    if (!row || !bin) return;
    const FakeDrag drag(list->dragURLs(*row), run.window());
    side->drop(drag.info(), bin, std::nullopt);
  });

  add(table, QStringLiteral("dragto"), 1.5, [](Run& run, const QString& title) {
    ListView* list = folderList(run);
    const auto row = rowTitled(list, title);
    // Past this test the pane is known to exist, as the row came from its list. Without a row
    // nothing is dropped, so the long wait is cut short.
    if (!row) {
      run.delay = 0.15;
      return;
    }
    QList<QUrl> urls;
    for (const Item& i : run.pane->selection()) urls << i.url();
    const FakeDrag drag(urls, run.window());
    // The same drag and row are used for the question and the drop, so the printed operation
    // belongs to the drop that follows.
    Report::line({QStringLiteral("DRAG would"), operation(list->canDrop(drag.info(), row, std::nullopt))});
    list->drop(drag.info(), row, std::nullopt);
  });

  // Drags one file from outside the pane onto the gallery. The update comes before the drop, in
  // the order a real drag would call them.
  add(table, QStringLiteral("dropin"), 1.5, [](Run& run, const QString& path) {
    if (!run.pane) return;
    const FakeDrag drag({QUrl::fromLocalFile(path)}, run.window());
    GalleryCollection* view = run.pane->gallery()->view;
    Report::line({QStringLiteral("DROP IN would"), operation(view->draggingUpdated(drag.info()))});
    view->performDragOperation(drag.info());
  });
}

}  // namespace Steps
