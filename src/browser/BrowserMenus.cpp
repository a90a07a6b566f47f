/*
 * Makes the pane's context menus in two steps: functions that know no widgets turn facts about the
 * choice into a list of rows, and build() turns the rows into a QMenu. A command row carries a
 * selector, which is looked up and run on the pane when triggered; a pick row carries a short id
 * that goes to a callback. The menus for files and tiles share factsOf() and hooksOf(), while
 * folderMenu() supplies hooks of its own, because its entries act on one given folder and not on
 * the pane's selection.
 */
#include "browser/BrowserMenus.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

#include <memory>

#include "actions/FileActions.h"
#include "actions/Step.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "browser/OpenWith.h"
#include "browser/SideRows.h"
#include "files/Prefs.h"
#include "platform/Apps.h"

#include "kit/Pick.h"
#include "kit/Theme.h"
#include "platform/Words.h"

namespace BrowserMenus {
namespace {

using Commands::Id;

// The selector becomes the object name of the menu item, which is how validation later tells
// commands from other entries.
Row command(const QString& title, Id id, const QString& symbol = QString()) {
  return Row{Row::Type::command, title, Commands::selector(id), symbol, {}};
}
Row separator() { return Row{Row::Type::separator, QString(), QString(), QString(), {}}; }
// Carries no action: fill() goes by the type and asks the matching hook for the item or sub-menu.
Row special(Row::Type type, const QString& title, const QString& symbol = QString()) {
  return Row{type, title, QString(), symbol, {}};
}
// The id must match one that folderMenu() compares against; an id it does not know does nothing
// when picked.
Row pick(const QString& title, const QString& id) { return Row{Row::Type::pick, title, id, QString(), {}}; }

}  // namespace

std::vector<Row> selection(const Facts& f) {
  // With nothing chosen the menu is about the place itself, so callers need not test for an empty
  // selection.
  if (f.count <= 0) return empty(f);
  std::vector<Row> rows;
  if (f.canGroup) {
    rows.push_back(command(QStringLiteral("New folder with selection (%1 items)").arg(f.count), Id::groupSelection));
    rows.push_back(separator());
  }
  rows.push_back(command("Copy path", Id::copyPath));
  rows.push_back(separator());
  rows.push_back(command("Open", Id::openSelection));
  rows.push_back(special(Row::Type::openWith, "Open with"));
  rows.push_back(command("Quick Look", Id::toggleQuickLook));
  if (f.anyOnline) rows.push_back(command("Download now", Id::downloadSelection));
  rows.push_back(separator());
  // "Show in Finder" follows unconditionally, so leaving this row out never puts two separators
  // side by side.
  if (f.showsFolderOf) rows.push_back(command("Go to its folder", Id::showFolderOf));
  rows.push_back(command(Words::local("Show in Finder"), Id::showInFinder));
  rows.push_back(separator());
  // Renaming works on one name, so two or more items leave it out.
  if (f.count == 1) rows.push_back(command("Rename", Id::renameSelection));
  rows.push_back(command("Duplicate", Id::duplicateSelection));
  rows.push_back(command("Copy", Id::copy));
  rows.push_back(command("Move to…", Id::moveSelection));
  rows.push_back(separator());
  rows.push_back(command("Compress", Id::compressSelection));
  // Both this and the PDF row need every chosen item to qualify: one unsuitable file among ten
  // hides the row.
  if (f.allConvert) rows.push_back(command("Convert image…", Id::convertSelection));
  if (f.allPDF) rows.push_back(command("Create PDF", Id::pdfSelection));
  rows.push_back(separator());
  rows.push_back(special(Row::Type::tags, "Tags"));
  rows.push_back(separator());
  rows.push_back(command("Move to Bin", Id::binSelection));
  return rows;
}

// A place without a folder has no path to copy, paste into or show, so just sorting and hidden
// files are left.
std::vector<Row> empty(const Facts& f) {
  std::vector<Row> rows;
  if (f.hasFolder) {
    rows.push_back(command("Copy path", Id::copyPath));
    rows.push_back(separator());
    rows.push_back(command("New folder", Id::newFolder));
    rows.push_back(command("Paste", Id::paste));
    rows.push_back(separator());
    rows.push_back(command(Words::local("Show in Finder"), Id::showInFinder));
  }
  rows.push_back(special(Row::Type::sort, "Sort"));
  // The title names what the click will do, not the present state.
  rows.push_back(command(f.showHidden ? "Hide hidden files" : "Show hidden files", Id::toggleHidden));
  return rows;
}

// A shorter menu than selection(), with icons and with the opening commands gathered in a
// sub-menu.
std::vector<Row> tile(const Facts& f) {
  std::vector<Row> open{command("Open", Id::openSelection, "arrow.up.forward.app"),
                        special(Row::Type::openWith, "Open with", "square.grid.2x2"),
                        command("Quick Look", Id::toggleQuickLook, "eye")};
  if (f.showsFolderOf) open.push_back(command("Go to its folder", Id::showFolderOf, "folder"));
  open.push_back(command(Words::local("Show in Finder"), Id::showInFinder, "macwindow"));
  std::vector<Row> rows;
  // The sub-menu's rows must be complete by here, since the row is built from the list as it
  // stands.
  rows.push_back(Row{Row::Type::submenu, "Open", QString(), "folder", open});
  rows.push_back(separator());
  rows.push_back(command("Copy", Id::copy, "doc.on.doc"));
  rows.push_back(command("Copy Path", Id::copyPath, "link"));
  if (f.count == 1) rows.push_back(command("Rename", Id::renameSelection, "pencil"));
  // Share has no desktop service on Linux: its item is left out.
  rows.push_back(command("Duplicate", Id::duplicateSelection, "plus.square.on.square"));
  rows.push_back(command("Compress", Id::compressSelection, "doc.zipper"));
  rows.push_back(command("Show in New Window", Id::showInNewPane, "rectangle.split.2x1"));
  rows.push_back(separator());
  rows.push_back(command("Move to Bin", Id::binSelection, "trash"));
  return rows;
}

// For a folder in the Bin, entries that would create something there or bin it again stay visible
// but disabled, so the menu keeps its shape.
std::vector<Row> folder(bool fixed, bool favourite, bool alias, bool inBin) {
  auto offInBin = [inBin](Row row) {
    row.off = inBin;
    return row;
  };
  std::vector<Row> rows{pick("Copy path", "path"),
                        separator(),
                        pick("Open", "open"),
                        pick("Open in a new window", "window"),
                        pick(Words::local("Show in Finder"), "reveal"),
                        separator(),
                        pick(favourite ? "Remove from favourites" : "Add to favourites", "favourite"),
                        offInBin(pick("New folder inside", "newFolder")),
                        special(Row::Type::colour, "Colour")};
  // A fixed folder's menu ends here, without renaming, duplicating, compressing or binning.
  if (fixed) return rows;
  rows.push_back(separator());
  rows.push_back(pick("Rename", "rename"));
  rows.push_back(offInBin(pick("Duplicate", "duplicate")));
  rows.push_back(pick("Compress", "compress"));
  rows.push_back(separator());
  rows.push_back(offInBin(pick(alias ? "Move alias to Bin" : "Move to Bin", "bin")));
  return rows;
}

// Gives the menu as plain text. Separators have no title, so a dash stands for each and the list
// keeps one entry per row.
QStringList titles(const std::vector<Row>& rows) {
  QStringList out;
  for (const Row& r : rows) out << (r.type == Row::Type::separator ? QStringLiteral("—") : r.title);
  return out;
}

namespace {

// Adds the rows to the menu in order and calls itself for nested rows. item stays null when a row
// adds nothing, and the icon step is then skipped.
void fill(QMenu* menu, const std::vector<Row>& rows, const Hooks& hooks) {
  for (const Row& row : rows) {
    QAction* item = nullptr;
    switch (row.type) {
      case Row::Type::separator:
        menu->addSeparator();
        continue;
      case Row::Type::command: {
        item = menu->addAction(row.title);
        item->setObjectName(row.action);
        const QString selector = row.action;
        // The callback and selector are copied into the connection, because the rows and hooks
        // passed in may be gone when the item is triggered.
        auto send = hooks.send;
        QPointer<QAction> self(item);
        QObject::connect(item, &QAction::triggered, item, [send, selector, self] {
          if (send) send(selector, self.data());
        });
        break;
      }
      case Row::Type::pick: {
        auto chosen = hooks.pick;
        const QString id = row.action;
        // The third argument is the tick, which these entries never have; the fourth enables the
        // item, so a row marked off is shown greyed.
        item = new Pick(
            row.title, QString(), false, !row.off,
            [chosen, id] {
              if (chosen) chosen(id);
            },
            menu);
        menu->addAction(item);
        break;
      }
      case Row::Type::colour:
        // The hook adds its item to the menu itself and returns it just for the icon. Without the
        // hook, or when it returns null, nothing is added for this row.
        if (hooks.colour) item = hooks.colour(menu);
        break;
      case Row::Type::openWith:
      case Row::Type::tags:
      case Row::Type::sort: {
        const auto& make = row.type == Row::Type::openWith ? hooks.openWith
                           : row.type == Row::Type::tags   ? hooks.tags
                                                           : hooks.sort;
        std::unique_ptr<QMenu> sub = make ? make() : nullptr;
        // A missing hook, or one whose pane has gone, still gives an empty sub-menu, so the row
        // keeps its place and title.
        if (!sub) sub = std::make_unique<QMenu>();
        // The window flags are passed along because setParent() without them would clear them and
        // turn the popup into a plain child widget.
        sub->setParent(menu, sub->windowFlags());  // the menu owns it from here
        sub->setTitle(row.title);
        // addMenu() does not take ownership of a menu. The parent set above does, so the
        // unique_ptr lets go here and the menu is deleted once.
        item = menu->addMenu(sub.release());
        break;
      }
      case Row::Type::submenu: {
        auto* sub = new QMenu(row.title, menu);
        // Passing the same hooks down gives the nested menu its own validation, which the check
        // below does not reach.
        fill(sub, row.sub, hooks);
        item = menu->addMenu(sub);
        break;
      }
    }
    if (item && !row.symbol.isEmpty()) item->setIcon(QIcon(Theme::icon(row.symbol, 16)));
  }
  // Enabling, titles and ticks are decided by the pane each time the menu opens.
  if (hooks.validate) {
    auto validate = hooks.validate;
    auto check = [menu, validate] {
      // Only items named with a selector ending in ":" are checked. Sub-menus are skipped, and
      // picks keep the state they were built with.
      for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu() && a->objectName().endsWith(':')) a->setEnabled(validate(a));
    };
    check();  // so a menu that is looked at without being shown tells the truth too
    // The check runs again at each opening, since the choice or clipboard may have changed since
    // the menu was built.
    QObject::connect(menu, &QMenu::aboutToShow, menu, check);
  }
}

}  // namespace

