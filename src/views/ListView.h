#pragma once
// The one custom-drawn list of the application (sidebar, folder column, file list, quick
// actions). It stacks the owner's rows, draws them, and reports every user action through
// closures the owner sets; it keeps no selection of its own. Rows are handed to closures as
// copies. Main thread only.
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "views/DragInfo.h"
#include "views/ListGeometry.h"
#include "views/ListRow.h"

#include "kit/NameField.h"
class QDrag;

class ListView : public QWidget {
  Q_OBJECT
public:
  explicit ListView(QWidget* parent = nullptr);
  ~ListView() override;

  // The accessibility element of one clickable row (in views/ListAccess.h).
  class RowElement;

  // The rows; assigning them places them again.
  const std::vector<ListRow>& rows() const { return rows_; }
  void setRows(std::vector<ListRow> rows);
  // Gives the rows with these ids another style and repaints only them; nothing is placed
  // again. False, with nothing changed, when any id has no row.
  bool restyle(const std::vector<std::pair<QString, ListRow::Style>>& styles);

  double inset = 10;       // left and right inset of every row rectangle
  double top = 0;          // room above the first row
  double textSize = 14.5;  // titles and counts (headers use 13)
  double bottomRoom() const { return bottomRoom_; }
  void setBottomRoom(double room);  // places the rows again when it changes

  // A clickable row was clicked (with the click's modifiers), or pressed through
  // accessibility or by a script (no modifiers: none).
  std::function<void(ListRow, std::optional<Qt::KeyboardModifiers>)> click =
      [](ListRow, std::optional<Qt::KeyboardModifiers>) {};
  std::function<void(ListRow)> doubleClick = [](ListRow) {};  // `double`
  std::function<void(ListRow)> toggle = [](ListRow) {};
  // The context menu of a clickable row, or of the empty area (none); the list shows it and
  // deletes it once it closes.
  std::function<QMenu*(std::optional<ListRow>)> menuFor = [](std::optional<ListRow>) -> QMenu* { return nullptr; };
  // The rows stand for shortcuts: drags into other programs only copy or link.
  bool shortcutsOnly = false;
  // What a drag out of the row carries; the row's url by default.
  std::function<QList<QUrl>(ListRow)> dragURLs = [](ListRow row) {
    return row.url ? QList<QUrl>{*row.url} : QList<QUrl>{};
  };
  // Whether and how a drop at a spot (a row, or the gap above row i) is taken.
  std::function<unsigned(const DragInfo&, std::optional<ListRow>, std::optional<int>)> canDrop =
      [](const DragInfo&, std::optional<ListRow>, std::optional<int>) -> unsigned { return DragInfo::none; };
  std::function<bool(const DragInfo&, std::optional<ListRow>, std::optional<int>)> drop =
      [](const DragInfo&, std::optional<ListRow>, std::optional<int>) { return false; };
  std::function<bool(int)> allowsBetween = [](int) { return false; };
  // A key pressed in the list; true when it was handled.
  std::function<bool(QKeyEvent*)> keys = [](QKeyEvent*) { return false; };
  // Placing the rows changed the list's height.
  std::function<void()> resized = [] {};

  // The MIME types the list accepts drops of (none at first); `Drops::types()` for the pane.
  void registerTypes(const QStringList& types);
  const QStringList& registeredTypes() const { return types_; }

  // Placement.
  const std::vector<double>& ys() const { return ys_; }
  double contentHeight() const { return contentHeight_; }
  QRectF rect(int i) const;
  std::optional<QRectF> rect(const QString& id) const;
  std::optional<int> index(const QPointF& point) const;
  std::optional<int> indexOf(const QString& id) const;
  double neededWidth(int chars) const;

  // Drop feedback.
  std::optional<int> dropRow() const { return dropRow_; }
  std::optional<int> dropGap() const { return dropGap_; }
  // The drop spot (row, gap) at a point in list coordinates; at most one is set.
  std::pair<std::optional<int>, std::optional<int>> spot(const QPointF& point) const;
  // Drag entered or moved, left, dropped: the whole destination path, for Qt's events and for
  // the harness (which has a DragInfo and no event). `over` answers the operation shown.
  unsigned over(const DragInfo& info);
  void left();
  bool dropped(const DragInfo& info);

  // The current press.
  std::optional<int> downRow() const { return downRow_; }
  QPointF downPoint() const { return downPoint_; }
  bool dragged() const { return dragged_; }

  // Inline rename of the first row with the id; done gets the typed name, or none when the
  // rename was cancelled. Nothing happens (done is never called) when no row has the id. The
  // field starts with the base of a file's name selected, or a folder's whole name.
  void edit(const QString& id, bool isFolder, std::function<void(std::optional<QString>)> done);
  NameField* editor() const { return editor_; }
  std::optional<QString> editRow() const { return editRow_; }
  // Ends a running rename with the text (none: cancelled).
  void finish(std::optional<QString> text);
  // The part of the name an inline rename selects: (start, length) in UTF-16 units.
  static std::pair<int, int> renameSelection(const QString& name, bool isFolder);

  // The full title the tool tip over the point shows, or "" when the title there fits.
  QString tipAt(const QPointF& point) const;

  // What a drag out of the list shows: one frame per URL (32 points, fanned 4 points to the
  // right each), relative to the pointer.
  static std::vector<QRectF> dragFrames(int count, const QPointF& pointer);
  // The Qt actions a drag of this list offers to a target of the given kind.
  Qt::DropActions sourceActions(bool outsideApplication) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Runs a drag that was started from the list (tests replace it; the real one runs Qt's).
  virtual void beginDrag(QDrag* drag, Qt::DropActions actions);

private:
  friend class ListAccess;
  void place();
  void press(const QPointF& point, int clicks, Qt::MouseButton button);
  bool sameRow(const ListRow& a, const ListRow& b) const;
  void startDrag(const QPointF& point);
  void autoscroll(const QPointF& point);
  void drawRow(QPainter& p, int i, const ListRow& row);
  void forgetAccess();
  const std::vector<int>& accessKids();

  std::vector<ListRow> rows_;
  double bottomRoom_ = 0;
  QStringList types_;
  std::vector<double> ys_;
  mutable QHash<QString, int> at_;  // the first row of each id, made when first looked up
  mutable bool indexed_ = false;
  double contentHeight_ = 0;
  std::optional<int> dropRow_;
  std::optional<int> dropGap_;
  std::optional<int> downRow_;
  std::optional<ListRow> downCopy_;  // the pressed row, to tell it apart after a reload
  QPointF downPoint_;
  bool dragged_ = false;
  QPointer<NameField> editor_;
  std::function<void(std::optional<QString>)> editDone_;
  std::optional<QString> editRow_;
  std::vector<int> kids_;  // accessibility ids of the rows' elements, built on demand
  bool kidsBuilt_ = false;
  mutable std::unique_ptr<ListGeometry::Measure> measure_;  // of neededWidth, made on first use
  mutable double measuredSize_ = 0;
};
