#include "browser/BrowserMenus.h"

#include <QMenu>
#include <QPointer>

#include "kit/Pick.h"
#include "kit/Theme.h"
#include "platform/Words.h"

namespace BrowserMenus {
namespace {

Row command(const QString& title, const QString& selector, const QString& symbol = QString()) {
  return Row{Row::Type::command, title, selector, symbol, {}};
}
Row separator() { return Row{Row::Type::separator, QString(), QString(), QString(), {}}; }
Row special(Row::Type type, const QString& title, const QString& symbol = QString()) {
  return Row{type, title, QString(), symbol, {}};
}
Row pick(const QString& title, const QString& id) { return Row{Row::Type::pick, title, id, QString(), {}}; }

}  // namespace

std::vector<Row> selection(const Facts& f) {
  if (f.count <= 0) return empty(f);
  std::vector<Row> rows;
  if (f.canGroup) {
    rows.push_back(command(QStringLiteral("New folder with selection (%1 items)").arg(f.count), "groupSelection:"));
    rows.push_back(separator());
  }
  rows.push_back(command("Copy path", "copyPath:"));
  rows.push_back(separator());
  rows.push_back(command("Open", "openSelection:"));
  rows.push_back(special(Row::Type::openWith, "Open with"));
  rows.push_back(command("Quick Look", "toggleQuickLook:"));
  if (f.anyOnline) rows.push_back(command("Download now", "downloadSelection:"));
  rows.push_back(separator());
  if (f.showsFolderOf) rows.push_back(command("Go to its folder", "showFolderOf:"));
  rows.push_back(command(Words::local("Show in Finder"), "showInFinder:"));
  rows.push_back(separator());
  if (f.count == 1) rows.push_back(command("Rename", "renameSelection:"));
  rows.push_back(command("Duplicate", "duplicateSelection:"));
  rows.push_back(command("Copy", "copy:"));
  rows.push_back(command("Move to…", "moveSelection:"));
  rows.push_back(separator());
  rows.push_back(command("Compress", "compressSelection:"));
  if (f.allConvert) rows.push_back(command("Convert image…", "convertSelection:"));
  if (f.allPDF) rows.push_back(command("Create PDF", "pdfSelection:"));
  rows.push_back(separator());
  rows.push_back(special(Row::Type::tags, "Tags"));
  rows.push_back(separator());
  rows.push_back(command("Move to Bin", "binSelection:"));
  return rows;
}

std::vector<Row> empty(const Facts& f) {
  std::vector<Row> rows;
  if (f.hasFolder) {
    rows.push_back(command("Copy path", "copyPath:"));
    rows.push_back(separator());
    rows.push_back(command("New folder", "newFolder:"));
    rows.push_back(command("Paste", "paste:"));
    rows.push_back(separator());
    rows.push_back(command(Words::local("Show in Finder"), "showInFinder:"));
  }
  rows.push_back(special(Row::Type::sort, "Sort"));
  rows.push_back(command(f.showHidden ? "Hide hidden files" : "Show hidden files", "toggleHidden:"));
  return rows;
}

std::vector<Row> tile(const Facts& f) {
  std::vector<Row> open{command("Open", "openSelection:", "arrow.up.forward.app"),
                        special(Row::Type::openWith, "Open with", "square.grid.2x2"),
                        command("Quick Look", "toggleQuickLook:", "eye")};
  if (f.showsFolderOf) open.push_back(command("Go to its folder", "showFolderOf:", "folder"));
  open.push_back(command(Words::local("Show in Finder"), "showInFinder:", "macwindow"));
  std::vector<Row> rows;
  rows.push_back(Row{Row::Type::submenu, "Open", QString(), "folder", open});
  rows.push_back(separator());
  rows.push_back(command("Copy", "copy:", "doc.on.doc"));
  rows.push_back(command("Copy Path", "copyPath:", "link"));
  if (f.count == 1) rows.push_back(command("Rename", "renameSelection:", "pencil"));
  // Share has no desktop service on Linux: its item is left out.
  rows.push_back(command("Duplicate", "duplicateSelection:", "plus.square.on.square"));
  rows.push_back(command("Compress", "compressSelection:", "doc.zipper"));
  rows.push_back(command("Show in New Window", "showInNewPane:", "rectangle.split.2x1"));
  rows.push_back(separator());
  rows.push_back(command("Move to Bin", "binSelection:", "trash"));
  return rows;
}

std::vector<Row> folder(bool fixed, bool favourite, bool alias) {
  std::vector<Row> rows{pick("Copy path", "path"),
                        separator(),
                        pick("Open", "open"),
                        pick("Open in a new window", "window"),
                        pick(Words::local("Show in Finder"), "reveal"),
                        separator(),
                        pick(favourite ? "Remove from favourites" : "Add to favourites", "favourite"),
                        pick("New folder inside", "newFolder"),
                        special(Row::Type::colour, "Colour")};
  if (fixed) return rows;
  rows.push_back(separator());
  rows.push_back(pick("Rename", "rename"));
  rows.push_back(pick("Duplicate", "duplicate"));
  rows.push_back(pick("Compress", "compress"));
  rows.push_back(separator());
  rows.push_back(pick(alias ? "Move alias to Bin" : "Move to Bin", "bin"));
  return rows;
}

QStringList titles(const std::vector<Row>& rows) {
  QStringList out;
  for (const Row& r : rows) out << (r.type == Row::Type::separator ? QStringLiteral("—") : r.title);
  return out;
}

namespace {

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
        item = new Pick(row.title, QString(), false, true, [chosen, id] {
          if (chosen) chosen(id);
        }, menu);
        menu->addAction(item);
        break;
      }
      case Row::Type::colour:
        if (hooks.colour) item = hooks.colour(menu);
        break;
      case Row::Type::openWith:
      case Row::Type::tags:
      case Row::Type::sort: {
        const auto& make = row.type == Row::Type::openWith ? hooks.openWith
                           : row.type == Row::Type::tags   ? hooks.tags
                                                           : hooks.sort;
        QMenu* sub = make ? make() : nullptr;
        if (!sub) sub = new QMenu;
        sub->setParent(menu, sub->windowFlags());
        sub->setTitle(row.title);
        item = menu->addMenu(sub);
        break;
      }
      case Row::Type::submenu: {
        auto* sub = new QMenu(row.title, menu);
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
      for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu() && a->objectName().endsWith(':')) a->setEnabled(validate(a));
    };
    check();  // so a menu that is looked at without being shown tells the truth too
    QObject::connect(menu, &QMenu::aboutToShow, menu, check);
  }
}

}  // namespace

QMenu* build(const std::vector<Row>& rows, const Hooks& hooks) {
  auto* menu = new QMenu;
  fill(menu, rows, hooks);
  return menu;
}

}  // namespace BrowserMenus
