#pragma once
// The controller of one pane: it owns the pane's sidebar, top bar, folder column, gallery,
// info panel and file list, keeps its place and history, lists in the background and answers
// every menu, key and drop command that reaches it. The window that holds it is its `group`,
// reached only through `Host`.
//
// Several files carry the bodies: Browser.cpp (state, construction, teardown), BrowserGo.cpp
// (navigation), BrowserLoad.cpp (loading and watching), BrowserDraw.cpp (gallery contents),
// BrowserLayout.cpp (pane layout), BrowserBar.cpp (top bar), BrowserView.cpp (view commands
// and search), and the files named in the sections below.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "actions/Convert.h"
#include "actions/History.h"
#include "actions/Outcome.h"
#include "browser/Commands.h"
#include "browser/Host.h"
#include "browser/Loader.h"
#include "browser/Navigation.h"
#include "browser/FolderColumn.h"
#include "browser/SplitView.h"
#include "files/FolderWatcher.h"
#include "files/Item.h"
#include "files/Listing.h"
#include "files/Place.h"
#include "files/SortBy.h"
#include "kit/BarView.h"
#include "kit/IconButton.h"
#include "kit/Panel.h"
#include "kit/Toast.h"
#include "kit/ToolsView.h"
#include "platform/Queues.h"
#include "thumbs/Draw.h"
#include "thumbs/Probe.h"

#include "views/Gallery.h"
#include "views/GalleryCollection.h"
#include "views/InfoPanel.h"
#include "views/ListRow.h"
#include "views/ListScroll.h"
#include "views/ListView.h"
#include "views/Selection.h"

struct DragInfo;
class QAction;
class QEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class ConvertDesk;
class Preview;

class Browser : public QObject {
  Q_OBJECT
public:
  class PaneView;

private:
  // The pane's one selection; made before the gallery, which shows it.
  std::shared_ptr<Selection> chosen_ = std::make_shared<Selection>();
  // The pane's widgets, each made with its parent, in this order before anything that wires
  // them.
  QPointer<PaneView> view_;  // deleted by the pane unless the window took it first
  SplitView* root_;          // outer split: sidebar panel, main area
  Panel* sidePanel_;         // ground of the sidebar; holds side and sideHide
  ListScroll* side_;         // sidebar list
  IconButton* sideHide_;
  QWidget* main_;  // main area: bar and split
  BarView* bar_;
  SplitView* split_;  // inner split: folder column, gallery, info panel
  Gallery* gallery_;
  InfoPanel* panel_;
  ListScroll* files_;  // the other files, shown under the folder column's folders

public:
  // The pane's root view: after every resize it lays its subviews out and then calls laidOut.
  class PaneView : public QWidget {
  public:
    explicit PaneView(QWidget* parent = nullptr);
    std::function<void()> laidOut = [] {};
    QWidget* fill = nullptr;  // the view that covers the whole pane

  protected:
    void resizeEvent(QResizeEvent* event) override;
  };

  // What the pane holds now, copied out for those who watch it from outside (tests, the
  // self-check harness). Parts of the pane add what they keep.
  struct State {
    Place place;
    QString search;  // the active search; empty means none
    // Of the last listing that arrived: counted, not copied, since a snapshot may be taken
    // often on a folder of tens of thousands of items.
    std::size_t listedFiles = 0;
    std::size_t listedMedia = 0;
    std::optional<QString> problem;          // why the place could not be listed
    std::size_t media = 0;                   // what the gallery draws from
    bool inside = false;                     // newest-media mode
    int filter = 0;                          // 0 all, 1 pictures, 2 videos
    std::optional<QString> only;             // the chosen type tab
    int turn = 0;                            // generation of the listing
    bool arrived = true;                     // the listing of the current turn has arrived
    int arrivals = 0;                        // listings applied so far
    int busy = 0;                            // file actions running
    std::optional<QString> status;           // the text the status toast shows now
    QString watched;                         // the path the folder watcher watches; empty when none
    const FolderWatcher* watcher = nullptr;  // identity only: which watcher runs now
    bool lateReload = false;                 // a delayed newest-media reload is pending
    bool lookingDue = false;                 // "Looking…" shows if the listing is not in by the pause
    Selection selection;                     // the gallery's or the file list's choice, and what follows a load
    Navigation::History<Place> visits;       // Back and Forward
  };

