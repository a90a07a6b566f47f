// The folder column in the pane: what it asks of the pane, and what the pane does when it says
// something happened.
#include "browser/Browser.h"
#include "browser/FolderColumn.h"

// The functions handed to the column hold the pane through a QPointer, since nothing disconnects a
// plain std::function when the pane goes. The signal connections below can capture this, because
// Qt drops them together with their receiver.
void Browser::makeColumn() {
  QPointer<Browser> self(this);
  FolderColumn::Pane p;
  p.folder = [self]() -> std::optional<QUrl> { return self ? self->folder() : std::nullopt; };
  p.found = [self] {
    if (!self) return FolderColumn::Found{};
    return FolderColumn::Found{self->listing.folders, !self->search.isEmpty()};
  };
  // No value means the folder's listing is not there yet, or no folder is shown; an empty vector
  // means a listed folder without subfolders. The column must be able to tell these apart.
  p.listed = [self]() -> std::optional<std::vector<Item>> {
    if (!self || !self->folder() || !self->loader_->listed()) return std::nullopt;
    return self->listing.folders;
  };
  // With fewer than two views arranged in the split there is no width to divide, so none is given.
  // Otherwise it is the width of the whole split, not of the column.
  p.room = [self]() -> std::optional<double> {
    if (!self || self->split_->arranged().size() < 2) return std::nullopt;
    return double(self->split_->width());
  };
  p.folderMenu = [self](const Item& item, bool head) -> std::unique_ptr<QMenu> {
    return self ? self->folderMenu(item, head) : nullptr;
  };
  p.take = [self](const DragInfo& info, const QUrl& folder) { return self && self->take(info, folder); };
  p.otherKey = [self](QKeyEvent* event) { return self && self->gallery_->key(event); };
  p.diskName = diskName();
  column_ = std::make_unique<FolderColumn>(std::move(p), files_);

  FolderColumn* c = column_.get();
  connect(c, &FolderColumn::chosen, this, [this](const QUrl& url) { go(Place::folder(url), true, {}); });
  connect(c, &FolderColumn::upChosen, this, [this] { goUp(); });
  connect(c, &FolderColumn::renameAsked, this, &Browser::renameFolder);
  connect(c, &FolderColumn::newFolderAsked, this, [this] { newFolder(); });
  connect(c, &FolderColumn::tabbed, this, [this] {
    // Focus moves only while the pane is in a window.
    if (window()) gallery_->view->setFocus(Qt::TabFocusReason);
  });
  connect(c, &FolderColumn::read, this, [this] {
    // A folder made just now is renamed once its row is there.
    if (chosen_->renameAfterLoad()) settle();
    ended();
  });
  connect(c, &FolderColumn::drawn, this, &Browser::ended);
  connect(c, &FolderColumn::counted, this, &Browser::ended);
  connect(c, &FolderColumn::fitted, this, [this](double width) { split_->setPosition(width, 0); });
  c->view()->hideButton()->press = [self] {
    if (self) self->showRail(false, true);
  };
}
