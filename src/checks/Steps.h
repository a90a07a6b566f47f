#pragma once
// The one table of steps: each keyword with its delay and its action. Every group of steps
// adds its rows from a file of its own; the runner only looks keywords up.
#include <QString>

#include <functional>
#include <map>

class Run;

namespace Steps {

using Act = std::function<void(Run& run, const QString& argument)>;
struct Row {
  QString keyword;
  double delay = 0.15;  // seconds until the next step, unless the action sets another
  Act act;
  // The step starts only once every pane has settled, so that it reads and drives what the
  // previous steps left rather than work still on its way.
  bool settled = true;
};
using Table = std::map<QString, Row>;

// Adds a row; a keyword added twice is a fault in the program and stops it.
void add(Table& table, const QString& keyword, double delay, Act act, bool settled = true);

// The row of the keyword (exact, case-sensitive), or none.
const Row* find(const QString& keyword);
// Every keyword, for listing.
const Table& table();

// The groups, each filling in its rows.
void addRunner(Table& table);      // wait, quit, stress, shot, screen
void addPanes(Table& table);       // the window's panes, dividers and plus buttons
void addNavigation(Table& table);  // where the pane points and what it shows
void addGallery(Table& table);     // tiles, selection, keys and typing
void addActions(Table& table);     // commands that change files
void addMenus(Table& table);       // main-menu commands, context menus, drags and drops
void addProbes(Table& table);      // the file system and clipboard round the pane

}  // namespace Steps