  // What the pane is given to work with; the defaults are the real ones.
  struct Services {
    Loader::Lister lister = &Loader::list;  // lists and searches places, on a worker
  };

  // info: none follows the setting "info"; true or false shows or hides the info panel
  // without changing the setting.
  explicit Browser(const Place& place, std::optional<bool> info = std::nullopt);
  Browser(const Place& place, std::optional<bool> info, Services services);
  ~Browser() override;
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // ---- for the window that holds the pane (src/app) ----
  static const std::vector<Browser*>& all();  // the live panes, oldest first
  const Place& place() const { return place_; }
  std::optional<QUrl> folder() const;  // none for a tag, Recents or while searching
  // The window now holding the pane, or none.
  Host* host() const { return group_.data(); }
  void attach(Host* group) { group_ = group; }
  PaneView* view() const { return view_.data(); }
  QWidget* window() const;  // none while the view is in no window
  BarView* bar() const { return bar_; }
  Gallery* gallery() const { return gallery_; }
  int busy() const { return busy_; }  // file actions running
  // chooseAfter: the paths the new place's first listing chooses.
  void go(const Place& place, bool record = true, const QSet<QString>& chooseAfter = {});
  void closed();
  void tell(const QString& title, const QString& text);
  // With --timing, writes the gallery's and the searches' timing lines too.
  void logTimings();
  void drawBar();
  void hideInfo();
  QSizeF least() const;
  bool sideHidden() const;
  std::unique_ptr<QMenu> sortMenu();
  bool validateMenuItem(QAction* item);

  // ---- for the self-check harness (src/checks) ----
  ListScroll* side() const { return side_; }
  FolderColumn& column() const { return *column_; }
  std::vector<Item> selection() const;
  bool infoShown() const;
  void showSide(bool show, bool save);
  void showRail(bool show, bool save);
  QString debugFrames() const;
  void look(const QString& text);  // searches for the text
  void bin(const std::vector<Item>& items);
  void convert(const std::vector<Item>& items, Convert::Format format, double quality, std::optional<int> maxW,
               std::optional<int> maxH);
  void setTag(const QString& tag, bool on, const std::optional<std::vector<Item>>& items = std::nullopt);
  std::unique_ptr<QMenu> contextMenu();
  std::unique_ptr<QMenu> tileMenu(QWidget* anchor);
  // True when nothing the pane started is still on its way: the listing of its turn has
  // arrived and is shown (the gallery publishes a fill at once), the folder column's reads and
  // counts are in, no file action of the pane runs, the gallery has the facts of what it shows
  // and the pictures and frames of the tiles on screen, a preview window the pane fills has
  // loaded, and an open conversion sheet shows its estimate.
  bool idle() const { return awaited().isEmpty(); }
  // What the pane still waits for, in words; empty when idle.
  QStringList awaited() const;

  // ---- for the pane's own parts (its menus and action road) ----
  bool showsNewestInside() const { return inside; }  // the media are the newest found below
  bool canGroup() const;
  std::unique_ptr<QMenu> tagMenu();
  std::unique_ptr<QMenu> openWithMenu(const std::vector<Item>& items);
  void load(bool keep);

