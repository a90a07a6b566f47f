#pragma once
// The picture gallery of one pane: the tool strip, the scrolling tiles in justified rows, a
// headline, an empty-state text with an optional button, the pane's status pill and the drop
// border. The pane hands it items with fill(); the gallery probes missing media facts in the
// background, lays the rows out, dresses the visible tiles, keeps the selection and scroll
// position across refills when asked, and answers keys, clicks, menus and drops by telling
// its pane through the closures in `pane`.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/Item.h"
#include "thumbs/Probe.h"
#include "thumbs/Thumbs.h"
#include "views/DragInfo.h"
#include "views/RowsLayout.h"
#include "views/Selection.h"
#include "views/TileView.h"

class GalleryCollection;
class MoreButton;
class Panel;
class QAbstractScrollArea;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class Toast;
class ToolsView;

class Gallery : public QWidget {
public:
  // What the gallery reads through, the real readers unless tests give their own.
  struct Services {
    std::function<MediaInfo(const Item&)> probe = Probe::info;  // media facts, on worker threads
    TileView::Services tiles;                                   // the thumbnail engine and the video scrubbers
  };
  // chosen: the selection it shows, the pane's; a selection of its own when none is given.
  explicit Gallery(QWidget* parent = nullptr, std::shared_ptr<Selection> chosen = nullptr);
  Gallery(QWidget* parent, Services services, std::shared_ptr<Selection> chosen = nullptr);
  ~Gallery() override;

  // The owning pane, held weakly: once it is gone, nothing in `pane` is called.
  QPointer<QObject> browser;
  // What the gallery asks of its pane. Each is set by the pane; unset ones are skipped.
  struct Pane {
    std::function<void()> selectionChanged;  // the tiles chosen changed
    std::function<void()> choosing;          // a key or a press: the user chooses here
    std::function<void(const std::vector<Item>&)> open;
    // The menus: new menus that the gallery pops up and deletes once they close.
    std::function<std::unique_ptr<QMenu>(MoreButton* button)> tileMenu;
    std::function<std::unique_ptr<QMenu>()> contextMenu;  // for the selection, or the empty area
    std::function<void()> renameSelection;
    std::function<void()> focusRail;
    std::function<void()> toggleQuickLook;
    std::function<std::optional<QUrl>()> folder;                         // the shown folder; none for searches
    std::function<bool(const DragInfo& info, const QUrl& folder)> take;  // lands a drop
    std::function<void()> ended;                                         // a piece of the work idle() counts has ended
  } pane;

  // The tiles; it is also the scroll area (`scroll` is the same object).
  GalleryCollection* view;
  QAbstractScrollArea* scroll;
  RowsLayout grid;
  ToolsView* tools;
  Panel* ground;  // behind everything
  Toast* toast;
  QLabel* headline;
  QLabel* empty;
  QPushButton* emptyButton;

  // The items in display order (shared with the pane that filled it, and with the probe).
  const std::vector<Item>& items() const { return *items_; }
  std::function<std::optional<QString>(const Item&)> folderOf = [](const Item&) { return std::optional<QString>(); };
  bool labelled = false;
  // Ratios that tiles reported from their thumbnails, by path; facts known other than through
  // Probe's own cache (given, or read by another `probe`), by Item::key. The facts Probe
  // reads stay in its cache alone: a large folder's facts are held once. Neither is emptied.
  QHash<QString, double> shapes;
  QHash<QString, MediaInfo> infos;
  int generation = 0;
  double lastWidth = 0;
  bool relayoutSoon = false;
  // Receives timing texts (the pane sets it under --timing).
  std::function<void(const QString&)> timing;
  // The type-to-select text and the time of its last key.
  QString typed;
  QDateTime typedAt = Item::distantPast();

  // How often a long probe hands what it found to the rows.
  static constexpr int mergeEveryMs = 250;
  static constexpr int reshapeAfterMs = 120;
  static constexpr int typingPauseMs = 900;

