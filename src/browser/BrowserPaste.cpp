// Copy, copy path, paste and move-paste, and files dropped on a folder of the pane.
#include "browser/Browser.h"

#include <QDir>
#include <QMimeDatabase>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actions/FileActions.h"
#include "browser/Road.h"
#include "browser/RoadSteps.h"
#include "kit/Say.h"
#include "files/Disk.h"
#include "files/Names.h"
#include "platform/ClipboardWatch.h"
#include "platform/Fs.h"
#include "views/DragInfo.h"
#include "views/Drops.h"
#include "platform/Paths.h"

using Paths::pathOf;

namespace {

// The name a promised picture is written under: its offered name cleaned like a typed one,
// else a plain name with the ending its type has.
QString promisedName(const DragInfo::Promise& p) {
  // The media type matters only when the offered name does not survive cleaning: image/png then
  // gives "Dropped picture.png", and a type for which the MIME database has no suffix gives plain
  // "Dropped picture".
  if (auto clean = Names::cleaned(p.name)) return *clean;
  const QString suffix = QMimeDatabase().mimeTypeForName(p.type).preferredSuffix();
  return suffix.isEmpty() ? QStringLiteral("Dropped picture") : QStringLiteral("Dropped picture.") + suffix;
}

// Writes the bytes to a new file; throws PosixError.
void writeNew(const QString& path, const QByteArray& data) {
  // O_EXCL makes the open fail when the name is already taken, so an existing file is never
  // written over.
  const int fd = ::open(Fs::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw FileActions::PosixError(errno);
  qsizetype done = 0;
  // A write may take fewer bytes than asked, so each round goes on from done: if 4 of 10 bytes
  // went out, the next write asks for 6 from offset 4. Empty data skips the loop and leaves an
  // empty file.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error code is saved first because close and unlink can change errno. A write that
      // returns 0 sets no errno, so it is reported as EIO instead of being tried again for ever.
      const int code = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(Fs::encodeName(path).constData());
      throw FileActions::PosixError(code);
    }
    done += n;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) throw FileActions::PosixError(errno);
}

}  // namespace

void Browser::copy(QObject*) {
  const std::vector<Item> items = selection();
  // With nothing selected the clipboard keeps what it had. Unlike copyPath, this does not fall
  // back to the shown folder.
  if (items.empty()) return;
  QStringList paths;
  for (const Item& i : items) paths << i.path();
  ClipboardWatch::shared().putFiles(paths);
  say(QStringLiteral("%1 copied, ready to paste").arg(Road::name(items)), 3);
}

void Browser::copyPath(QObject*) {
  // subject() gives the selection or, when nothing is selected, the shown folder itself, so its
  // own path can be copied from the empty area. Several paths go out one to a line.
  const std::vector<Item> items = subject();
  QStringList paths;
  for (const Item& i : items) paths << i.path();
  ClipboardWatch::shared().putText(paths.join(QLatin1Char('\n')));
  say(items.size() == 1 ? QStringLiteral("Path copied") : QStringLiteral("%1 paths copied").arg(items.size()), 3);
}

void Browser::paste(QObject*) {
  // A place without a folder has nowhere to paste into, so nothing happens. The command chosen
  // decides between copy and move; nothing here reads that from the clipboard.
  if (auto f = folder()) put(pasteURLs(), *f, true);
}

void Browser::pasteMove(QObject*) {
  if (auto f = folder()) put(pasteURLs(), *f, false);
}

std::vector<QUrl> Browser::pasteURLs() const {
  std::vector<QUrl> out;
  for (const QString& p : ClipboardWatch::shared().files()) out.push_back(QUrl::fromLocalFile(p));
  return out;
}