  // ---- for watching the pane from outside (tests, benchmarks) ----
  State state() const;
  // The listing of the current turn has arrived (benchmarks time their loads by it).
  bool arrived() const { return loader_->arrived(); }
  int arrivals() const { return arrivals_; }  // listings applied so far
  ListScroll* files() const { return files_; }
  Preview& preview() const { return *preview_; }
  // Shared by every pane: the queue file actions run on ("redave-rodaza.actions"), and the
  // steps Undo and Redo take.
  static Queues::Serial& work();
  static History& history();
  void changed(const QStringList& paths);  // the folder watcher saw these paths change
  std::unique_ptr<QMenu> folderMenu(const Item& item, bool fixed);

private:
  // ---- commands: run through the command table (Commands::run), so a menu item, a key, a
  // quick action and the self-check harness all reach one the same way ----
  friend std::span<const Commands::Command> Commands::table();
  // navigation (BrowserGo.cpp)
  void goBack(QObject* sender = nullptr);
  void goForward(QObject* sender = nullptr);
  void goUp(QObject* sender = nullptr);
  void newFolder(QObject* sender = nullptr);
  // pane layout (BrowserLayout.cpp)
  void showInfo(bool show, bool save);
  void toggleSide(QObject* sender = nullptr);
  void toggleRail(QObject* sender = nullptr);
  // view commands and search (BrowserView.cpp)
  void toggleInfo(QObject* sender = nullptr);
  void toggleHidden(QObject* sender = nullptr);
  void showAll(QObject* sender = nullptr);
  void showPictures(QObject* sender = nullptr);
  void showVideos(QObject* sender = nullptr);
  void larger(QObject* sender = nullptr);
  void smaller(QObject* sender = nullptr);
  void find(QObject* sender = nullptr);
  // on the selection (BrowserCommands.cpp)
  void binSelection(QObject* sender = nullptr);
  void duplicateSelection(QObject* sender = nullptr);
  void moveSelection(QObject* sender = nullptr);
  void compressSelection(QObject* sender = nullptr);
  void pdfSelection(QObject* sender = nullptr);
  void convertSelection(QObject* sender = nullptr);
  void groupSelection(QObject* sender = nullptr);
  void downloadSelection(QObject* sender = nullptr);
  void openSelection(QObject* sender = nullptr);
  void showInFinder(QObject* sender = nullptr);
  void showFolderOf(QObject* sender = nullptr);
  void showInNewPane(QObject* sender = nullptr);
  // undo and redo (BrowserUndo.cpp)
  void undoStep(QObject* sender = nullptr);
  void redoStep(QObject* sender = nullptr);
  // copy and paste (BrowserPaste.cpp)
  void copy(QObject* sender = nullptr);
  void copyPath(QObject* sender = nullptr);
  void paste(QObject* sender = nullptr);
  void pasteMove(QObject* sender = nullptr);
  // renaming (BrowserRename.cpp)
  void renameSelection(QObject* sender = nullptr);
  // tint (BrowserTags.cpp)
  void toggleTint(QObject* sender = nullptr);
  // Quick Look (Preview)
  void toggleQuickLook(QObject* sender = nullptr);

signals:
  // The pane has become idle (see idle()); sent once the work that ended has been applied.
  void settled();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // shared statics
  static QString real(const QString& path);
  // navigation (BrowserGo.cpp)
  void newWindow(const Place& place);  // `Browser.new`: through the window that holds the pane
  // loading and watching (BrowserLoad.cpp)
  void timing(const QString& text);
  // gallery contents (BrowserDraw.cpp)
  // The gallery's selection changed: it takes the pane's selection when it chose something
  // or already held it, and the info panel and Quick Look follow.
  void selectionChanged();
  std::optional<Draw::Ground> groundOf(const Item& item) const;
  // pane layout (BrowserLayout.cpp)
  void layoutMain();
  void redrawAll();
  // top bar (BrowserBar.cpp)
  static QString diskName();
  // view commands and search (BrowserView.cpp)
  void searched();
  void slid();
  void textChanged(const QString& text);  // the search field's text changed
  // The slider position for a height, and back.
  static double sliderFor(double height);
  static double heightFor(double slider);
  bool searchKey(QKeyEvent* event);  // the search field's command keys; true when handled
  // The picture height stored under "height", within 90 to 900 (262 when missing).
  static double storedHeight();
  // sidebar (BrowserSide.cpp, lists)
  std::unique_ptr<QMenu> sideMenu(const std::optional<ListRow>& row);
  void drawSide();
  void sideChanged();
  void sideClick(const ListRow& row);
  bool sideDrop(const DragInfo& info, const std::optional<ListRow>& row, std::optional<int> gap);
  // file list and selection (BrowserFiles.cpp, lists)
  // Opens the items: one folder is shown here, the rest each in its own app or window.
  void open(const std::vector<Item>& items);
  // The file list takes the selection with these paths (the gallery lets go of its tiles).
  void chooseFiles(const QSet<QString>& paths);
  void drawFiles();
  bool fileKey(QKeyEvent* event);
  void fileClick(const ListRow& row, std::optional<Qt::KeyboardModifiers> modifiers);
  // The user chose in the gallery: a choice pending for the next listing no longer applies.
  void forgetAfterLoad();
  // action road (BrowserRoad.cpp, commands)
  // What a command acts on: the selection, else the folder shown.
  std::vector<Item> subject() const;
  // The next listing chooses these items (when they lie in the shown folder).
  void chooseAfterLoad(const std::vector<QUrl>& urls);
  void moved(const std::vector<Moved>& moves);
  // commands on the selection (BrowserCommands.cpp, commands)
  void makeFolder(const QUrl& in);
  // copy, paste and drop landing (BrowserPaste.cpp, commands)
  std::vector<QUrl> pasteURLs() const;
  void put(const std::vector<QUrl>& urls, const QUrl& folder, bool copy);
  // Lands a drop into the folder; true when it was taken.
  bool take(const DragInfo& info, const QUrl& folder);
  bool takePromises(const DragInfo& info, const QUrl& folder);
  // renaming (BrowserRename.cpp, commands)
  void renameFolder(const QString& path);
  // tags, folder colours and tint (BrowserTags.cpp, commands)
  QAction* colourMenu(const QUrl& folder);
  void setColour(std::optional<int> colour, const QUrl& folder);
  void applyTint();
  void coloursChanged();

