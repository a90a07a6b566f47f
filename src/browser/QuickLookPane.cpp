// The pane's side of Quick Look: it toggles the shared preview window and, while it controls
// it, serves as its data source and delegate.
#include <QKeyEvent>

#include "browser/Browser.h"
#include "browser/QuickLook.h"
#include "views/TileView.h"

namespace {

// Reloads the window when the pane that controls it changes its choice while it is shown.
void reloadIfShowing(Browser* pane) {
  // existing() does not make the window, so a change of choice in a pane never creates one. The
  // controller check matters because all panes share the window: a pane that is not in control
  // must not reload another pane's preview.
  QuickLook* look = QuickLook::existing();
  if (look && look->isVisible() && look->controller() == pane) look->reloadData();
}

// Matches by path and gives the index that gallery->tile takes, or -1 when the gallery does not
// hold the item.
int galleryIndex(const Gallery& gallery, const Item& item) {
  const QString path = item.path();
  for (size_t i = 0; i < gallery.items.size(); ++i)
    if (gallery.items[i].path() == path) return int(i);
  return -1;
}

}  // namespace

// previewItemURL stays unset when QuickLook::Look gives no path, and beginPreviewPanelControl
// passes that absence back to the window.
Browser::Look::Look(const Item& shown) : item(shown) {
  QuickLook::Look look = QuickLook::Look::make(shown);
  if (look.previewItemURL) previewItemURL = QUrl::fromLocalFile(*look.previewItemURL);
  previewItemTitle = look.previewItemTitle;
  picture = look.picture;
}

// A visible window is closed whichever pane controls it. Otherwise control is taken before the
// index is set and the window shown, so that its questions reach this pane and not the previous
// controller.
void Browser::toggleQuickLook(QObject*) {
  QuickLook* look = QuickLook::existing();
  if (look && look->isVisible()) {
    look->orderOut();
    return;
  }
  if (selection().empty()) return;
  look = QuickLook::shared();
  if (acceptsPreviewPanelControl(look)) beginPreviewPanelControl(look);
  look->setCurrentIndex(0);
  look->makeKeyAndOrderFront();
}

bool Browser::acceptsPreviewPanelControl(QObject*) const { return true; }

// The closures hold the pane through a QPointer and test it at each call, because the shared
// window can outlive the pane. A destroyed pane then answers with zero items, no look and no key
// used.
void Browser::beginPreviewPanelControl(QObject* panel) {
  auto* look = dynamic_cast<QuickLook*>(panel);
  if (!look) return;
  if (!previewReload) previewReload = reloadIfShowing;
  QPointer<Browser> self(this);
  QuickLook::Control c;
  c.owner = this;
  c.numberOfPreviewItems = [self] { return self ? self->numberOfPreviewItems() : 0; };
  c.previewItemAt = [self](int index) -> std::optional<QuickLook::Look> {
    if (!self) return std::nullopt;
    const std::optional<Look> look = self->previewItem(index);
    if (!look) return std::nullopt;
    QuickLook::Look out;
    out.item = look->item;
    if (look->previewItemURL) out.previewItemURL = look->previewItemURL->toLocalFile();
    out.previewItemTitle = look->previewItemTitle.value_or(QString());
    out.picture = look->picture;
    return out;
  };
  c.handle = [self](QKeyEvent* event) { return self && self->previewKey(event); };
  QPointer<QuickLook> window(look);
  // The look passed in is ignored: the window's current index is used, which counts within the
  // selection and not within the gallery.
  c.sourceFrameOnScreen = [self, window](const QuickLook::Look&) -> QRect {
    if (!self || !window) return QRect();
    return self->sourceFrameOnScreen(window->currentIndex()).toAlignedRect();
  };
  c.transitionImage = [self, window](const QuickLook::Look&) -> std::optional<QImage> {
    if (!self || !window) return std::nullopt;
    return self->transitionImage(window->currentIndex());
  };
  look->setControl(std::move(c));
}

void Browser::endPreviewPanelControl(QObject*) {}

int Browser::numberOfPreviewItems() const { return int(selection().size()); }

// The selection is read afresh at each call, so an index that was valid earlier may now be past
// its end and gets no item.
std::optional<Browser::Look> Browser::previewItem(int index) const {
  const std::vector<Item> chosen = selection();
  if (index < 0 || index >= int(chosen.size())) return std::nullopt;
  return Look(chosen[size_t(index)]);
}

// With two or more items chosen the keys are left to the window. Otherwise the gallery takes all
// four arrows, while the file list takes just Up and Down.
bool Browser::previewKey(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || selection().size() >= 2) return false;
  const int key = event->key();
  if (chosen_.inGallery()) {
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Up) return gallery->key(event);
    return false;
  }
  if (key == Qt::Key_Down || key == Qt::Key_Up) return fileKey(event);
  return false;
}

QRectF Browser::sourceFrameOnScreen(int index) const {
  if (!chosen_.inGallery()) return QRectF();
  const std::vector<Item> chosen = selection();
  if (index < 0 || index >= int(chosen.size())) return QRectF();
  const int i = galleryIndex(*gallery, chosen[size_t(index)]);
  if (i < 0) return QRectF();
  TileView* tile = gallery->tile(i);
  if (!tile || !window() || !tile->isVisible()) return QRectF();
  QWidget* top = window();
  // Both rectangles are mapped to the top window so that they can be compared. A tile scrolled out
  // of the viewport still counts as visible in Qt, hence the intersection test; a partly shown
  // tile passes and gives its whole rectangle.
  const QRectF picture(tile->mapTo(top, tile->pictureRect().topLeft().toPoint()), tile->pictureRect().size());
  QWidget* scroll = gallery->scroll->viewport();
  const QRectF bounds(scroll->mapTo(top, QPoint(0, 0)), QSizeF(scroll->size()));
  if (!picture.intersects(bounds)) return QRectF();
  return QRectF(top->mapToGlobal(picture.topLeft().toPoint()), picture.size());
}

std::optional<QImage> Browser::transitionImage(int index) const {
  const std::vector<Item> chosen = selection();
  if (index < 0 || index >= int(chosen.size())) return std::nullopt;
  // The index changes meaning here, from a place in the selection to a place in the gallery.
  const int i = galleryIndex(*gallery, chosen[size_t(index)]);
  if (i < 0) return std::nullopt;
  TileView* tile = gallery->tile(i);
  if (!tile) return std::nullopt;
  return tile->image();
}
