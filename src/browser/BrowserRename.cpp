// Renaming in place on tiles, file-list rows and folder rows, with the question about the
// file's ending.
#include "browser/Browser.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>

#include "actions/FileActions.h"
#include "browser/Road.h"
#include "browser/RoadSteps.h"
#include "views/GalleryCollection.h"
#include "views/TileView.h"
#include "platform/Paths.h"

using Paths::pathOf;

// With no selection the shown folder is renamed, and with more than one item nothing happens. A
// single item is edited where it is shown, and both editors hand the typed name to rename().
void Browser::renameSelection(QObject*) {
  const std::vector<Item> items = selection();
  if (items.empty()) {
    if (auto f = folder()) renameFolder(pathOf(*f));
    return;
  }
  if (items.size() != 1) return;
  const Item item = items.front();
  QPointer<Browser> self(this);
  if (chosen_->inGallery()) {
    int index = -1;
    for (int i = 0; i < int(gallery_->items().size()); ++i)
      if (gallery_->items()[size_t(i)].path() == item.path()) index = i;
    // An item that is not among the gallery's items falls through to the file list below.
    if (index >= 0) {
      // The order matters: scroll to the item, lay out the tiles, then ask for the tile. If there
      // is still none, the request is dropped.
      gallery_->reveal(index);
      gallery_->view->layoutTiles();  // the tile must exist now
      TileView* tile = gallery_->tile(index);
      if (!tile) return;
      tile->edit([self, item](std::optional<QString> name) {
        if (!self) return;
        // The keyboard goes back to the gallery whether or not a name was given; no name means
        // there is nothing to rename.
        if (self->window()) self->gallery_->view->setFocus(Qt::OtherFocusReason);
        if (name) self->rename(item, *name);
      });
      return;
    }
  }
  files_->list()->edit(item.path(), item.kind == Kind::folder, [self, item](std::optional<QString> name) {
    if (self && name) self->rename(item, *name);
  });
}

void Browser::renameFolder(const QString& path) {
  const auto item = Item::init(path);
  // The name is typed in the folder's row, so a path that gives no item, or that the column does
  // not show, cannot be renamed here.
  if (!item || !column_->shows(path)) return;
  QPointer<Browser> self(this);
  const Item it = *item;
  column_->edit(path, it.kind == Kind::folder, [self, it](std::optional<QString> name) {
    if (self && name) self->rename(it, *name);
  });
}

void Browser::rename(const Item& item, const QString& name) {
  if (name == item.name) return;
  QPointer<Browser> self(this);
  // The work is kept in a function because it may run at once or only after the question about the
  // ending is answered. It captures copies, as the caller's item may be gone by then.
  auto apply = [self, item](const QString& typed) {
    if (!self) return;
    const QUrl url = item.url();
    const QString old = item.name;
    self->run(
        QStringLiteral("Renaming…"),
        [url, typed] {
          Outcome o;
          try {
            if (auto m = FileActions::rename(url, typed)) o.moved.push_back(*m);
          } catch (const std::exception& e) {
            o.problems << FileActions::plain(e);
          }
          return o;
        },
        [self, old](const Outcome& o) {
          // Covers both a failure and a rename that returned no move: neither leaves a step in the
          // history.
          if (o.moved.empty()) return;
          const Moved m = o.moved.front();
          history().did(QStringLiteral("Rename of %1").arg(old), Step::moved({m}));
          RoadSteps::followMoves({m});
          if (!self) return;
          // The rename may have changed the path of the folder on show. With /a/b/c open and /a/b
          // renamed to /a/x, the pane has to go to /a/x/c, since a reload of the old path would
          // find nothing.
          if (self->place_.isFolder())
            if (auto now = Road::below(pathOf(self->place_.url()), m)) {
              self->go(Place::folder(QUrl::fromLocalFile(*now)), false, {});
              return;
            }
          self->chosen_->chooseAfterLoad({pathOf(m.to)});
        });
  };
  // No question means the ending needs no decision, and the typed name is used as it is.
  const auto question = Road::ending(item.name, name, item.kind == Kind::folder);
  if (!question) {
    apply(name);
    return;
  }
  auto* box = new QMessageBox(window());
  box->setObjectName(QStringLiteral("ending"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->setText(question->message);
  box->setInformativeText(QStringLiteral("Apps use the ending to know what kind of file it is."));
  QPushButton* keep = box->addButton(question->keep, QMessageBox::AcceptRole);
  QPushButton* other = box->addButton(question->other, QMessageBox::DestructiveRole);
  box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  // Return picks the button that keeps the ending.
  box->setDefaultButton(keep);
  const Road::Ending q = *question;
  // open() does not wait, so this runs after rename() has returned and must own copies of the
  // question and the work. Cancel matches neither button, so nothing is renamed.
  QObject::connect(box, &QMessageBox::buttonClicked, box, [keep, other, q, apply](QAbstractButton* b) {
    if (b == keep)
      apply(q.keepName);
    else if (b == other)
      apply(q.otherName);
  });
  box->open();
}