// The caller owns the menu, and its sub-menus and items go with it.
std::unique_ptr<QMenu> build(const std::vector<Row>& rows, const Hooks& hooks) {
  auto menu = std::make_unique<QMenu>();
  fill(menu.get(), rows, hooks);
  return menu;
}

}  // namespace BrowserMenus

// ---- the pane's menus ----

namespace {

// Sends the pane's command of a selector ("copyPath:") with the menu item as sender.
void send(Browser& pane, const QString& selector, QAction* item) {
  // A selector that names no command is ignored.
  if (const auto id = Commands::find(selector)) Commands::run(pane, *id, item);
}

// newestInside: the media shown are the newest found below the folder.
BrowserMenus::Facts factsOf(const std::vector<Item>& chosen, bool canGroup, bool hasFolder, bool newestInside) {
  BrowserMenus::Facts f;
  f.count = int(chosen.size());
  f.canGroup = canGroup;
  f.hasFolder = hasFolder;
  // The items may lie in different folders when no single folder is shown or when the media come
  // from below it; only then is going to an item's folder worth offering.
  f.showsFolderOf = !f.hasFolder || newestInside;
  f.showHidden = Listing::showHidden.load();
  // Both start true only if something is chosen, and then any item can turn them false. Starting
  // from plain true would claim an empty choice could be converted.
  f.allConvert = f.allPDF = !chosen.empty();
  for (const Item& item : chosen) {
    f.anyOnline = f.anyOnline || item.online;
    f.allConvert = f.allConvert && Convert::canConvert(item);
    f.allPDF = f.allPDF && Convert::canPDF(item);
  }
  return f;
}

// Menus hold the pane weakly: a menu that outlives its pane does nothing.
BrowserMenus::Hooks hooksOf(Browser* pane, const std::vector<Item>& chosen) {
  // The colour and pick hooks stay unset, as neither selection() nor tile() makes rows of those
  // types.
  QPointer<Browser> self(pane);
  BrowserMenus::Hooks hooks;
  hooks.send = [self](const QString& selector, QAction* item) {
    if (self) send(*self, selector, item);
  };
  hooks.validate = [self](QAction* item) { return self && self->validateMenuItem(item); };
  // The chosen items are copied, so "Open with" lists apps for the items the menu was built for.
  hooks.openWith = [self, chosen]() -> std::unique_ptr<QMenu> { return self ? self->openWithMenu(chosen) : nullptr; };
  hooks.tags = [self]() -> std::unique_ptr<QMenu> { return self ? self->tagMenu() : nullptr; };
  hooks.sort = [self]() -> std::unique_ptr<QMenu> { return self ? self->sortMenu() : nullptr; };
  return hooks;
}

QString pathOf(const QUrl& url) { return url.toLocalFile(); }

}  // namespace