  // Shows the items at once (also an empty list, to clear), shaped by what is known; media
  // facts probed in the background reshape the rows as they come. keep: keep the selection
  // (by path) and the scroll anchor. done runs once the items are shown, before fill returns.
  void fill(ItemList items, std::optional<QString> title, bool labelled,
            std::function<std::optional<QString>(const Item&)> folder, bool keep, std::function<void()> done = {});
  void fill(std::vector<Item> items, std::optional<QString> title, bool labelled,
            std::function<std::optional<QString>(const Item&)> folder, bool keep, std::function<void()> done = {});
  // The empty-state text (hidden when empty) and an optional button with its action.
  void say(const QString& text, const std::optional<QString>& button = std::nullopt, std::function<void()> action = {});
  // The probed facts of an item, none when not probed.
  std::optional<MediaInfo> info(const Item& item) const;
  // Nothing the gallery shows is still on its way: the facts of the last fill are in and its
  // rows reshaped, and every tile on screen has its picture (or its type icon) or frame.
  bool idle() const;

  // Wanted row height; setting another value lays out again keeping the scroll anchor.
  double target() const { return target_; }
  void setTarget(double height);
  // Recomputes the rows, keeping the scroll anchor.
  void relayout();

  // The selection it shows: its tiles, keyboard lead and anchors (the pane's whole choice).
  Selection& selection() { return *chosen_; }
  const Selection& selection() const { return *chosen_; }
  // Selection (item indexes, ascending) and the items at them.
  std::vector<int> selected() const;
  std::vector<Item> selectedItems() const;
  // Exactly these indexes; show reveals the first of the list. Tells the pane.
  void select(const std::vector<int>& indexes, bool show);
  // The items with these paths; false when none matched.
  bool select(const QSet<QString>& paths);
  // Scrolls so that the item with its caption is visible.
  void reveal(int i);
  // The tile on screen for an index.
  TileView* tile(int i) const;
  void open(int i);
  void more(int i, MoreButton* button);
  // Handles a key; false means not handled and the caller passes it on.
  bool key(QKeyEvent* event);

  // The item at the visible top and its distance from it, to keep across a relayout.
  using Anchor = std::optional<std::pair<QString, double>>;
  Anchor anchor() const;
  void restore(const Anchor& anchor);

  // Used by the collection view.
  void dress(TileView* tile, int i);
  // Makes the pictures of an item not yet on screen, for a tile of that frame; none when it
  // is not worth it ahead of time.
  Thumbs::Op prefetch(int i, const QRect& frame) const;
  bool paneAlive() const { return !browser.isNull(); }
  // The border shown while a drop is possible.
  void setLit(bool lit);
  bool lit() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

private:
  struct Fill;
  void publish(ItemList items, std::vector<double> ratios, std::optional<QString> title, bool labelled,
               std::function<std::optional<QString>(const Item&)> folder, bool keep);
  void collect(const std::shared_ptr<Fill>& fill);
  void merge(const std::shared_ptr<Fill>& fill);
  // The shape an item is laid out with: its facts' when known, else a tile's report, else
  // one estimated from its kind.
  double ratioOf(const Item& item, const std::optional<MediaInfo>& facts) const;
  void compute();
  void layOut(std::vector<double> ratios);
  void place();
  void relayoutKeeping();
  void scrollTo(double y);
  double visibleTop() const;
  double visibleHeight() const;

  ItemList items_ = shareItems();
  std::function<MediaInfo(const Item&)> probe_;
  std::shared_ptr<Selection> chosen_;
  double target_ = 262;
  std::function<void()> emptyAction_;
  QWidget* border_;
  // The generation probes compare with, so an overtaken probe stops early.
  std::shared_ptr<std::atomic<int>> live_;
  // A piece of the work idle() counts has ended: the pane hears of it.
  void ended() const;

  std::shared_ptr<Fill> probing_;  // the last fill's probe, until its last facts are merged
};
