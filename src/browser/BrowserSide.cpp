// The sidebar: Recents, favourites, locations with volumes and the Bin, and tags; its clicks,
// row menus and drops.
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>

#include <memory>

#include "browser/Browser.h"
#include "browser/SideRows.h"
#include "files/Disk.h"
#include "files/Prefs.h"
#include "kit/Pick.h"
#include "platform/Clipboard.h"
#include "platform/Volumes.h"
#include "platform/Words.h"
#include "views/Drops.h"
#include "views/ListScroll.h"

namespace {

std::vector<Item> itemsOf(const QList<QUrl>& urls) {
  std::vector<Item> out;
  for (const QUrl& u : urls)
    if (const auto item = Item::init(u)) out.push_back(*item);  // unreadable ones are skipped
  return out;
}

// Asks the desktop's file manager to show the folder selected; its parent opens when none
// answers.
void reveal(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes URIs rather than plain paths, hence the conversion.
  call << QStringList{QString::fromLatin1(Clipboard::uri(path))} << QString();
  // The path is cleaned as text: /home/me/Pictures/.. becomes /home/me.
  const QString parent = QDir::cleanPath(path + "/..");
  // The call is asynchronous and gives up after 3000 ms, so a slow or absent file manager does not
  // freeze the window.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [parent](QDBusPendingCallWatcher* w) {
    if (w->isError()) QDesktopServices::openUrl(QUrl::fromLocalFile(parent));
    // The watcher has no parent, so it must delete itself. The handler uses only the parent path
    // and works even after the pane has closed.
    w->deleteLater();
  });
}

bool allFolders(const QList<QUrl>& urls) {
  // An empty list is refused explicitly; otherwise a drag without files would pass as folders
  // only.
  if (urls.isEmpty()) return false;
  for (const QUrl& u : urls)
    if (!Disk::isFolder(u.toLocalFile())) return false;
  return true;
}

}  // namespace

// canDrop says what a drop would do while the drag is still moving, and sideDrop carries it out.
// Both test the cases in the same order: gap, tag, the sidebar's own drag, Bin, then folder. A
// change to one needs the same change in the other, or the pointer promises something the drop
// does not do.
void Browser::wireSide() {
  ListView* l = side_->list();
  l->shortcutsOnly = true;
  l->textSize = 14.5;
  l->top = 0;
  QPointer<Browser> self(this);
  l->click = [self](ListRow row, std::optional<Qt::KeyboardModifiers>) {
    if (self) self->sideClick(row);
  };
  l->menuFor = [self](std::optional<ListRow> row) -> std::unique_ptr<QMenu> {
    return self ? self->sideMenu(row) : nullptr;
  };
  l->dragURLs = [](ListRow row) -> QList<QUrl> {
    // Only favourites can be dragged out of the sidebar; other rows give an empty list.
    if (row.id.startsWith(QLatin1String("fav:")) && row.url) return {*row.url};
    return {};
  };
  l->canDrop = [self](const DragInfo& info, std::optional<ListRow> row, std::optional<int> gap) -> unsigned {
    if (!self) return DragInfo::none;
    const QList<QUrl> urls = Drops::urls(info);
    const unsigned allowed = info.allowed;
    // A drop between rows adds or reorders favourites and moves nothing on disk, so it takes
    // folders only. It prefers generic, then link, and answers copy when neither is allowed.
    if (gap) {
      if (!allFolders(urls)) return DragInfo::none;
      if (allowed & DragInfo::generic) return DragInfo::generic;
      if (allowed & DragInfo::link) return DragInfo::link;
      return DragInfo::copy;
    }
    if (!row) return DragInfo::none;
    if (row->id.startsWith(QLatin1String("tag:"))) {
      if (urls.isEmpty()) return DragInfo::none;
      return (allowed & DragInfo::generic) ? DragInfo::generic : DragInfo::copy;
    }
    // A favourite dragged within the sidebar can be dropped on the Bin, which only takes it off
    // the list. This test has to stay ahead of the ordinary Bin case, which would bin the folder
    // itself.
    if (info.source == self->side_->list()) return row->id == QLatin1String("bin") ? DragInfo::generic : DragInfo::none;
    if (row->id == QLatin1String("bin")) {
      if (urls.isEmpty()) return DragInfo::none;
      return (allowed & DragInfo::move) ? DragInfo::move : DragInfo::generic;
    }
    if (row->url) return Drops::operation(info, *row->url);
    return DragInfo::none;
  };
  l->allowsBetween = [self](int g) { return self && SideRows::allowsBetween(self->side_->list()->rows(), g); };
  l->drop = [self](const DragInfo& info, std::optional<ListRow> row, std::optional<int> gap) {
    return self && self->sideDrop(info, row, gap);
  };
  l->keys = [self](QKeyEvent* event) { return self && self->gallery_->key(event); };
  l->registerTypes(Drops::types());
  // Volumes coming and going reach every pane through the hub, once a sidebar is on screen:
  // the desktop's volume monitor takes milliseconds to start, which the first frame need
  // not wait for.
  l->installEventFilter(this);
}

void Browser::drawSide() {
  std::vector<ListRow> rows = SideRows::rows(SideRows::now());
  // The chosen row is worked out from the fresh rows and marked before they are handed over, so
  // the list never gets rows without their highlight.
  SideRows::highlight(rows, SideRows::chosen(rows, place_, Disk::home(), &Browser::real));
  side_->list()->setRows(std::move(rows));
}

