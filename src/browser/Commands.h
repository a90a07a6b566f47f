#pragma once
// The pane's commands, each named once: the selector the menus and the router know it by
// ("goBack:"), the member of the pane it runs, the rule that enables, retitles and ticks its
// items, whether the main menu's item reaches the pane, and the info panel's quick action that
// runs it. Everything else refers to a command by its `Id`.
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

class Browser;
class QObject;

namespace Commands {

enum class Id {
  undoStep,
  redoStep,
  binSelection,
  copy,
  openSelection,
  toggleQuickLook,
  showFolderOf,
  renameSelection,
  convertSelection,
  pdfSelection,
  duplicateSelection,
  moveSelection,
  compressSelection,
  paste,
  pasteMove,
  groupSelection,
  newFolder,
  goBack,
  goForward,
  goUp,
  toggleInfo,
  toggleRail,
  toggleSide,
  toggleTint,
  toggleHidden,
  showAll,
  showPictures,
  showVideos,
  copyPath,
  find,
  larger,
  smaller,
  showInFinder,
  downloadSelection,
  showInNewPane,
  last = showInNewPane,  // the table has a row for each up to this one
};

// What the validation rules read of the pane at the moment of asking.
struct Facts {
  int selected = 0;         // items in the selection
  bool allConvert = false;  // every selected item can be converted
  bool allPDF = false;      // every selected item can go into a PDF
  bool canGroup = false;
  bool folder = false;      // the pane shows a folder (no tag, Recents or search)
  bool atRoot = false;      // that folder is a root: "/" or the Bin
  bool inBin = false;       // that folder is the Bin or lies inside it
  bool pasteFiles = false;  // the clipboard holds at least one file
  bool typing = false;      // a text field of the pane's window is being edited
  bool textUndo = false;    // that field can undo its typing
  bool textRedo = false;
  std::optional<QString> undoTitle;
  std::optional<QString> redoTitle;
  bool busy = false;  // a file action of this pane is running
  bool back = false;  // the back history is not empty
  bool searching = false;
  bool forward = false;
  bool infoHidden = false;
  bool railHidden = false;
  bool sideHidden = false;
  bool tints = false;
  bool showHidden = false;
  int filter = 0;           // 0 all, 1 pictures, 2 videos
  bool typeChosen = false;  // a type tab is chosen
};

struct Verdict {
  bool enabled = true;
  std::optional<QString> title;  // a new title, or none to leave it
  std::optional<bool> ticked;    // a check mark, or none for an item that has none
};

struct Command {
  Id id;
  const char* selector;
  void (Browser::*run)(QObject* sender);
  Verdict (*rule)(const Facts& facts);
  bool mainMenu;      // the main menu's item of this selector goes to the active pane
  const char* quick;  // the info panel's quick action that runs it, or ""
};

// Every command, in the order of Id.
std::span<const Command> table();
const Command& of(Id id);
QString selector(Id id);
std::optional<Id> find(QStringView selector);
std::optional<Id> quickAction(QStringView id);
// Whether the main menu's item of this selector goes to the active pane.
bool paneAnswers(QStringView selector);

// The answer for an item whose selector is `selector`; an empty selector, and any the table
// does not hold, is enabled as it stands.
Verdict verdict(const QString& selector, const Facts& facts);

// Runs the command on the pane; the sender is the menu item, when there is one.
void run(Browser& pane, Id id, QObject* sender = nullptr);

}  // namespace Commands
