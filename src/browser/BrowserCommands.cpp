// Commands on the selection: bin, duplicate, move to, compress, PDF, convert, new folder,
// group, download, open, show in Files, show the enclosing folder, show in a new pane.
#include "browser/Browser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "views/ConvertDesk.h"
#include "actions/FileActions.h"
#include "browser/Road.h"
#include "browser/RoadSteps.h"
#include "browser/SideRows.h"
#include "files/Prefs.h"
#include "kit/Say.h"
#include "platform/Clipboard.h"
#include "platform/Fs.h"
#include "platform/Paths.h"

using Paths::parentOf;
using Paths::pathOf;

namespace {

QList<QUrl> urlsOf(const std::vector<Item>& items) {
  QList<QUrl> out;
  for (const Item& i : items) out << i.url();
  return out;
}

std::vector<QUrl> listed(const QList<QUrl>& urls) { return {urls.begin(), urls.end()}; }

// What lies in the Bin is neither binned again nor copied there.
bool anyInBin(const std::vector<Item>& items) {
  // One item in the Bin is enough for true, which makes the callers refuse the whole set. An empty
  // list gives false, so a caller that needs items has to test for that itself.
  const QString bin = SideRows::binPath();
  return std::any_of(items.begin(), items.end(), [&](const Item& i) { return SideRows::inBin(i.path(), bin); });
}

// Asks the desktop's file manager to show the items selected; when none answers, the folder of
// the first item opens instead.
void reveal(const QStringList& paths) {
  // The list must not be empty, since the fallback folder is taken from its first path.
  QStringList uris;
  for (const QString& p : paths) uris << QString::fromLatin1(Clipboard::uri(p));
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes two arguments, the list of URIs and a startup id, and both have to be sent for
  // the call to match its signature.
  call << uris << QString();
  const QString fallback = parentOf(paths.front());
  // The call is asynchronous, so the interface keeps running for the up to 3000 ms a reply may
  // take. The watcher has no parent and therefore deletes itself in the handler.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [fallback](QDBusPendingCallWatcher* w) {
    // A missing service and a timeout both arrive here as an error.
    if (w->isError()) QDesktopServices::openUrl(QUrl::fromLocalFile(fallback));
    w->deleteLater();
  });
}

}  // namespace

// Works in two halves: the first lambda moves the files, the second applies the outcome to the
// pane. What the second half needs, such as the name and the last tile, is captured beforehand
// because the selection may have changed by then.
void Browser::bin(const std::vector<Item>& items) {
  if (items.empty() || anyInBin(items)) return;
  const QString name = Road::name(items);
  // The tile after the last selected one is selected once the binned items have gone.
  const std::vector<int> picked = gallery_->selected();  // ascending
  // With tiles 2, 5 and 9 selected this is 9. With no tile selected it is none, and the follow-up
  // choice below is skipped.
  const std::optional<int> last = picked.empty() ? std::nullopt : std::optional<int>(picked.back());
  const QList<QUrl> urls = urlsOf(items);
  // The pane can be closed while the work runs, so the callback tests this pointer before it
  // touches the pane. The history is shared by the panes, so the step is recorded before that test
  // and can still be undone after the pane has gone.
  QPointer<Browser> self(this);
  run(
      QStringLiteral("Moving %1 to the Bin…").arg(name), [urls] { return FileActions::bin(urls); },
      [self, name, last](const Outcome& o) {
        // A bin that moved nothing leaves the selection where it was, so the next Delete does
        // not bin an item the user never chose.
        if (o.moved.empty()) return;
        history().did(QStringLiteral("Move of %1 to the Bin").arg(name), Step::binned(o.moved));
        if (!self) return;
        self->say(QStringLiteral("%1 is in the Bin").arg(name), 4);
        if (self->chosen_->inGallery() && last) {
          const auto& shown = self->gallery_->items();
          // The next tile is handed over as a path, not an index, because indexes shift once the
          // binned items leave the listing.
          if (auto next = Road::nextAfter({*last}, int(shown.size())))
            self->chosen_->chooseAfterLoad({shown[size_t(*next)].path()});
        }
        RoadSteps::leaveSearch(*self, o.moved);
      });
}

void Browser::binSelection(QObject*) { bin(selection()); }

void Browser::duplicateSelection(QObject*) {
  const std::vector<Item> items = subject();
  if (anyInBin(items)) return;
  const QList<QUrl> urls = urlsOf(items);
  QPointer<Browser> self(this);
  run(
      QStringLiteral("Duplicating…"), [urls] { return FileActions::duplicate(urls); },
      [self](const Outcome& o) {
        // When nothing was created there is nothing to undo, so no step is recorded.
        if (o.created.isEmpty()) return;
        history().did(QStringLiteral("Duplicate"), Step::created(o.created));
        if (self) self->chooseAfterLoad(listed(o.created));
      });
}