void Browser::sideChanged() { drawSide(); }

void Browser::sideClick(const ListRow& row) {
  if (row.id == QLatin1String("recents")) {
    go(Place::recents(), true, {});
    return;
  }
  if (row.id.startsWith(QLatin1String("tag:"))) {
    // The tag's name is what follows the four characters of "tag:", so "tag:Red" opens Red.
    go(Place::tag(row.id.mid(4)), true, {});
    return;
  }
  // Handled before the test for a URL below, because a Bin row may come without one; its path is
  // then looked up.
  if (row.id == QLatin1String("bin")) {
    const QString bin = row.url ? row.url->toLocalFile() : SideRows::binPath();
    // A Bin the program may not read is shown by the desktop instead.
    if (!QDir(bin).isReadable() || !Disk::isFolder(bin)) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(bin));
      return;
    }
    go(Place::folder(QUrl::fromLocalFile(bin)), true, {});
    return;
  }
  if (!row.url) return;
  // The folder may have been deleted since the rows were drawn, so it is checked at the click and
  // the user is told instead of being sent to a missing place.
  if (!Disk::exists(row.url->toLocalFile())) {
    tell(row.title + " is no longer there.", QStringLiteral("Remove it from the sidebar with a right click."));
    return;
  }
  go(Place::folder(*row.url), true, {});
}

std::unique_ptr<QMenu> Browser::sideMenu(const std::optional<ListRow>& row) {
  if (!row || !row->url) return nullptr;
  // The menu's items run after this method has returned, so they capture copies rather than the
  // caller's row.
  const QUrl url = *row->url;
  const QString path = url.toLocalFile();
  const QString id = row->id;
  const QString title = row->title;
  QPointer<Browser> self(this);
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  auto add = [menu](const QString& text, std::function<void()> run) {
    // addAction does not take ownership; the menu passed as parent is what deletes the item.
    menu->addAction(new Pick(text, QString(), false, true, std::move(run), menu));
  };
  add(QStringLiteral("Copy path"), [self, path] {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(path);
    if (self) self->say(QStringLiteral("Path copied"), 3);
  });
  menu->addSeparator();
  add(QStringLiteral("Open in a new window"), [self, url] {
    if (self) self->newWindow(Place::folder(url));
  });
  add(Words::local(QStringLiteral("Show in Finder")), [path] { reveal(path); });
  const bool favourite = id.startsWith(QLatin1String("fav:"));
  if (favourite && Disk::isFolder(path)) {
    menu->addSeparator();
    // The colour item may be null, and then only the separator is added. It is made elsewhere, so
    // it is given to the menu as a child to be deleted with it.
    if (QAction* colours = colourMenu(url)) {
      colours->setParent(menu);
      menu->addAction(colours);
    }
  }
  if (favourite) {
    menu->addSeparator();
    // Favourites are read again when the item is chosen, so changes made while the menu was open
    // are kept. It needs no pane, so it holds none.
    add(QStringLiteral("Remove from the sidebar"),
        [id] { Prefs::setFavourites(SideRows::without(Prefs::favourites(), id)); });
  }
  if (Volumes::isVolume(path)) {
    menu->addSeparator();
    add(QStringLiteral("Eject"), [self, path, title] {
      // The answer comes through a callback, perhaps after the pane has closed. No problem means
      // success, about which nothing is said.
      Volumes::eject(path, [self, title](std::optional<QString> problem) {
        if (self && problem) self->tell(title + " could not be ejected.", *problem);
      });
    });
  }
  return owned;
}

// Returns whether the drop was taken. File work started here runs later on the actions queue, so
// true does not mean it has succeeded.
bool Browser::sideDrop(const DragInfo& info, const std::optional<ListRow>& row, std::optional<int> gap) {
  const QList<QUrl> urls = Drops::urls(info);
  QStringList paths;
  for (const QUrl& u : urls) paths << u.toLocalFile();
  if (gap) {
    const auto list = SideRows::dropped(Prefs::favourites(), side_->list()->rows(), *gap, paths);
    // No list means the drop does not fit at this gap, and the favourites stay as they are.
    if (!list) return false;
    Prefs::setFavourites(*list);
    return true;
  }
  if (!row) return false;
  if (row->id.startsWith(QLatin1String("tag:"))) {
    setTag(row->id.mid(4), true, itemsOf(urls));
    return true;
  }
  if (info.source == side_->list()) {
    if (row->id != QLatin1String("bin")) return false;
    // Only the list changes, never the folders: with favourites A, B and C, dropping B on the Bin
    // stores A and C.
    QStringList kept;
    for (const QString& p : Prefs::favourites())
      if (!paths.contains(p)) kept << p;
    Prefs::setFavourites(kept);
    return true;
  }
  if (row->id == QLatin1String("bin")) {
    bin(itemsOf(urls));
    return true;
  }
  if (!row->url) return false;
  // A drop without files may still carry promised pictures, which are written into this row's
  // folder. takePromises refuses if there are none.
  if (urls.isEmpty()) return takePromises(info, *row->url);
  // The operation is worked out again from the drop itself, as this method does not receive what
  // canDrop answered.
  const unsigned op = Drops::operation(info, *row->url);
  if (op == DragInfo::none) return false;
  put(std::vector<QUrl>(urls.begin(), urls.end()), *row->url, op == DragInfo::copy);
  return true;
}
