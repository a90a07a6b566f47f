// The probing steps: what exists, what a folder holds, and two probes that find out, call by
// call, why binning something or writing into a folder fails where the application runs.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
// Qt's "signals" keyword would clash with a GIO member of that name.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <stdio.h>
#include <unistd.h>

#include "actions/FileActions.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Steps.h"
#include "files/Disk.h"
#include "platform/Fs.h"

namespace Steps {

namespace {

// The names in a folder, "." and ".." left out; none when it cannot be listed.
std::optional<QStringList> entries(const QString& folder) {
  DIR* dir = ::opendir(Fs::encodeName(folder).constData());
  if (!dir) return std::nullopt;
  QStringList names;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    names << Fs::decodeName(name);
  }
  ::closedir(dir);
  return names;
}

int count(const QString& folder) {
  const auto names = entries(folder);
  return names ? int(names->size()) : -1;
}

QString yesNo(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Where the freedesktop Trash put the item that was at `path`: the home Trash's entry whose
// .trashinfo names the path, the latest one when several do; none when there is none.
std::optional<QString> binnedAt(const QString& path) {
  const QString files = FileActions::handBin().toLocalFile();
  const QString info = QFileInfo(files).path() + QStringLiteral("/info");
  const QByteArray wanted = "Path=" + Fs::encodeName(path).toPercentEncoding("/");
  std::optional<QString> found;
  qint64 newest = -1;
  for (const QString& name : entries(info).value_or(QStringList())) {
    if (!name.endsWith(QLatin1String(".trashinfo"))) continue;
    QFile f(info + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> lines = f.read(65536).split('\n');
    if (!lines.contains(wanted)) continue;
    const qint64 when = QFileInfo(f).lastModified().toMSecsSinceEpoch();
    if (when < newest) continue;
    newest = when;
    found = files + QLatin1Char('/') + name.chopped(int(qstrlen(".trashinfo")));
  }
  return found;
}

// The third route to the Bin: the desktop's own trash call (GIO). It may block on a slow
// disk, so it runs off the main thread; the answer is printed whenever it comes.
void recycle(const QString& path) {
  QPointer<QObject> alive(qApp);
  QThreadPool::globalInstance()->start([path, alive] {
    GFile* file = g_file_new_for_path(Fs::encodeName(path).constData());
    GError* error = nullptr;
    const bool done = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    const QString problem = error ? QString::fromUtf8(error->message) : QString();
    if (error) g_error_free(error);
    const std::optional<QString> at = done ? binnedAt(path) : std::nullopt;
    if (!alive) return;
    QMetaObject::invokeMethod(
        alive,
        [path, done, problem, at] {
          if (done)
            Report::line({QStringLiteral("BINNED by recycle"),
                          Report::map({{QUrl::fromLocalFile(path).toString(),
                                        at ? QUrl::fromLocalFile(*at).toString() : QStringLiteral("nil")}})});
          else
            Report::line({QStringLiteral("REFUSED recycle"), problem});
          Report::flush();
        },
        Qt::QueuedConnection);
  });
}

void binwhy(const QString& path) {
  // Every route goes to the Bin, so whatever it moves can be put back.
  const QUrl url = QUrl::fromLocalFile(path);
  Report::line({QStringLiteral("BIN open for reading:"), QString::number(count(FileActions::handBin().toLocalFile()))});
  const QString parent = QFileInfo(path).path();
  Report::line(
      {QStringLiteral("FOLDER may be written:"), yesNo(::access(Fs::encodeName(parent).constData(), W_OK) == 0)});
  Report::flush();
  Report::tryIt(QStringLiteral("trashItem"), [&] { FileActions::bin(url); });
  if (Disk::exists(path)) Report::tryIt(QStringLiteral("trashItem again"), [&] { FileActions::bin(url); });
  if (Disk::exists(path)) recycle(path);
}

void maywhat(const QString& folder) {
  const QByteArray a = Fs::encodeName(folder + QStringLiteral("/vq-may-1.txt"));
  const QByteArray b = Fs::encodeName(folder + QStringLiteral("/vq-may-2.txt"));
  // Outside the folder: a scratch folder of its own (mode 0700) in the temporary folder, so no
  // other user can put anything at the name first.
  const QUrl scratch = FileActions::makeTemp();
  const QByteArray c = Fs::encodeName(scratch.toLocalFile() + QStringLiteral("/vq-may-out.txt"));
  const QByteArray d = Fs::encodeName(FileActions::handBin().toLocalFile() + QStringLiteral("/vq-may-") +
                                      QString::number(::getpid()) + QStringLiteral(".txt"));
  Report::line({QStringLiteral("IN %1: lists %2").arg(folder).arg(count(folder))});
  Report::flush();
  const int fd = ::open(a.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  // Any descriptor is a file made; only -1 is a refusal.
  Report::e(QStringLiteral("make a file"), fd >= 0 ? 0 : -1);
  if (fd >= 0) ::close(fd);
  Report::e(QStringLiteral("rename it"), ::rename(a.constData(), b.constData()));
  Report::e(QStringLiteral("move it out"), ::rename(b.constData(), c.constData()));
  Report::e(QStringLiteral("move it back in"), ::rename(c.constData(), b.constData()));
  Report::e(QStringLiteral("move it to the Bin folder"), ::rename(b.constData(), d.constData()));
  if (Disk::exists(Fs::decodeName(b))) Report::e(QStringLiteral("delete my own file"), ::unlink(b.constData()));
  ::unlink(a.constData());
  ::unlink(c.constData());
  FileActions::removeTemp(scratch);
}

}  // namespace

void addProbes(Table& table) {
  add(table, QStringLiteral("path"), 0.15, [](Run& run, const QString&) {
    if (!run.pane) return;
    Commands::run(*run.pane, Commands::Id::copyPath);
    const QClipboard* clipboard = QGuiApplication::clipboard();
    Report::line({QStringLiteral("CLIPBOARD"), clipboard ? clipboard->text() : QString()});
  });

  add(table, QStringLiteral("there"), 0.15, [](Run&, const QString& path) {
    Report::line({QStringLiteral("THERE %1:").arg(path), yesNo(Disk::exists(path))});
  });

  add(table, QStringLiteral("ls"), 0.15, [](Run& run, const QString& sub) {
    const auto folder = run.pane ? run.pane->folder() : std::nullopt;
    if (!folder) return;
    const QString base = folder->toLocalFile();
    const QString path = sub.isEmpty() ? base : base + QLatin1Char('/') + sub;
    QStringList names;
    for (const QString& n : entries(path).value_or(QStringList()))
      if (!n.startsWith(QLatin1Char('.'))) names << n;
    std::sort(names.begin(), names.end(), [](const QString& x, const QString& y) { return x.toUcs4() < y.toUcs4(); });
    Report::line({QStringLiteral("LS %1:").arg(sub), names.join(QStringLiteral(", "))});
  });

  add(table, QStringLiteral("binwhy"), 4.0, [](Run&, const QString& path) { binwhy(path); });
  add(table, QStringLiteral("maywhat"), 0.15, [](Run&, const QString& folder) { maywhat(folder); });
}

}  // namespace Steps
