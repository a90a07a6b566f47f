// Menu validation: whether each pane command is offered, and its title and tick, in one place.
#include "browser/Browser.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

#include "browser/Commands.h"
#include "browser/SideRows.h"
#include "files/Listing.h"
#include "kit/Theme.h"
#include "platform/ClipboardWatch.h"

namespace {

// Whether the window's focus is a text object being edited, and what its typing can undo.
struct Typing {
  // The two flags below matter only while this one is true; the undo and redo rules look at the
  // history otherwise.
  bool on = false;
  bool undo = false;
  bool redo = false;
};

// Accepts the same three kinds of field as typingTurn does and likewise passes over read-only
// ones. The two must agree, or the menu would describe a history step while the command changed
// the text, or the reverse.
Typing typing(QWidget* window) {
  Typing t;
  QWidget* focus = window ? window->focusWidget() : nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly()) {
    t = {true, line->isUndoAvailable(), line->isRedoAvailable()};
  } else if (auto* text = qobject_cast<QTextEdit*>(focus); text && !text->isReadOnly()) {
    t = {true, text->document()->isUndoAvailable(), text->document()->isRedoAvailable()};
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain && !plain->isReadOnly()) {
    t = {true, plain->document()->isUndoAvailable(), plain->document()->isRedoAvailable()};
  }
  return t;
}

}  // namespace

// Gathers the pane's state into plain facts, lets Commands::verdict judge them, and applies the
// answer to the item. The object name of the action is the selector that finds the rule, so
// renaming an action detaches it from its command.
bool Browser::validateMenuItem(QAction* item) {
  if (!item) return false;
  const QString action = item->objectName();
  if (action.isEmpty()) return true;
  const std::vector<Item> chosen = selection();
  const Typing t = typing(window());
  Commands::Facts f;
  f.selected = int(chosen.size());
  // True for an empty selection as well, which is why the convert and PDF rules also ask for at
  // least one selected item.
  f.allConvert = std::all_of(chosen.begin(), chosen.end(), [](const Item& i) { return Convert::canConvert(i); });
  f.allPDF = std::all_of(chosen.begin(), chosen.end(), [](const Item& i) { return Convert::canPDF(i); });
  f.canGroup = canGroup();
  const auto shown = folder();
  f.folder = shown.has_value();
  const QString bin = SideRows::binPath();
  // The bin counts as a root alongside "/", so going up is not offered from either. With no folder
  // shown this is false, and the rule relies on the folder fact instead.
  f.atRoot = shown && (shown->toLocalFile() == QLatin1String("/") || shown->toLocalFile() == bin);
  f.inBin = shown && SideRows::inBin(shown->toLocalFile(), bin);
  // What the clipboard held when it last changed: asking the clipboard now could wait for
  // another program.
  f.pasteFiles = !ClipboardWatch::shared().files().isEmpty();
  f.typing = t.on;
  f.textUndo = t.undo;
  f.textRedo = t.redo;
  f.undoTitle = history().undoTitle();
  f.redoTitle = history().redoTitle();
  f.busy = busy_ != 0;
  f.back = visits_.canBack();
  f.searching = !search.isEmpty();
  f.forward = visits_.canForward();
  f.infoHidden = panel_->isHidden();
  f.railHidden = column_->view()->isHidden();
  f.sideHidden = sideHidden();
  f.tints = Theme::tints();
  f.showHidden = Listing::showHidden.load();
  f.filter = filter;
  f.typeChosen = only.has_value();
  const Commands::Verdict v = Commands::verdict(action, f);
  // Title and tick are touched only when the verdict carries them, so a command without its own
  // wording keeps the text the menu gave it.
  if (v.title) item->setText(*v.title);
  if (v.ticked) {
    item->setCheckable(true);
    item->setChecked(*v.ticked);
  }
  return v.enabled;
}
