#include "browser/Preview.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "views/Gallery.h"
#include "views/TileView.h"

// The pane's functions are called without a check, except ended, so the others must be set. The
// gallery is held by reference and must outlive this object.
Preview::Preview(Gallery& gallery, Pane pane, QObject* parent)
    : QObject(parent), gallery_(gallery), pane_(std::move(pane)) {}

void Preview::toggleQuickLook() {
  QuickLook* look = QuickLook::existing();
  if (look && look->isVisible()) {
    look->orderOut();
    return;
  }
  if (pane_.selection().empty()) return;
  look = QuickLook::shared();
  // Control is handed over before the index is set, because setting the index reloads through the
  // new callbacks and taking control resets the index.
  if (acceptsPreviewPanelControl(look)) beginPreviewPanelControl(look);
  look->setCurrentIndex(0);
  look->makeKeyAndOrderFront();
}

void Preview::selectionChanged() {
  QuickLook* look = QuickLook::existing();
  // A window controlled by another pane is left alone.
  if (look && look->isVisible() && look->controller() == this) look->reloadData();
}

bool Preview::idle() const {
  const QuickLook* look = QuickLook::existing();
  return !look || look->controller() != this || !look->loading();
}

bool Preview::acceptsPreviewPanelControl(QObject*) const { return true; }

void Preview::beginPreviewPanelControl(QObject* panel) {
  auto* look = dynamic_cast<QuickLook*>(panel);
  if (!look) return;
  // The shared window can outlive this pane, so the callbacks hold a guarded pointer and answer
  // with nothing once the pane is gone.
  QPointer<Preview> self(this);
  QuickLook::Control c;
  c.owner = this;
  c.numberOfPreviewItems = [self] { return self ? self->numberOfPreviewItems() : 0; };
  c.previewItemAt = [self](int index) { return self ? self->previewItem(index) : std::nullopt; };
  c.handle = [self](QKeyEvent* event) { return self && self->previewKey(event); };
  QPointer<QuickLook> window(look);
  c.sourceFrameOnScreen = [self, window](const QuickLook::Look&) -> QRect {
    // The window is guarded as well, since its current index is read here to tell which selected
    // item is meant.
    if (!self || !window) return QRect();
    return self->sourceFrameOnScreen(window->currentIndex()).toAlignedRect();
  };
  c.transitionImage = [self, window](const QuickLook::Look&) -> std::optional<QImage> {
    if (!self || !window) return std::nullopt;
    return self->transitionImage(window->currentIndex());
  };
  c.loaded = [self] {
    if (self && self->pane_.ended) self->pane_.ended();
  };
  look->setControl(std::move(c));
}

void Preview::endPreviewPanelControl(QObject*) {}

int Preview::numberOfPreviewItems() const { return int(pane_.selection().size()); }

std::optional<QuickLook::Look> Preview::previewItem(int index) const {
  const std::vector<Item> chosen = pane_.selection();
  if (index < 0 || index >= int(chosen.size())) return std::nullopt;
  return QuickLook::Look::make(chosen[size_t(index)]);
}

bool Preview::previewKey(QKeyEvent* event) {
  // With two or more items selected the keys are left to the window, which uses the arrows to step
  // through them. With fewer, the arrows move the pane's own selection.
  if (event->type() != QEvent::KeyPress || pane_.selection().size() >= 2) return false;
  const int key = event->key();
  if (pane_.chosenInGallery()) {
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Up)
      return gallery_.key(event);
    return false;
  }
  if (key == Qt::Key_Down || key == Qt::Key_Up) return pane_.fileKey(event);
  return false;
}

// Translates a place in the selection into a place in the gallery by comparing paths. If the
// gallery's items 3 and 7 are selected in that order, index 1 gives 7.
int Preview::galleryIndex(int index) const {
  const std::vector<Item> chosen = pane_.selection();
  if (index < 0 || index >= int(chosen.size())) return -1;
  const QString path = chosen[size_t(index)].path();
  for (size_t i = 0; i < gallery_.items().size(); ++i)
    if (gallery_.items()[i].path() == path) return int(i);
  return -1;
}

QRectF Preview::sourceFrameOnScreen(int index) const {
  if (!pane_.chosenInGallery()) return QRectF();
  const int i = galleryIndex(index);
  if (i < 0) return QRectF();
  TileView* tile = gallery_.tile(i);
  QWidget* top = pane_.window();
  if (!tile || !top || !tile->isVisible()) return QRectF();
  // Both rectangles are mapped into the top window's coordinates so that they can be compared.
  const QRectF picture(tile->mapTo(top, tile->pictureRect().topLeft().toPoint()), tile->pictureRect().size());
  QWidget* scroll = gallery_.scroll->viewport();
  const QRectF bounds(scroll->mapTo(top, QPoint(0, 0)), QSizeF(scroll->size()));
  // A tile scrolled out of view gives no origin, and the window then opens without a zoom.
  if (!picture.intersects(bounds)) return QRectF();
  return QRectF(top->mapToGlobal(picture.topLeft().toPoint()), picture.size());
}

std::optional<QImage> Preview::transitionImage(int index) const {
  const int i = galleryIndex(index);
  if (i < 0) return std::nullopt;
  TileView* tile = gallery_.tile(i);
  if (!tile) return std::nullopt;
  return tile->image();
}