void Browser::moveSelection(QObject*) {
  const std::vector<Item> items = subject();
  QWidget* w = window();
  if (items.empty() || !w) return;
  // A tag, Recents or a search has no folder of its own, so the chooser then starts beside the
  // first item: for /a/b/c.png it opens in /a/b.
  const QString start = folder() ? pathOf(*folder()) : parentOf(items.front().path());
  auto* chooser = new QFileDialog(w, QStringLiteral("Where should %1 go?").arg(Road::name(items)), start);
  // open() below returns at once, so the dialog must outlive this method; it lives on the heap and
  // this attribute frees it on closing.
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser->setWindowModality(Qt::WindowModal);
  chooser->setOption(QFileDialog::DontUseNativeDialog, true);
  chooser->setOption(QFileDialog::ShowDirsOnly, true);
  chooser->setFileMode(QFileDialog::Directory);
  chooser->setAcceptMode(QFileDialog::AcceptOpen);
  chooser->setLabelText(QFileDialog::Accept, QStringLiteral("Move here"));
  chooser->setObjectName(QStringLiteral("moveTo"));
  // The URLs are fixed now, so a selection changed while the chooser is open does not alter what
  // moves.
  const QList<QUrl> urls = urlsOf(items);
  QPointer<Browser> self(this);
  connect(chooser, &QFileDialog::fileSelected, this, [self, urls](const QString& target) {
    if (!self || target.isEmpty()) return;
    self->put(listed(urls), QUrl::fromLocalFile(target), false);
  });
  chooser->open();
}

void Browser::compressSelection(QObject*) {
  const std::vector<Item> items = subject();
  if (items.empty()) return;
  const QList<QUrl> urls = urlsOf(items);
  // The archive goes beside the first item, even when a search or tag selection spans several
  // folders.
  const QUrl into = QUrl::fromLocalFile(parentOf(items.front().path()));
  made(QStringLiteral("Compressing %1…").arg(Road::name(items)), QStringLiteral("Compress"),
       [urls, into] { return std::vector<QUrl>{FileActions::compress(urls, into)}; });
}

void Browser::pdfSelection(QObject*) {
  std::vector<Item> items;
  // Items that cannot be converted are left out without a message; the command stops when none
  // remain.
  for (const Item& i : selection())
    if (Convert::canConvert(i)) items.push_back(i);
  if (items.empty()) return;
  made(QStringLiteral("Making a PDF…"), QStringLiteral("Create PDF"),
       [items] { return std::vector<QUrl>{Convert::pdf(items)}; });
}

void Browser::convertSelection(QObject*) {
  std::vector<Item> items;
  for (const Item& i : selection())
    if (Convert::canConvert(i)) items.push_back(i);
  QWidget* w = window();
  if (items.empty() || !w) return;
  QPointer<Browser> self(this);
  QDialog* sheet = ConvertDesk::sheet(w, items, [self, items](ConvertDesk& desk, bool go) {
    if (!go || !self) return;
    // No format means nothing to convert to, so neither the settings nor the files are touched.
    const auto format = desk.format();
    if (!format) return;
    // Format and quality are stored before the work starts, so the choice is kept even if the
    // conversion fails.
    Prefs::store().setValue(QStringLiteral("format"), Convert::raw(*format));
    Prefs::store().setValue(QStringLiteral("quality"), double(desk.quality()));
    self->convert(items, *format, desk.quality(), desk.maxW(), desk.maxH());
  });
  // The pane is not idle while the sheet works out its estimate.
  desk_ = sheet->findChild<ConvertDesk*>();
  if (desk_) {
    // Either event can end the wait: the estimate arrives, or the sheet closes first. Qt clears
    // the QPointer before it emits destroyed, so desk_ is already null when ended() runs.
    connect(desk_, &ConvertDesk::estimated, this, &Browser::ended);
    connect(desk_, &QObject::destroyed, this, &Browser::ended);
  }
}

void Browser::convert(const std::vector<Item>& items, Convert::Format format, double quality, std::optional<int> maxW,
                      std::optional<int> maxH) {
  const QString title = Convert::raw(format);
  QPointer<Browser> self(this);
  run(
      QStringLiteral("Converting to %1…").arg(title),
      [items, format, quality, maxW, maxH] {
        Outcome o;
        for (const Item& item : items) {
          // Catching inside the loop lets the other items go on. If the second of three fails, the
          // outcome holds two created files and one problem, and the undo step covers those two.
          try {
            o.created << Convert::convert(item, format, quality, maxW, maxH);
          } catch (const std::exception& e) {
            o.problems << item.name + QStringLiteral(": ") + FileActions::plain(e);
          }
        }
        return o;
      },
      [self, title](const Outcome& o) {
        if (o.created.isEmpty()) return;
        history().did(QStringLiteral("Convert to %1").arg(title), Step::created(o.created));
        if (!self) return;
        self->chooseAfterLoad(listed(o.created));
        self->say(Road::madeText(o.created), 5);
      });
}

