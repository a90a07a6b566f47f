#pragma once
// The folder column of a pane: the head row that leads up, the shown folder among its siblings
// with the expanded folders open below them (or the folders a search, tag or Recents found),
// and the entry counts that arrive after the rows. It reads the disk and makes its rows on
// workers, each under its own turn, so an overtaken read or drawing changes nothing; the main
// thread only shows the rows and fits the column's width to them. The pane answers
// what it asks through the closures it is given and hears what happened through its signals.
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "browser/RailRows.h"
#include "browser/RailView.h"
#include "files/Item.h"
#include "views/ListGeometry.h"
#include "views/ListRow.h"
#include "views/ListScroll.h"

struct DragInfo;
class QKeyEvent;
class QMenu;
class QWidget;

class FolderColumn : public QObject {
  Q_OBJECT
public:
  // The reads made on a worker: the real disk unless a test holds or changes them. All are
  // called off the main thread.
  struct Reads {
    std::function<std::vector<Item>(const QUrl&)> subfolders;
    std::function<std::optional<int>(const QString&)> count;   // none: the folder cannot be opened
    std::function<std::optional<int>(const QString&)> colour;  // the folder colour of a path
    std::function<bool(const Item&)> hidden;
    static Reads disk();
  };

  // The folders of the last listing, shown while the pane shows no folder.
  struct Found {
    std::vector<Item> folders;
    bool searching = false;  // found by a search, not a tag or Recents
  };

  // What the column asks of its pane, always on the main thread.
  struct Pane {
    // The shown folder; none for a tag, Recents or while searching.
    std::function<std::optional<QUrl>()> folder = [] { return std::optional<QUrl>(); };
    std::function<Found()> found = [] { return Found{}; };
    // The shown folder's subfolders from the pane's listing of it, once that has arrived; none
    // while it is on its way (the pane calls listed() when it comes). Unset: the column reads
    // the shown folder itself.
    std::function<std::optional<std::vector<Item>>()> listed;
    // The width of the split the column sits in; none while it is not arranged yet.
    std::function<std::optional<double>()> room = [] { return std::optional<double>(); };
    std::function<std::unique_ptr<QMenu>(const Item& folder, bool head)> folderMenu =
        [](const Item&, bool) -> std::unique_ptr<QMenu> { return nullptr; };
    // Takes a drop into the folder; true when it was taken.
    std::function<bool(const DragInfo&, const QUrl& folder)> take = [](const DragInfo&, const QUrl&) { return false; };
    // The keys the column leaves to the gallery (typing selects there); true when handled.
    std::function<bool(QKeyEvent*)> otherKey = [](QKeyEvent*) { return false; };
    QString diskName;  // the title of the head row when the parent is "/"
  };

  // files is the pane's file list, shown under the folders; the column only places it.
  FolderColumn(Pane pane, ListScroll* files, Reads reads = Reads::disk(), QObject* owner = nullptr);
  ~FolderColumn() override;
  FolderColumn(const FolderColumn&) = delete;
  FolderColumn& operator=(const FolderColumn&) = delete;

  RailView* view() const { return view_.get(); }
  ListScroll* folders() const { return folders_; }  // the folder rows
  ListScroll* head() const { return head_; }        // the head row that leads up

  // Reads the siblings and the expanded folders again (at once draws found folders instead).
  void load();
  // Draws the rows again from what was read, and counts the folders not counted yet. The rows
  // are made on a worker (which reads the colours and hidden flags of folders read since) and
  // shown when they come.
  void draw();
  // Folder colours changed: they are read again and the rows drawn.
  void coloursChanged();
  // The pane's listing arrived: a read waiting for it ends, and a read one takes its folders.
  void listed();
  // Opens a folder in the tree; it shows open after the next read.
  void expand(const QString& path);
  // Folders changed on disk: those shown, the shown folder's parent and the expanded ones lose
  // their counts, and the column reads again when any did.
  void changed(const QStringList& paths, const QString& shown);
  // Forgets every count (hidden files were switched); counts on their way are dropped.
  void forgetCounts();
  // Moves the column to the width its rows need, unless it is hidden.
  void fit();
  // Lays the column out once, after the event at hand, however many asked.
  void layOut();
  // Makes the folder list the focus of the window it is in.
  void focus();
  // Whether a folder row has this path.
  bool shows(const QString& path) const;
  // Starts renaming the folder row of this path in place; done gets the typed name, or none.
  void edit(const QString& path, bool isFolder, std::function<void(std::optional<QString>)> done);
  // The keys of both lists; true when handled.
  bool key(QKeyEvent* event);

  // Whether the read of the current turn, the rows last asked for and every count asked for
  // are in.
  bool idle() const;
  // Whether the column is moving its own divider now (such a width is not the user's).
  bool fitting() const { return fitting_; }
  const QSet<QString>& expanded() const { return rows_.open; }
  const QHash<QString, int>& counts() const { return rows_.counts; }

signals:
  void chosen(const QUrl& folder);  // a folder row was clicked or reached by an arrow key
  void upChosen();                  // the head row was clicked, or Left pressed
  void renameAsked(const QString& path);
  void newFolderAsked();
  void tabbed();              // Tab: the gallery takes the keys
  void read();                // the read of the current turn is in and drawn
  void drawn();               // rows drawn again without a read are shown
  void counted();             // counts arrived and are shown
  void fitted(double width);  // the column asks its divider to move to this width

protected:
  bool event(QEvent* event) override;

private:
  static QEvent::Type finishType();
  std::unique_ptr<QMenu> menu(const std::optional<ListRow>& row);
  void count(const QStringList& paths);
  void finish(int turn);
  // Shows rows made on a worker and counts the folders of paths (theirs, but the head row's);
  // needs are the rows' RailRows::titleNeeds.
  void show(std::vector<ListRow> all, const QStringList& paths, std::vector<double> needs);
  void wire(ListView* list);

  Pane pane_;
  Reads reads_;
  // The column's own; a pane that arranges it in its split takes it out before the split goes.
  std::unique_ptr<RailView> view_;
  QPointer<ListScroll> folders_;
  QPointer<ListScroll> head_;
  // The folders beside the shown one, as last read; shared with the workers that make rows.
  std::shared_ptr<const std::vector<Item>> siblings_;
  RailRows::State rows_;             // expanded folders, subfolders read, facts and counts
  QSet<QString> counting_;           // folders whose counts are on their way
  int turn_ = 0;                     // generation of the reads
  int readTurn_ = 0;                 // the read that arrived last
  int waitingTurn_ = 0;              // a read that is in and waits for the pane's listing
  int drawTurn_ = 0;                 // generation of the drawings
  int drawnTurn_ = 0;                // the drawing shown last
  bool announce_ = false;            // a read is in: say so when its rows are shown
  int countTurn_ = 0;                // generation of the counts: forgetting them starts a new one
  int countsMade_ = 0;               // how often counts arrived, so rows made meanwhile take them
  std::vector<double> folderNeeds_;  // the folder rows' widths without counts, as shown
  double headNeed_ = 0;
  std::unique_ptr<ListGeometry::Measure> countWidths_;
  double countSize_ = 0;
  bool fitting_ = false;
};
