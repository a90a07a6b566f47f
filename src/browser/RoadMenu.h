#pragma once
// Which pane commands a menu offers, under what title and with what tick: one table over a
// snapshot of the pane's state, so the answer for every kind of selection can be checked
// without a window.
#include <QString>

#include <optional>

namespace RoadMenu {

// What the answers depend on, read from the pane at the moment of asking.
struct Facts {
  int selected = 0;             // items in the selection
  bool allConvert = false;      // every selected item can be converted
  bool allPDF = false;          // every selected item can go into a PDF
  bool canGroup = false;
  bool folder = false;          // the pane shows a folder (no tag, Recents or search)
  bool atRoot = false;          // that folder is a root: "/" or the Bin
  bool inBin = false;           // that folder is the Bin or lies inside it
  bool pasteFiles = false;      // the clipboard holds at least one file
  bool typing = false;          // a text field of the pane's window is being edited
  bool textUndo = false;        // that field can undo its typing
  bool textRedo = false;
  std::optional<QString> undoTitle;
  std::optional<QString> redoTitle;
  bool busy = false;            // a file action of this pane is running
  bool back = false;            // the back history is not empty
  bool searching = false;
  bool forward = false;
  bool infoHidden = false;
  bool railHidden = false;
  bool sideHidden = false;
  bool tints = false;
  bool showHidden = false;
  int filter = 0;               // 0 all, 1 pictures, 2 videos
  bool typeChosen = false;      // a type tab is chosen
};

struct Verdict {
  bool enabled = true;
  std::optional<QString> title;  // a new title, or none to leave it
  std::optional<bool> ticked;    // a check mark, or none for an item that has none
};

// The answer for an item whose action is `action` ("undoStep:", "paste:", …); an empty
// action, and any action the table does not name, is enabled as it stands.
Verdict verdict(const QString& action, const Facts& facts);

}  // namespace RoadMenu