// Works on the selection as it stands, so the file list's menu handler chooses the row under the
// pointer before calling this. The selection is read once, and the facts and hooks agree on it.
std::unique_ptr<QMenu> Browser::contextMenu() {
  const std::vector<Item> chosen = selection();
  return BrowserMenus::build(BrowserMenus::selection(factsOf(chosen, canGroup(), folder().has_value(), inside)),
                             hooksOf(this, chosen));
}

std::unique_ptr<QMenu> Browser::tileMenu(QWidget*) {
  const std::vector<Item> chosen = selection();
  return BrowserMenus::build(BrowserMenus::tile(factsOf(chosen, canGroup(), folder().has_value(), inside)),
                             hooksOf(this, chosen));
}

std::unique_ptr<QMenu> Browser::openWithMenu(const std::vector<Item>& items) { return OpenWith::menu(items); }

std::unique_ptr<QMenu> Browser::folderMenu(const Item& item, bool fixed) {
  // Opening, copying the path, colours, favourites and new folders use the target; revealing,
  // renaming, duplicating, compressing and binning use the item itself. For an alias, renaming
  // therefore changes the alias and not the folder it leads to.
  const QString target = item.targetPath();
  const bool favourite = Prefs::favourites().contains(target);
  QPointer<Browser> self(this);
  BrowserMenus::Hooks hooks;
  hooks.colour = [self, target](QMenu* into) -> QAction* {
    if (!self) return nullptr;
    QAction* colour = self->colourMenu(QUrl::fromLocalFile(target));
    if (!colour) return nullptr;
    // An action without a parent is given to the menu and deleted with it; one that has a parent
    // stays with its owner.
    if (!colour->parent()) colour->setParent(into);
    into->addAction(colour);
    return colour;
  };
  // The item is captured by value, as the caller's reference may no longer be valid when an entry
  // is picked.
  hooks.pick = [self, item, target](const QString& id) {
    if (!self) return;
    Browser& pane = *self;
    const QUrl targetURL = QUrl::fromLocalFile(target);
    if (id == QLatin1String("path")) {
      QClipboard* board = QGuiApplication::clipboard();
      board->clear();
      board->setText(target);
      pane.say(QStringLiteral("Path copied"), 3);
    } else if (id == QLatin1String("open")) {
      pane.go(Place::folder(targetURL), true, {});
    } else if (id == QLatin1String("window")) {
      pane.newWindow(Place::folder(targetURL));
    } else if (id == QLatin1String("reveal")) {
      Apps::reveal({item.path()});
    } else if (id == QLatin1String("favourite")) {
      // Read again at the time of the pick, so a change made while the menu was open is kept and
      // not overwritten.
      QStringList list = Prefs::favourites();
      if (list.contains(target))
        list.removeAll(target);
      else
        list.append(target);
      Prefs::setFavourites(list);
    } else if (id == QLatin1String("newFolder")) {
      pane.makeFolder(targetURL);
    } else if (id == QLatin1String("rename")) {
      pane.renameFolder(item.path());
    } else if (id == QLatin1String("duplicate")) {
      const QUrl own = item.url();
      pane.run(
          QStringLiteral("Duplicating ") + item.name + QStringLiteral("…"),
          [own] { return FileActions::duplicate(QList<QUrl>{own}); },
          [self](const Outcome& done) {
            // Undo gets a step only when something was really created. The history is reached
            // through the class, but nothing is recorded once the pane has gone.
            if (self && !done.created.isEmpty())
              Browser::history().did(QStringLiteral("Duplicate"), Step::created(done.created));
          });
    } else if (id == QLatin1String("compress")) {
      const QUrl own = item.url();
      // The parent comes from the item's own path, not its target: for "/a/b" it is "/a".
      const QUrl parent = QUrl::fromLocalFile(QFileInfo(item.path()).path());
      pane.made(QStringLiteral("Compressing ") + item.name + QStringLiteral("…"), QStringLiteral("Compress"),
                [own, parent] { return std::vector<QUrl>{FileActions::compress(QList<QUrl>{own}, parent)}; });
    } else if (id == QLatin1String("bin")) {
      // Binning the shown folder or one it lies in first leaves it for the item's parent.
      if (const auto shown = pane.folder()) {
        const QString here = pathOf(*shown);
        // The slash matters: with "/a/b" being binned, "/a/b/c" counts as inside it but "/a/bc"
        // does not. The move is not recorded, so Back gets no entry for the folder about to go.
        if (here == target || here.startsWith(target + QLatin1Char('/')))
          pane.go(Place::folder(QUrl::fromLocalFile(QFileInfo(item.path()).path())), false, {});
      }
      // Checked again because go() has run since the first check and the pane may have gone with
      // it.
      if (self) self->bin({item});
    }
  };
  // The Bin test looks at where the item itself lies, so an alias in the Bin counts even if its
  // target is elsewhere.
  return BrowserMenus::build(BrowserMenus::folder(fixed, favourite, item.alias, SideRows::inBin(item.path())), hooks);
}