  // Wiring of the views' closures, one per owner of that behaviour.
  void wireSide();    // lists
  void makeColumn();  // lists
  void wireFiles();   // lists
  void wireGallery();
  void wirePanel();

  // navigation
  void back(const Place& to);
  // loading
  void wireLoader();
  // Shows a listing that has arrived: `keep` for a reload in place.
  void showListing(Loader::Arrival arrival);
  void settle();
  void clearShown();  // empties the gallery, file list and info panel of the place left
  // gallery contents
  // The stored "sort" text; none when the setting is missing or not text.
  static std::optional<QString> storedSort();
  void draw(bool keep);
  void setFilter(int filter, std::optional<QString> type);
  void showChoice();
  void say(const std::optional<QString>& text, double seconds);
  // search
  void clearSearch();
  // action road (commands)
  void run(const QString& statusText, std::function<Outcome()> work, std::function<void(const Outcome&)> then);
  void made(const QString& statusText, const QString& title, std::function<std::vector<QUrl>()> work);
  void turnBack(bool undo);
  void rename(const Item& item, const QString& name);

  void dividerMoved(SplitView* view, std::optional<int> divider);
  // Redraws what shows the accent colour, which is read at drawing time.
  void redrawAccented();
  // Called when a piece of background work has been applied: sends settled() once the pane
  // is idle, after the event at hand is done.
  void ended();

  std::unique_ptr<FolderColumn> column_;
  std::unique_ptr<Preview> preview_;
  Navigation::History<Place> visits_;
  std::unique_ptr<Loader> loader_;
  Place place_;
  QString search;                 // the active search; empty means none
  Listing::Result listing;        // the last listing that arrived
  ItemList media = shareItems();  // what the gallery draws from, shared with it
  bool inside = false;            // newest-media mode
  int filter = 0;                 // 0 all, 1 pictures, 2 videos
  std::optional<QString> only;    // the chosen type tab
  QElapsedTimer started;          // since the last navigation or search began
  std::optional<QString> status;  // the text the status toast shows now
  int busy_ = 0;
  QPointer<Host> group_;        // the window holding the pane; set when it is attached
  QPointer<ConvertDesk> desk_;  // the open conversion sheet's controls
  int arrivals_ = 0;
  // A timed text to show once the next listing has settled (settling clears the toast).
  std::optional<std::pair<QString, double>> sayAfterSettle_;
  std::optional<SortBy> mediaSorted_;  // the order `media` is in, when it was sorted on arrival
  // The listing's media are held once, in `media` (the listing's own list stays empty): for
  // each in the order it was listed, its place there; empty while both orders are one.
  std::vector<std::uint32_t> arrival_;
  const Item& listedMedia(std::size_t i) const { return arrival_.empty() ? (*media)[i] : (*media)[arrival_[i]]; }
  std::vector<Item> listedMedia() const;
  QMetaObject::Connection focusWatch_;
  bool endedQueued_ = false;
};
