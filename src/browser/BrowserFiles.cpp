// The file list under the folder tree, the pane's one selection, and opening items.
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include "browser/Browser.h"
#include "browser/FileList.h"
#include "browser/RailView.h"
#include "browser/SideRows.h"
#include "files/Listing.h"
#include "kit/Theme.h"
#include "views/ListScroll.h"

// Each handler holds the pane through a QPointer, so a list event that comes after the pane has
// gone does nothing. Clicks, double clicks, menus and drags all change the choice through
// fileClick(), which keeps one path for every mouse choice.
void Browser::wireFiles() {
  QPointer<Browser> self(this);
  ListView* l = files_->list();
  l->click = [self](ListRow row, std::optional<Qt::KeyboardModifiers> modifiers) {
    if (self) self->fileClick(row, modifiers);
  };
  l->doubleClick = [self](ListRow row) {
    if (!self) return;
    self->fileClick(row, std::nullopt);  // choose only this row
    self->open(self->selection());
  };
  l->menuFor = [self](std::optional<ListRow> row) -> std::unique_ptr<QMenu> {
    if (!self || !row) return nullptr;
    // A menu opened on a row outside the choice chooses that row first; one opened on a chosen row
    // keeps the whole choice. While the choice is in the gallery the row is clicked anyway, since
    // selection() would otherwise return tiles.
    if (!self->chosen_->rows().contains(row->id) || self->chosen_->inGallery()) self->fileClick(*row, std::nullopt);
    return self->contextMenu();
  };
  l->dragURLs = [self](ListRow row) -> QList<QUrl> {
    if (!self) return {};
    // The same rule as for the menu: dragging one of three chosen rows takes all three, dragging
    // any other row takes just that one.
    if (!self->chosen_->rows().contains(row.id) || self->chosen_->inGallery()) self->fileClick(row, std::nullopt);
    QList<QUrl> urls;
    for (const Item& i : self->selection()) urls << i.url();
    return urls;
  };
  l->keys = [self](QKeyEvent* event) { return self && self->fileKey(event); };
}

// The rows are built with the filter and type that draw() also hands to the gallery, so both
// narrow the same listing.
void Browser::drawFiles() {
  const std::vector<Item> shown = FileList::shown(listing.files, filter, only);
  const bool ruled = folder().has_value() || !listing.folders.empty();
  std::optional<QString> at;
  if (place_.isFolder()) at = place_.url().toLocalFile();
  const QFont headFont = Theme::font(13, Theme::Weight::medium);
  const QString title = Theme::middle(FileList::title(at, !search.isEmpty(), diskName(), SideRows::binPath()),
                                      column_->view()->width() - 40, headFont);
  // Setting the rows comes before the column is laid out, as their number decides how much room
  // the list needs.
  files_->list()->setRows(FileList::rows(shown, chosen_->rows(), ruled, title, Listing::showHidden.load()));
  column_->layOut();
}

void Browser::fileClick(const ListRow& row, std::optional<Qt::KeyboardModifiers> modifiers) {
  // A click overrides a choice still waiting for a listing; left in place, settle() would later
  // put that older choice over this one.
  chosen_->forgetAfterLoad();
  // Only a Shift-click needs the shown files; gathering them is what grows with the folder.
  const Qt::KeyboardModifiers m = modifiers.value_or(Qt::NoModifier);
  // With Control held as well, Shift does not count as a range, and clicked() gets an empty list
  // of shown files.
  const bool range = (m & Qt::ShiftModifier) && !(m & Qt::ControlModifier);
  const std::vector<Item> shown = range ? FileList::shown(listing.files, filter, only) : std::vector<Item>{};
  chooseFiles(FileList::clicked(shown, chosen_->rows(), row.id, modifiers));
}

