/*
 * Maps an action name and a snapshot of pane state to whether the menu item is enabled, what it is
 * called and whether it is ticked. The names are compared one after another and the first match
 * fills in the answer, which starts out enabled with no title and no tick. A branch sets just the
 * parts it cares about, so the show and hide items stay enabled whatever the selection is.
 */
#include "browser/RoadMenu.h"

#include <initializer_list>

namespace RoadMenu {

namespace {
bool any(const QString& action, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (action == QLatin1String(n)) return true;
  return false;
}
}  // namespace

Verdict verdict(const QString& action, const Facts& f) {
  Verdict v;
  const bool some = f.selected > 0;
  if (action == QLatin1String("undoStep:")) {
    // While a text field is being edited, undo belongs to that field, so a running file action
    // does not block it. Otherwise it needs a recorded step and an idle pane.
    if (f.typing) {
      v.enabled = f.textUndo;
      v.title = QStringLiteral("Undo typing");
    } else {
      v.enabled = f.undoTitle.has_value() && !f.busy;
      // A title is set even without a step, so wording left from an earlier one, such as "Undo
      // typing", does not linger in the menu.
      v.title = f.undoTitle ? QStringLiteral("Undo ") + *f.undoTitle : QStringLiteral("Undo");
    }
  } else if (action == QLatin1String("redoStep:")) {
    if (f.typing) {
      v.enabled = f.textRedo;
      v.title = QStringLiteral("Redo typing");
    } else {
      v.enabled = f.redoTitle.has_value() && !f.busy;
      v.title = f.redoTitle ? QStringLiteral("Redo ") + *f.redoTitle : QStringLiteral("Redo");
    }
  } else if (action == QLatin1String("binSelection:")) {
    // Keyboard shortcuts for text editing overlap with file commands, so this one and copying,
    // pasting and renaming are off while typing.
    v.enabled = some && !f.typing && !f.inBin;
  } else if (action == QLatin1String("copy:")) {
    v.enabled = some && !f.typing;
  } else if (any(action, {"openSelection:", "toggleQuickLook:", "showFolderOf:"})) {
    v.enabled = some;
  } else if (action == QLatin1String("renameSelection:")) {
    // Renaming takes exactly one item, unlike the commands that accept any non-empty selection.
    v.enabled = f.selected == 1 && !f.typing;
  } else if (action == QLatin1String("convertSelection:")) {
    v.enabled = some && f.allConvert;
  } else if (action == QLatin1String("pdfSelection:")) {
    v.enabled = some && f.allPDF;
  } else if (action == QLatin1String("duplicateSelection:")) {
    // Duplicating is refused inside the Bin, while moving and compressing below stay available
    // there.
    v.enabled = some && !f.inBin;
  } else if (any(action, {"moveSelection:", "compressSelection:"})) {
    v.enabled = some;
  } else if (any(action, {"paste:", "pasteMove:"})) {
    v.enabled = f.folder && f.pasteFiles && !f.typing;
  } else if (action == QLatin1String("groupSelection:")) {
    v.enabled = f.canGroup && !f.typing && !f.inBin;
    // The count appears only when grouping is possible: three selected items give "New folder with
    // selection (3 items)".
    v.title = f.canGroup ? QStringLiteral("New folder with selection (%1 items)").arg(f.selected)
                         : QStringLiteral("New folder with selection");
  } else if (action == QLatin1String("newFolder:")) {
    v.enabled = f.folder && !f.inBin;
  } else if (action == QLatin1String("goBack:")) {
    // A search can be left by going back even when the history is empty.
    v.enabled = f.back || f.searching;
  } else if (action == QLatin1String("goForward:")) {
    v.enabled = f.forward;
  } else if (action == QLatin1String("goUp:")) {
    v.enabled = f.folder && !f.atRoot;
  } else if (action == QLatin1String("toggleInfo:")) {
    v.title = f.infoHidden ? QStringLiteral("Show info panel") : QStringLiteral("Hide info panel");
  } else if (action == QLatin1String("toggleRail:")) {
    v.title = f.railHidden ? QStringLiteral("Show folder column") : QStringLiteral("Hide folder column");
  } else if (action == QLatin1String("toggleSide:")) {
    v.title = f.sideHidden ? QStringLiteral("Show sidebar") : QStringLiteral("Hide sidebar");
  } else if (action == QLatin1String("toggleTint:")) {
    v.ticked = f.tints;
  } else if (action == QLatin1String("toggleHidden:")) {
    v.title = f.showHidden ? QStringLiteral("Hide hidden files") : QStringLiteral("Show hidden files");
  } else if (action == QLatin1String("showAll:")) {
    // A chosen type tab narrows the list although the filter is still 0, so "all" loses its tick
    // then and none of the three filter items is ticked.
    v.ticked = f.filter == 0 && !f.typeChosen;
  } else if (action == QLatin1String("showPictures:")) {
    v.ticked = f.filter == 1;
  } else if (action == QLatin1String("showVideos:")) {
    v.ticked = f.filter == 2;
  }
  return v;
}

}  // namespace RoadMenu
