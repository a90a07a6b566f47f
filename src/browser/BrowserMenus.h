#pragma once
// The pane's context menus as rows: which items a menu holds for a selection, the empty area,
// a folder of the folder column and a tile, decided from plain facts about the pane; and the
// builder that turns rows into a menu whose command items send the pane's commands. Menus are
// built fresh for every request and hold no state.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace BrowserMenus {

struct Row {
  enum class Type { command, separator, openWith, tags, sort, pick, colour, submenu };
  Type type = Type::command;
  QString title;
  QString action;  // the pane command's selector ("copyPath:"); the pick's id for picks
  QString symbol;  // a symbol image name, "" for none
  std::vector<Row> sub;
  bool off = false;  // a pick that cannot be chosen
  friend bool operator==(const Row&, const Row&) = default;
};

// What the selection and empty-area menus depend on.
struct Facts {
  int count = 0;               // selected items
  bool canGroup = false;       // two or more items in one folder
  bool anyOnline = false;      // at least one selected item is online-only
  bool showsFolderOf = false;  // no folder shown (tag, Recents, search) or media found below it
  bool allConvert = false;     // every selected item can be converted
  bool allPDF = false;         // every selected item can go into a PDF
  bool hasFolder = false;      // the pane shows a folder
  bool showHidden = false;     // hidden files are shown
};

// The menu for the selection, or for the empty area when the count is 0.
std::vector<Row> selection(const Facts& facts);
std::vector<Row> empty(const Facts& facts);
// The tile menu.
std::vector<Row> tile(const Facts& facts);
// The folder menu of the folder column: `fixed` for its head row; `inBin` for a folder in the
// Bin, where making a folder, duplicating and binning cannot be chosen.
std::vector<Row> folder(bool fixed, bool favourite, bool alias, bool inBin = false);

// What built menus reach the pane through.
struct Hooks {
  std::function<void(const QString& selector, QAction* item)> send;  // a command item chosen
  std::function<bool(QAction* item)> validate;                       // enables, retitles, ticks
  std::function<std::unique_ptr<QMenu>()> openWith;
  std::function<std::unique_ptr<QMenu>()> tags;
  std::function<std::unique_ptr<QMenu>()> sort;
  std::function<QAction*(QMenu* into)> colour;  // the folder colour item, added to the menu
  std::function<void(const QString& id)> pick;  // a pick row chosen
};

// The menu of the rows. Command items carry their selector as object
// name and are validated each time the menu is about to show.
std::unique_ptr<QMenu> build(const std::vector<Row>& rows, const Hooks& hooks);

// Titles of rows, "—" for separators (for tests and the self-check).
QStringList titles(const std::vector<Row>& rows);

}  // namespace BrowserMenus
