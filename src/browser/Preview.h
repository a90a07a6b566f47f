#pragma once
// A pane's side of Quick Look: it toggles the shared preview window and, while it controls
// it, is the window's data source (the pane's selection) and delegate (arrow keys move that
// selection; the selected tile gives the zoom origin and the picture shown until the real
// one is drawn). It reads the pane only through what it is given when it is made.
#include <QImage>
#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

#include "browser/QuickLook.h"
#include "files/Item.h"

class Gallery;
class QKeyEvent;
class QWidget;

class Preview : public QObject {
  Q_OBJECT
public:
  // What the part reads of its pane, asked at the moment it is needed.
  struct Pane {
    std::function<std::vector<Item>()> selection;
    std::function<bool()> chosenInGallery;    // the selection lives in the gallery, else in the file list
    std::function<bool(QKeyEvent*)> fileKey;  // the file list's keys; true when handled
    std::function<QWidget*()> window;         // none while the pane is in no window
    std::function<void()> ended;              // the window has loaded what idle() waited for
  };

  Preview(Gallery& gallery, Pane pane, QObject* parent = nullptr);

  // Hides the shown window; otherwise, with a selection, shows it with this pane as its source.
  void toggleQuickLook();
  // The pane's selection has changed: a window shown with this pane as its source asks again.
  void selectionChanged();
  // No window shown with this pane as its source is still loading.
  bool idle() const;

  // The window's data source and delegate.
  bool acceptsPreviewPanelControl(QObject* panel) const;
  void beginPreviewPanelControl(QObject* panel);
  void endPreviewPanelControl(QObject* panel);
  int numberOfPreviewItems() const;
  // The selected item at index; none outside the selection.
  std::optional<QuickLook::Look> previewItem(int index) const;
  bool previewKey(QKeyEvent* event);  // arrows move the selection; true when used
  // The screen frame of the selected item's picture in its tile; empty when it is not seen.
  QRectF sourceFrameOnScreen(int index) const;
  std::optional<QImage> transitionImage(int index) const;

private:
  int galleryIndex(int index) const;  // the selected item's place among the gallery's items, or -1

  Gallery& gallery_;
  Pane pane_;
};
