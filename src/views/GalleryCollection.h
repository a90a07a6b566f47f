#pragma once
// The scrolling tiles of the gallery. It keeps widgets only for the tiles on screen and
// reuses them, holds the selection, and is where the pointer and the keyboard meet the
// gallery: clicks, Ctrl and Shift clicks, the rubber band, double clicks, the context menu,
// dragging tiles out and taking drops in.
#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "thumbs/Thumbs.h"
#include "views/DragInfo.h"
#include "views/TileView.h"

class Gallery;
class Selection;
class QRubberBand;
class QScrollBar;

class GalleryCollection : public QAbstractScrollArea {
  // Assistive technology finds the gallery by its class name.
  Q_OBJECT

public:
  // tiles: what every tile made reads through.
  GalleryCollection(QWidget* parent, TileView::Services tiles);
  ~GalleryCollection() override;

  // The thumbnail engine the tiles read from.
  Thumbs& thumbs() const { return tiles_.thumbs(); }

  QPointer<Gallery> gallery;
  bool lit = false;

  // Forgets every tile and shows the items afresh; the selection is cleared.
  void reloadData();
  // The frames changed: the content height and every tile's place follow.
  void invalidateLayout();
  // Dresses every tile on screen again in place.
  void redress();
  // Places tiles for what is on screen now, reusing those that left it.
  void layoutTiles();

  // The gallery's selection, ascending; setting it never tells the pane.
  std::vector<int> selection() const;
  void setSelection(const std::vector<int>& indexes);
  bool isSelected(int i) const;
  int selectedCount() const;
  void selectAll();

  // Tiles on screen, by item index.
  const std::unordered_map<int, TileView*>& visible() const { return shown_; }
  TileView* tile(int i) const;
  // The item under a point of the viewport.
  std::optional<int> itemAt(const QPoint& viewportPoint) const;
  // The visible band in content coordinates.
  QRectF visibleRect() const;
  void scrollTo(double y);

  // Drops (the harness calls these with its simulated drags too): the operation a drag
  // hovering now gets, with the border lit while it is not none; putting the border out;
  // landing the drop through the pane.
  unsigned draggingUpdated(const DragInfo& info);
  void draggingExited();
  bool performDragOperation(const DragInfo& info);
  // The drag image for these items (ascending): the first shown thumbnail with its longest
  // side 120, or a grey square, with a count badge when more than one is dragged.
  QPixmap dragImage(const std::vector<int>& indexes) const;
  // The context menu for a point of the viewport, after adjusting the selection.
  std::unique_ptr<QMenu> menuFor(const QPoint& viewportPoint);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool event(QEvent* event) override;

private:
  TileView::Services tiles_;  // handed to every tile made
  void userSelect(const std::vector<int>& indexes);
  Selection* chosen() const;  // the gallery's selection; none without a gallery
  void setFlag(int i, bool on);
  void startDrag();
  void updateRange();
  void placeBar();
  void band(const QPoint& to);
  // Paints the tiles on screen over a part of the viewport, selected ones last so their rings
  // lie above their neighbours.
  void paintTiles(const QRect& area);
  // Has the pictures of the next screen made (in the direction the band last moved), for
  // items not on screen; cancels those asked for before that are no longer ahead.
  void readyAhead(const QRectF& band, int top, int count);
  void dropAhead();
  // A part of the viewport to paint again; the parts asked for before the next paint are
  // painted as the one rectangle around them all.
  void dirty(const QRect& r);
  // The gallery's ground, as its panel shows it.
  QColor groundColour() const;
  // The pointer moved over the viewport; hovering ends (the tile under the pointer forgets it).
  void hover(const QPoint& at, const QPointF& global);
  void endHover();

  std::unordered_map<int, TileView*> shown_;
  std::vector<TileView*> spare_;
  QScrollBar* overlay_;
  TileView* hovered_ = nullptr;
  bool laying_ = false;                        // tiles are being laid out; the whole viewport repaints after
  QRect dirty_;                                // asked to be painted since the last paint
  std::unordered_map<int, Thumbs::Op> ahead_;  // pictures being made for the next screen
  int lastTop_ = 0;
  static constexpr int aheadScreens = 2;
  // Where the pointer last moved on the screen: a move event without motion changes nothing.
  std::optional<QPointF> pointer_;
  QRubberBand* rubber_;

  // The press being followed.
  enum class Press { none, item, band };
  Press press_ = Press::none;
  QPoint pressAt_;       // viewport coordinates
  double pressTop_ = 0;  // content offset at the press
  std::optional<int> pressed_;
  bool deferred_ = false;  // a plain click on a selected item selects it alone on release
  std::vector<int> bandBase_;
};
