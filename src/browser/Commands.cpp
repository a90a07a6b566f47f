/*
 * Keeps one table that ties each pane command to its selector, its Browser method and the rule for
 * its menu state. Menu validation enters by selector: the row is found and its rule turns a set of
 * facts into a verdict. Execution enters by Id and calls the method on the given pane. The rules
 * read nothing but the facts passed to them, so the caller must gather these afresh for each
 * validation.
 */
#include "browser/Commands.h"

#include <array>

#include "browser/Browser.h"

namespace Commands {

namespace {

// Sets only this one field; the title and tick stay unset, which tells the caller to leave the
// item's text and check state alone.
Verdict enabled(bool on) {
  Verdict v;
  v.enabled = on;
  return v;
}
Verdict titled(const QString& title) {
  Verdict v;
  v.title = title;
  return v;
}
Verdict ticked(bool on) {
  Verdict v;
  v.ticked = on;
  return v;
}
Verdict always(const Facts&) { return Verdict(); }
Verdict some(const Facts& f) { return enabled(f.selected > 0); }
// For commands that would compete with a text field: while one is being edited, the pane's own
// command is not offered even though items are selected.
Verdict someNotTyping(const Facts& f) { return enabled(f.selected > 0 && !f.typing); }
// Pasting needs a shown folder as its destination as well as files on the clipboard.
Verdict pasting(const Facts& f) { return enabled(f.folder && f.pasteFiles && !f.typing); }

// Undo and redo: the field's own typing while one is edited, else the shared history's step.
Verdict turning(bool typing, bool text, const std::optional<QString>& step, bool busy, const char* word) {
  Verdict v;
  const QString name = QString::fromLatin1(word);
  // While a field is edited the history is ignored altogether. With nothing to undo in the field
  // the item reads "Undo typing" and is disabled, even if the history has a step waiting.
  if (typing) {
    v.enabled = text;
    v.title = name + QStringLiteral(" typing");
  } else {
    // A busy pane disables the item but keeps its wording: a step named "Tag Red" still reads
    // "Undo Tag Red". This matches turnBack, which does nothing while the pane is busy.
    v.enabled = step.has_value() && !busy;
    v.title = step ? name + QLatin1Char(' ') + *step : name;
  }
  return v;
}

}  // namespace

// Returns a view of a static array, so the span and references to its rows stay valid for the
// whole run. A row holds, in order, the Id, the selector, the method, the rule, whether
// paneAnswers accepts it, and its quick action name. A new command needs its row at the position
// its Id has in the enumeration.
std::span<const Command> table() {
  using B = Browser;
  // Defined here, the one place the pane grants access to its command members.
  static constexpr std::array<Command, size_t(Id::last) + 1> commands{{
      {Id::undoStep, "undoStep:", &B::undoStep,
       [](const Facts& f) { return turning(f.typing, f.textUndo, f.undoTitle, f.busy, "Undo"); }, true, ""},
      {Id::redoStep, "redoStep:", &B::redoStep,
       [](const Facts& f) { return turning(f.typing, f.textRedo, f.redoTitle, f.busy, "Redo"); }, true, ""},
      {Id::binSelection, "binSelection:", &B::binSelection,
       [](const Facts& f) { return enabled(f.selected > 0 && !f.typing && !f.inBin); }, true, ""},
      {Id::copy, "copy:", &B::copy, someNotTyping, true, ""},
      {Id::openSelection, "openSelection:", &B::openSelection, some, true, ""},
      {Id::toggleQuickLook, "toggleQuickLook:", &B::toggleQuickLook, some, true, ""},
      {Id::showFolderOf, "showFolderOf:", &B::showFolderOf, some, false, ""},
      {Id::renameSelection, "renameSelection:", &B::renameSelection,
       [](const Facts& f) { return enabled(f.selected == 1 && !f.typing); }, true, ""},
      {Id::convertSelection, "convertSelection:", &B::convertSelection,
       [](const Facts& f) { return enabled(f.selected > 0 && f.allConvert); }, true, "convert"},
      {Id::pdfSelection, "pdfSelection:", &B::pdfSelection,
       [](const Facts& f) { return enabled(f.selected > 0 && f.allPDF); }, true, "pdf"},
      {Id::duplicateSelection, "duplicateSelection:", &B::duplicateSelection,
       [](const Facts& f) { return enabled(f.selected > 0 && !f.inBin); }, true, "copy"},
      {Id::moveSelection, "moveSelection:", &B::moveSelection, some, true, "move"},
      {Id::compressSelection, "compressSelection:", &B::compressSelection, some, true, "zip"},
      {Id::paste, "paste:", &B::paste, pasting, true, ""},
      {Id::pasteMove, "pasteMove:", &B::pasteMove, pasting, true, ""},
      {Id::groupSelection, "groupSelection:", &B::groupSelection,
       [](const Facts& f) {
         Verdict v = enabled(f.canGroup && !f.typing && !f.inBin);
         // The count follows canGroup alone, so three groupable items give "New folder with
         // selection (3 items)" even while typing or the bin disables the command.
         v.title = f.canGroup ? QStringLiteral("New folder with selection (%1 items)").arg(f.selected)
                              : QStringLiteral("New folder with selection");
         return v;
       },
       true, ""},
      {Id::newFolder, "newFolder:", &B::newFolder, [](const Facts& f) { return enabled(f.folder && !f.inBin); }, true,
       ""},
      {Id::goBack, "goBack:", &B::goBack, [](const Facts& f) { return enabled(f.back || f.searching); }, true, ""},
      {Id::goForward, "goForward:", &B::goForward, [](const Facts& f) { return enabled(f.forward); }, true, ""},
      {Id::goUp, "goUp:", &B::goUp, [](const Facts& f) { return enabled(f.folder && !f.atRoot); }, true, ""},
      {Id::toggleInfo, "toggleInfo:", &B::toggleInfo,
       [](const Facts& f) {
         // The wording names what choosing the item will do, not the present state, so a hidden
         // panel gives "Show". The column, sidebar and hidden-files rules follow the same pattern.
         return titled(f.infoHidden ? QStringLiteral("Show info panel") : QStringLiteral("Hide info panel"));
       },
       true, ""},
      {Id::toggleRail, "toggleRail:", &B::toggleRail,
       [](const Facts& f) {
         return titled(f.railHidden ? QStringLiteral("Show folder column") : QStringLiteral("Hide folder column"));
       },
       true, ""},
      {Id::toggleSide, "toggleSide:", &B::toggleSide,
       [](const Facts& f) {
         return titled(f.sideHidden ? QStringLiteral("Show sidebar") : QStringLiteral("Hide sidebar"));
       },
       true, ""},
      {Id::toggleTint, "toggleTint:", &B::toggleTint, [](const Facts& f) { return ticked(f.tints); }, true, ""},
      {Id::toggleHidden, "toggleHidden:", &B::toggleHidden,
       [](const Facts& f) {
         return titled(f.showHidden ? QStringLiteral("Hide hidden files") : QStringLiteral("Show hidden files"));
       },
       true, ""},
      {Id::showAll, "showAll:", &B::showAll, [](const Facts& f) { return ticked(f.filter == 0 && !f.typeChosen); },
       true, ""},
      {Id::showPictures, "showPictures:", &B::showPictures, [](const Facts& f) { return ticked(f.filter == 1); }, true,
       ""},
      {Id::showVideos, "showVideos:", &B::showVideos, [](const Facts& f) { return ticked(f.filter == 2); }, true, ""},
      {Id::copyPath, "copyPath:", &B::copyPath, always, true, "path"},
      {Id::find, "find:", &B::find, always, true, ""},
      {Id::larger, "larger:", &B::larger, always, true, ""},
      {Id::smaller, "smaller:", &B::smaller, always, true, ""},
      {Id::showInFinder, "showInFinder:", &B::showInFinder, always, true, ""},
      {Id::downloadSelection, "downloadSelection:", &B::downloadSelection, always, false, "download"},
      {Id::showInNewPane, "showInNewPane:", &B::showInNewPane, always, false, ""},
  }};

  // Each row sits at its Id, so every Id has its row and `of` is an index.
  static_assert(
      [] {
        // Checked while compiling: if the rows at positions 3 and 4 were swapped, the test would
        // fail at i = 3 and the build would stop, instead of the wrong command running.
        for (size_t i = 0; i < commands.size(); ++i)
          if (commands[i].id != Id(i)) return false;
        return true;
      }(),
      "the command table is in the order of Id, one row for each");
  return commands;
}

// A plain index without a range test, so the Id has to be one of the table's.
const Command& of(Id id) { return table()[size_t(id)]; }

QString selector(Id id) { return QString::fromLatin1(of(id).selector); }

// The comparison is exact, including the colon: "copy:" is found and "copy" is not. An unknown
// selector gives nothing, which the callers below handle.
std::optional<Id> find(QStringView selector) {
  if (selector.isEmpty()) return std::nullopt;
  for (const Command& c : table())
    if (selector == QLatin1String(c.selector)) return c.id;
  return std::nullopt;
}

// Quick action names are separate from selectors and must not be mixed up with them: "copy" here
// means duplicateSelection, while the selector "copy:" belongs to Id::copy. An empty name is
// refused before the scan, so it selects no command.
std::optional<Id> quickAction(QStringView id) {
  if (id.isEmpty()) return std::nullopt;
  for (const Command& c : table())
    if (id == QLatin1String(c.quick)) return c.id;
  return std::nullopt;
}

bool paneAnswers(QStringView selector) {
  const std::optional<Id> id = find(selector);
  // False for an unknown selector, and also for known commands whose row has the flag off, such as
  // "showFolderOf:" and "showInNewPane:".
  return id && of(*id).mainMenu;
}

Verdict verdict(const QString& selector, const Facts& facts) {
  const std::optional<Id> id = find(selector);
  // A selector outside the table gets a default Verdict, with no title or tick of its own, rather
  // than an error.
  return id ? of(*id).rule(facts) : Verdict();
}

// The rule is not consulted here, so a command can be run while its menu item would be disabled.
// Methods that depend on some state have to test it themselves, as turnBack does for a busy pane.
void run(Browser& pane, Id id, QObject* sender) { (pane.*of(id).run)(sender); }

}  // namespace Commands
