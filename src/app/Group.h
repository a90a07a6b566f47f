#pragma once
// The window controller of one browser window: the window, its board, the pane layout tree and
// one pane per pane number, exactly one of them active. It lays the panes out, adds, closes,
// swaps and resizes them, and the window opened at start-up keeps its layout across launches.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/Panes.h"
#include "browser/Host.h"
#include "files/Place.h"

class Board;
class Corners;
class Browser;
class GroupWindow;
class PaneClose;
class PlusButton;
class QMenu;
class QWidget;
class Ring;
class WindowButton;

class Group : public Host {
  Q_OBJECT
public:
  // A grabbed divider line or crossing.
  struct Handle {
    std::variant<Panes::Divider, Panes::Crossing> what;
    bool isCross() const { return std::holds_alternative<Panes::Crossing>(what); }
    const Panes::Divider& line() const { return std::get<Panes::Divider>(what); }
    const Panes::Crossing& cross() const { return std::get<Panes::Crossing>(what); }
    friend bool operator==(const Handle&, const Handle&) = default;
  };

  // The kept layout: the tree and the place string of every pane, by pane number.
  struct Kept {
    Panes layout;
    std::map<QString, QString> places;
    QByteArray json() const;
    static std::optional<Kept> fromJson(const QByteArray& data);  // none for anything unsound
  };

  // Builds the window and its panes and registers the group; does not show the window.
  Group(const std::map<qint64, Place>& places, Panes panes, bool keeps);
  ~Group() override;

  // A new shown window with one pane, numbered 1, on the place.
  static Group* open(const Place& place, bool keeps);
  // Reopens the kept window, or none when no layout of two or more panes is kept.
  static Group* restored(const Place& fallback);
  // The active pane of the key window, else of the first open window.
  static Browser* current();
  // Every open group in the order its window was made.
  static const std::vector<Group*>& opened();

  // The text form of a place in the kept layout, and its reader (a folder that no longer
  // exists, or text that names nothing, gives the fallback).
  static QString placeString(const Place& place);
  static Place placeFrom(const QString& text, const Place& fallback);

  QWidget* window() const;
  Board* board() const { return board_; }
  const Panes& panes() const { return panes_; }
  // The panes and close dots by pane number; the group owns them, callers only look.
  std::map<qint64, Browser*> browsers() const;
  qint64 next() const { return next_; }
  Browser* active() const override;
  bool keeps() const { return keeps_; }
  Corners* corners() const { return corners_; }
  Ring* ring() const { return ring_; }
  Ring* mark() const { return mark_; }
  PlusButton* right() const { return right_; }
  PlusButton* below() const { return below_; }
  std::map<qint64, PaneClose*> closers() const;
  std::vector<WindowButton*> windowButtons() const;
  // The pane number of a pane of this window.
  std::optional<qint64> idOf(const Browser* browser) const;

  void showWindow();
  void activate(Browser* browser);
  // The object that answers a main-menu action: the active pane when it answers it, else
  // none (the caller goes on along its own chain).
  QObject* supplementalTarget(const QString& action) const;
  // The three commands the group answers itself.
  void addRight();
  void addBelow();
  void closePane();
  static bool answers(const QString& action);  // "addRight:", "addBelow:", "closePane:"

  // --- placement ---
  void place() override;
  void fitMin() override;
  QSizeF minSize() const override;
  QSizeF least(qint64 id) const;
  void cursorRects();

  // --- changing panes ---
  void add(const Place& place, qint64 beside, bool across);
  void addBeside(const Browser* beside, const Place& place, bool across) override;
  void openWindow(const Place& place) override;
  void close(qint64 id);
  void swap(qint64 a, qint64 b);
  void swapHover(Browser* browser, std::optional<QPointF> point);
  void swapDrop(Browser* browser, const QPointF& point);
  std::optional<std::pair<qint64, QRectF>> target(Browser* browser, const QPointF& point) const;
  std::optional<Handle> handle(const QPointF& point) const;
  void drag(const Handle& handle, const QPointF& point);
  void even(const Handle& handle);
  void pointer(std::optional<QPointF> point);

  // --- kept layout ---
  void save() override;

  // --- plus-button menu ---
  // The menu for pane id, adding to the right (across) or below; none without that pane.
  std::unique_ptr<QMenu> menu(qint64 id, bool across);
  void plusForTests(bool across, const std::function<void(QMenu*)>& prepare);
  // What pressing a plus button does.
  void pressPlus(bool across);

  // Room the window may grow into, and whether it is in full screen (tests read these).
  QSizeF room() const;

  // The window's events, handed on by the window.
  void windowResized();
  void windowBecameKey();
  void windowExitedFullScreen();
  void windowEndedLiveResize();
  void windowWillClose();
  // Keeps the frame of the kept window under "main" (outside test mode).
  void saveFrame();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void attach(qint64 id, std::unique_ptr<Browser> browser);
  void showRing(std::optional<std::map<qint64, QRectF>> frames = std::nullopt);
  void placeButtons();
  QRectF bounds() const;
  static bool testMode();
  // Shows the resize cursor for the window edges under the pointer, or none.
  void edgeCursor(Qt::Edges edges);

  Panes panes_;
  std::map<qint64, std::unique_ptr<Browser>> browsers_;
  qint64 next_ = 1;
  GroupWindow* window_ = nullptr;
  Board* board_ = nullptr;
  Corners* corners_ = nullptr;
  Ring* ring_ = nullptr;
  PlusButton* right_ = nullptr;
  PlusButton* below_ = nullptr;
  Ring* mark_ = nullptr;
  // Children of the board as well: cleared before the window goes, so none is deleted twice.
  std::map<qint64, std::unique_ptr<PaneClose>> closers_;
  QPointer<Browser> active_;
  bool keeps_ = false;
  bool clicks_ = false;  // the mouse monitor is installed
  bool placing_ = false;
  std::vector<WindowButton*> buttons_;
  bool closing_ = false;
  std::optional<Qt::CursorShape> edgeCursor_;
};
