// Placeholders for the pane's commands on files (the action road, commands on the selection,
// undo and redo, copy and paste, drops, renaming, menu validation, tags, folder colours and
// tint), until their owner builds them. None of them changes a file. The owner deletes each
// entry here as it lands the real one.
#include <QAction>

#include "browser/Browser.h"

std::vector<Item> Browser::subject() const { return selection(); }  // placeholderSubject
void Browser::choose(const std::vector<QUrl>& urls) {  // placeholderChoose
  for (const QUrl& u : urls) afterLoad.insert(u.toLocalFile());
}
void Browser::moved(const std::vector<Moved>&) {}  // placeholderMoved

void Browser::bin(const std::vector<Item>&) {}      // placeholderBin
void Browser::binSelection(QObject*) {}             // placeholderBinSelection
void Browser::duplicateSelection(QObject*) {}       // placeholderDuplicateSelection
void Browser::moveSelection(QObject*) {}            // placeholderMoveSelection
void Browser::compressSelection(QObject*) {}        // placeholderCompressSelection
void Browser::pdfSelection(QObject*) {}             // placeholderPdfSelection
void Browser::convertSelection(QObject*) {}         // placeholderConvertSelection
void Browser::convert(const std::vector<Item>&, Convert::Format, double, std::optional<int>,
                      std::optional<int>) {}        // placeholderConvert
void Browser::makeFolder(const QUrl&) {}            // placeholderMakeFolder
bool Browser::canGroup() const { return false; }    // placeholderCanGroup
void Browser::groupSelection(QObject*) {}           // placeholderGroupSelection
void Browser::downloadSelection(QObject*) {}        // placeholderDownloadSelection
void Browser::openSelection(QObject*) {}            // placeholderOpenSelection
void Browser::showInFinder(QObject*) {}             // placeholderShowInFinder
void Browser::showFolderOf(QObject*) {}             // placeholderShowFolderOf
void Browser::showInNewPane(QObject*) {}            // placeholderShowInNewPane

void Browser::undoStep(QObject*) {}  // placeholderUndoStep
void Browser::redoStep(QObject*) {}  // placeholderRedoStep
void Browser::turnBack(bool) {}      // placeholderTurnBack

void Browser::copy(QObject*) {}       // placeholderCopy
void Browser::copyPath(QObject*) {}   // placeholderCopyPath
void Browser::paste(QObject*) {}      // placeholderPaste
void Browser::pasteMove(QObject*) {}  // placeholderPasteMove
std::vector<QUrl> Browser::pasteURLs() const { return {}; }             // placeholderPasteURLs
void Browser::put(const std::vector<QUrl>&, const QUrl&, bool) {}       // placeholderPut
bool Browser::take(const DragInfo&, const QUrl&) { return false; }      // placeholderTake
bool Browser::takePromises(const DragInfo&, const QUrl&) { return false; }  // placeholderTakePromises

void Browser::renameSelection(QObject*) {}               // placeholderRenameSelection
void Browser::renameFolder(const QString&) {}            // placeholderRenameFolder
void Browser::rename(const Item&, const QString&) {}     // placeholderRename

// placeholderValidateMenuItem: enables the commands that are built, and nothing else.
bool Browser::validateMenuItem(QAction* item) {
  static const QSet<QString> built = {"find:",       "showAll:",     "showPictures:", "showVideos:",
                                      "larger:",     "smaller:",     "toggleInfo:",   "toggleHidden:",
                                      "toggleSide:", "toggleRail:",  "goBack:",       "goForward:",
                                      "goUp:"};
  return item && built.contains(item->objectName());
}

void Browser::setTag(const QString&, bool, const std::optional<std::vector<Item>>&) {}  // placeholderSetTag
QMenu* Browser::tagMenu() { return nullptr; }                     // placeholderTagMenu
QAction* Browser::colourMenu(const QUrl&) { return nullptr; }     // placeholderColourMenu
void Browser::setColour(std::optional<int>, const QUrl&) {}       // placeholderSetColour
void Browser::applyTint() {}                                      // placeholderApplyTint
void Browser::coloursChanged() {}                                 // placeholderColoursChanged
void Browser::toggleTint(QObject*) {}                             // placeholderToggleTint

void Browser::run(const QString&, std::function<Outcome()>, std::function<void(const Outcome&)>) {}  // placeholderRun
void Browser::made(const QString&, const QString&, std::function<std::vector<QUrl>()>) {}  // placeholderMade