void Browser::makeFolder(const QUrl& in) {
  if (SideRows::inBin(pathOf(in))) return;
  QPointer<Browser> self(this);
  run(
      QStringLiteral("Making a folder…"),
      [in] {
        Outcome o;
        try {
          o.created << FileActions::newFolder(in);
        } catch (const std::exception& e) {
          o.problems << FileActions::plain(e);
        }
        return o;
      },
      [self, in](const Outcome& o) {
        if (o.created.isEmpty()) return;
        history().did(QStringLiteral("New folder"), Step::created(o.created));
        if (!self) return;
        // Opens the parent in the folder column so that the new folder has a visible row there.
        self->column_->expand(pathOf(in));
        // The new folder is not listed yet, so renaming has to wait for the next load.
        self->chosen_->renameAfterLoad(pathOf(o.created.front()));
      });
}

bool Browser::canGroup() const {
  const std::vector<Item> items = selection();
  if (items.size() < 2) return false;
  // Paths are cleaned before they are compared, so /a/b and /a/b/ count as one folder. /a/x.png
  // with /a/y.png passes; adding /b/z.png fails.
  const QString first = QDir::cleanPath(parentOf(items.front().path()));
  if (SideRows::inBin(first)) return false;
  return std::all_of(items.begin(), items.end(),
                     [&](const Item& i) { return QDir::cleanPath(parentOf(i.path())) == first; });
}

void Browser::groupSelection(QObject*) {
  const std::vector<Item> items = selection();
  // canGroup() is asked again here because a key or quick action can reach the command as well as
  // a menu item.
  if (items.empty() || !canGroup()) return;
  const QString parent = parentOf(items.front().path());
  const QList<QUrl> urls = urlsOf(items);
  QPointer<Browser> self(this);
  run(
      QStringLiteral("Making a folder for %1…").arg(Say::things(qint64(items.size()))),
      [urls, parent] {
        Outcome o;
        try {
          auto [made, moves] = FileActions::group(urls, QUrl::fromLocalFile(parent));
          // This assignment replaces the whole outcome, so the new folder must be put into
          // `created` after it.
          o = std::move(moves);
          o.created = {made};
        } catch (const std::exception& e) {
          o.problems << FileActions::plain(e);
        }
        return o;
      },
      [self, parent](const Outcome& o) {
        if (o.created.isEmpty()) return;
        // Counts what actually moved: with five selected and four moved, the step says four.
        // Folder and moves form one step, so they are undone together.
        history().did(QStringLiteral("New folder with %1").arg(Say::things(qint64(o.moved.size()))),
                      Step::grouped(o.created.front(), o.moved));
        if (!self) return;
        self->column_->expand(parent);
        self->chosen_->renameAfterLoad(pathOf(o.created.front()));
      });
}

void Browser::downloadSelection(QObject*) {
  std::vector<Item> items;
  for (const Item& i : selection())
    if (i.online) items.push_back(i);
  if (items.empty()) return;
  QPointer<Browser> self(this);
  run(
      QStringLiteral("Downloading %1…").arg(Say::things(qint64(items.size()), QStringLiteral("file"))),
      [items] {
        // A failed download adds its problem and the loop continues. Nothing is created or moved,
        // so no step goes to the history.
        Outcome o;
        for (const Item& i : items)
          if (!Fs::download(i.path()))
            o.problems << i.name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return o;
      },
      [self](const Outcome&) {
        // The road reloads a folder place by itself.
        if (self && !self->place_.isFolder()) self->load(true);
      });
}

void Browser::openSelection(QObject*) { open(selection()); }

void Browser::showInFinder(QObject*) {
  const std::vector<Item> items = selection();
  // The selection comes first; without one the shown folder opens, and a tag, Recents or search
  // does nothing.
  if (!items.empty()) {
    QStringList paths;
    for (const Item& i : items) paths << i.path();
    reveal(paths);
  } else if (auto f = folder()) {
    QDesktopServices::openUrl(*f);
  }
}

void Browser::showFolderOf(QObject*) {
  const std::vector<Item> items = selection();
  if (items.empty()) return;
  const Item first = items.front();
  // For /a/b/c.png this goes to /a/b, records the visit for Back, and chooses c.png when the
  // listing arrives.
  go(Place::folder(QUrl::fromLocalFile(parentOf(first.path()))), true, {first.path()});
}

void Browser::showInNewPane(QObject*) {
  const std::vector<Item> items = selection();
  if (items.empty() || !group_) return;
  const QString parent = parentOf(items.front().path());
  QSet<QString> chosen;
  // The new pane shows one folder, so items from other folders are dropped: with /a/x, /a/y and
  // /b/z selected, x and y are chosen there.
  for (const Item& i : items)
    if (parentOf(i.path()) == parent) chosen.insert(i.path());
  QPointer<Host> host = group_;
  // Remembered to tell whether a pane was really added. If the active pane is unchanged or is this
  // one, going there would navigate a pane the user did not ask to change.
  Browser* before = host->active();
  const Place there = Place::folder(QUrl::fromLocalFile(parent));
  host->addBeside(this, there, true);
  // Adding a pane runs the window's own code, so the host is tested again before it is used.
  if (!host) return;
  Browser* now = host->active();
  // The pane was already opened at this place, so this visit is not recorded; it serves to hand
  // over the paths to choose.
  if (now && now != before && now != this) now->go(there, false, chosen);
}
