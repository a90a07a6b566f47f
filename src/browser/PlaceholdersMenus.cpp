// Placeholders for the pane's context menus, open-with menu and Quick Look, until their owner
// builds them: no menu is made and nothing is previewed. The owner deletes each entry here as
// it lands the real one.
#include "browser/Browser.h"

QMenu* Browser::contextMenu() { return nullptr; }                  // placeholderContextMenu
QMenu* Browser::folderMenu(const Item&, bool) { return nullptr; }  // placeholderFolderMenu
QMenu* Browser::tileMenu(QWidget*) { return nullptr; }             // placeholderTileMenu
QMenu* Browser::openWithMenu(const std::vector<Item>&) { return nullptr; }  // placeholderOpenWithMenu

void Browser::toggleQuickLook(QObject*) {}                              // placeholderToggleQuickLook
bool Browser::acceptsPreviewPanelControl(QObject*) const { return true; }  // placeholderAcceptsPreview
void Browser::beginPreviewPanelControl(QObject*) {}                     // placeholderBeginPreview
void Browser::endPreviewPanelControl(QObject*) {}                       // placeholderEndPreview
int Browser::numberOfPreviewItems() const { return int(selection().size()); }  // placeholderNumberOfPreviewItems
std::optional<Browser::Look> Browser::previewItem(int) const { return std::nullopt; }  // placeholderPreviewItem
bool Browser::previewKey(QKeyEvent*) { return false; }                  // placeholderPreviewKey
QRectF Browser::sourceFrameOnScreen(int) const { return {}; }           // placeholderSourceFrame
std::optional<QImage> Browser::transitionImage(int) const { return std::nullopt; }  // placeholderTransitionImage
Browser::Look::Look(const Item& shown) : item(shown) {}                 // placeholderLook