void Browser::chooseFiles(const QSet<QString>& paths) {
  // Copied before chooseRows() replaces it: the restyling below needs both the old and the new
  // choice.
  const QSet<QString> before = chosen_->rows();
  // The rows are chosen before the gallery drops its tiles, because selectionChanged() moves the
  // choice to the gallery while tiles are selected or inGallery() holds.
  chosen_->chooseRows(paths);
  // The gallery lets go of its tiles quietly: the selection now lives here.
  if (!gallery_->selected().empty()) gallery_->view->setSelection({});
  // Only the rows whose look changed are drawn again; a row not in the list redraws it all.
  std::vector<std::pair<QString, ListRow::Style>> styles;
  // Going from rows a and b to b and c touches two rows: a turns plain and c gets the accent,
  // while b is left alone.
  for (const QString& path : Selection::changed(before, paths))
    styles.emplace_back(path, paths.contains(path) ? ListRow::Style::accent : ListRow::Style::plain);
  if (!files_->list()->restyle(styles)) drawFiles();
  showChoice();
}

// Returns true when the key was used up here; false leaves it to the list. Control combinations
// are refused at once.
bool Browser::fileKey(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) return false;
  const int key = event->key();
  const bool special =
      key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
  // Keys that type nothing, such as a bare Shift, leave before the shown files are gathered.
  if (!special && event->text().isEmpty()) return false;
  const std::vector<Item> shown = FileList::shown(listing.files, filter, only);
  const int at = FileList::at(shown, chosen_->rows()).value_or(0);
  auto pick = [&](int i) {
    // Steps past either end are dropped, not wrapped: Up on the first file asks for -1 and changes
    // nothing.
    if (i < 0 || i >= int(shown.size())) return;
    const QString path = shown[size_t(i)].path();
    // Positions in shown are not row numbers of the list, which is also given a title, so the row
    // is found by its path.
    const auto index = files_->list()->indexOf(path);
    if (!index) return;
    fileClick(files_->list()->rows()[size_t(*index)], std::nullopt);
    // Asked after the click, which may have redrawn the list. The margins are half the row's size,
    // so the whole row scrolls into view: a row at y 200 and 24 high has centre 211 and margin 12,
    // covering 199 to 223.
    if (const auto r = files_->list()->rect(path)) {
      const QRect box = r->toAlignedRect();
      files_->ensureVisible(box.center().x(), box.center().y(), box.width() / 2, box.height() / 2);
    }
  };
  switch (key) {
    case Qt::Key_Up:
      pick(at - 1);
      return true;
    case Qt::Key_Down:
      pick(at + 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      renameSelection();
      return true;
    case Qt::Key_Tab:
      if (window()) gallery_->view->setFocus(Qt::TabFocusReason);
      return true;
    // Space gets this far without being in the special keys, because it carries text.
    case Qt::Key_Space:
      toggleQuickLook();
      return true;
    default:
      return false;
  }
}

// File rows are held as paths, so the items are looked up in the listing. They come back in
// listing order, not click order, and a path no longer listed drops out.
std::vector<Item> Browser::selection() const {
  if (chosen_->inGallery()) return gallery_->selectedItems();
  std::vector<Item> out;
  for (const Item& f : listing.files)
    if (chosen_->rows().contains(f.path())) out.push_back(f);
  return out;
}

void Browser::open(const std::vector<Item>& items) {
  if (items.empty()) return;
  // A single folder opens in this pane and is recorded for Back; folders among several items each
  // get a window of their own.
  if (items.size() == 1 && items.front().kind == Kind::folder) {
    go(Place::folder(items.front().target()), true, {});
    return;
  }
  QPointer<Browser> self(this);
  // The items are copied into the closure because the question below may be answered long after
  // this call returns. Files still open if the pane has gone by then; only folders need it.
  auto openAll = [self, items] {
    for (const Item& item : items) {
      if (item.kind != Kind::folder)
        QDesktopServices::openUrl(item.url());
      else if (self)
        self->newWindow(Place::folder(item.target()));
    }
  };
  // Fourteen items open at once, fifteen bring up the question.
  if (items.size() <= 14) {
    openAll();
    return;
  }
  // Many files ask first; the question never blocks the event loop.
  auto* box = new QMessageBox(window());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->setText(QStringLiteral("Open %1 files?").arg(items.size()));
  box->setInformativeText(QStringLiteral("Each one opens in its own app."));
  QPushButton* yes = box->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
  box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box->setDefaultButton(yes);
  QObject::connect(box, &QMessageBox::buttonClicked, box, [yes, openAll](QAbstractButton* b) {
    if (b == yes) openAll();
  });
  box->open();
}

void Browser::forgetAfterLoad() { chosen_->forgetAfterLoad(); }