// Shared by both pastes and by file drops on the pane and the sidebar. The first lambda runs on
// the actions queue and so captures only values; the second runs back on the main thread and may
// touch the pane.
void Browser::put(const std::vector<QUrl>& urls, const QUrl& folder, bool copy) {
  const QList<QUrl> list(urls.begin(), urls.end());
  const QString name = Road::name(list);
  QPointer<Browser> self(this);
  run((copy ? QStringLiteral("Copying %1…") : QStringLiteral("Moving %1…")).arg(name),
      [list, folder, copy] { return copy ? FileActions::copy(list, folder) : FileActions::move(list, folder); },
      [self, name, folder, copy](const Outcome& o) {
        QList<QUrl> landed;
        if (copy) {
          // Nothing landed, so there is no step to record; run() still shows the problems. If two
          // of three items landed, the step holds just those two.
          if (o.created.isEmpty()) return;
          landed = o.created;
          history().did(QStringLiteral("Copy of %1").arg(name), Step::created(o.created));
        } else {
          if (o.moved.empty()) return;
          for (const Moved& m : o.moved) landed << m.to;
          history().did(QStringLiteral("Move of %1").arg(name), Step::moved(o.moved));
          RoadSteps::followMoves(o.moved);
        }
        if (!self) return;
        // The selection is asked for before run() reloads the folder, which it does after this
        // follow-up, so the request is waiting when the new listing comes in.
        self->chooseAfterLoad(std::vector<QUrl>(landed.begin(), landed.end()));
        self->say(Road::putText(copy, landed, folder), 4);
        // run() reloads only a pane that shows a folder. For other places this call starts the
        // reload after a move, so moved items are not left under their old paths.
        if (!copy) RoadSteps::leaveSearch(*self, o.moved);
      });
}

bool Browser::take(const DragInfo& info, const QUrl& folder) {
  const unsigned operation = Drops::operation(info, folder);
  const QList<QUrl> urls = Drops::urls(info);
  // Real files come before promised pictures: a drag that offers both is handled by its URLs
  // alone. Of the accepted operations, only copy leaves the originals; the others move them.
  if (!urls.isEmpty()) {
    if (operation == DragInfo::none) return false;
    put(std::vector<QUrl>(urls.begin(), urls.end()), folder, operation == DragInfo::copy);
    return true;
  }
  return takePromises(info, folder);
}

bool Browser::takePromises(const DragInfo& info, const QUrl& folder) {
  const std::vector<DragInfo::Promise> promises = Drops::promises(info);
  if (promises.empty()) return false;
  // One scratch folder per drop, readable by this user only: the pictures may be private.
  const QString scratch = QDir::tempPath() + QStringLiteral("/redave-rodaza-drop-") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // mkdir makes only the last level of a path, so the temporary folder has to exist before the
  // scratch folder is made in it.
  QDir().mkpath(QDir::tempPath());
  ::mkdir(Fs::encodeName(scratch).constData(), 0700);
  QPointer<Browser> self(this);
  // Each picture is its own run with its own history step, so one that fails does not hold back
  // the rest.
  for (const DragInfo::Promise& p : promises) {
    const QString name = promisedName(p);
    const QByteArray data = p.data;
    run(
        QStringLiteral("Adding %1…").arg(name),
        [scratch, name, data, folder] {
          Outcome o;
          // Two pictures of one drop may offer the same name.
          const QString free =
              Names::free(name, false, [&](const QString& n) { return Disk::exists(scratch + QLatin1Char('/') + n); });
          const QString file = scratch + QLatin1Char('/') + free;
          try {
            writeNew(file, data);
          } catch (const std::exception& e) {
            o.problems << QStringLiteral("The dragged file did not arrive. ") + FileActions::plain(e);
            return o;
          }
          try {
            // deliver gets the promised name, not the one made free for the scratch folder, so a
            // change needed only there is not passed on.
            o.created << FileActions::deliver(QUrl::fromLocalFile(file), folder, name);
          } catch (const std::exception& e) {
            // The received file stays where it was written; say where, so it is not lost.
            o.problems << FileActions::plain(e) + QStringLiteral(" The file is in ") + scratch + QLatin1Char('.');
          }
          return o;
        },
        [self](const Outcome& o) {
          if (o.created.isEmpty()) return;
          const QUrl it = o.created.front();
          history().did(QStringLiteral("Add %1").arg(Road::lastName(it)), Step::created({it}));
          if (self) self->chooseAfterLoad({it});
        });
  }
  // True means the drop was accepted, not that the pictures arrived: the runs report their own
  // failures later.
  return true;
}
