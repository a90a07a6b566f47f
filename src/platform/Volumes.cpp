// GIO first: Qt's "signals" keyword would break its headers.
#include <gio/gio.h>

#include "platform/Volumes.h"

#include <QDir>
#include <QStorageInfo>

#include "platform/Fs.h"
#include "platform/Hub.h"
#include "platform/Queues.h"

namespace Volumes {

namespace {

// Set and read on the main thread; a read takes a copy to its worker.
std::function<std::vector<Volume>()>& source() {
  static std::function<std::vector<Volume>()> s;
  return s;
}

// Has no lock: refresh(), known() and arrived() belong on the main thread, and onMain brings each
// result back there.
struct Known {
  std::vector<Volume> volumes;
  quint64 asked = 0;  // the turn of the latest read
};

Known& state() {
  static Known k;
  return k;
}

std::vector<Volume> read(const std::function<std::vector<Volume>()>& from);

// The one way back from a read.
void arrived(quint64 turn, std::vector<Volume> volumes) {
  // Reads may finish out of order: with turns 3 and 4 under way asked is 4, so the result of 3 is
  // dropped even when it comes last. An unchanged list posts nothing.
  Known& k = state();
  if (turn != k.asked || volumes == k.volumes) return;
  k.volumes = std::move(volumes);
  Hub::post(QString::fromLatin1(Hub::volumes));
}

QString user() {
  QString u = qEnvironmentVariable("USER");
  if (u.isEmpty()) u = QString::fromUtf8(g_get_user_name());
  return u;
}

// True only strictly inside root. The added slash keeps "/mnt2/a" out of "/mnt", and the size test
// rejects a bare "/mnt/".
bool below(const QString& root, const QString& path) {
  return path.startsWith(root + '/') && path.size() > root.size() + 1;
}

}  // namespace

QStringList roots() {
  const QString u = user();
  return {QStringLiteral("/media/") + u, QStringLiteral("/run/media/") + u, QStringLiteral("/mnt")};
}

std::optional<QString> volumeOf(const QString& path) {
  // Cleaned as text, so ".." and doubled slashes cannot mislead the comparison; links are not
  // resolved.
  const QString p = QDir::cleanPath(path);
  for (const QString& root : roots())
    if (below(root, p)) {
      // The volume is the first folder under the root: for "/mnt/usb/a" the search starts at index
      // 5, finds the slash at 8 and gives "/mnt/usb".
      const qsizetype next = p.indexOf('/', root.size() + 1);
      return next < 0 ? p : p.left(next);
    }
  return std::nullopt;
}

// True for paths deep inside a volume too, and judged by the text alone: nothing need be mounted
// there.
bool isVolume(const QString& path) { return volumeOf(path).has_value(); }

// Reads on the calling thread and leaves known() as it was; refresh() is the way to update that.
std::vector<Volume> mounted() { return read(source()); }

namespace {

std::vector<Volume> read(const std::function<std::vector<Volume>()>& from) {
  if (from) return from();
  std::vector<Volume> out;
  for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
    if (!info.isValid()) continue;
    const QString path = info.rootPath();
    const auto v = volumeOf(path);
    // Only mount points themselves, each once.
    if (!v || *v != QDir::cleanPath(path)) continue;
    const QString name = path.section('/', -1);
    if (name.startsWith('.')) continue;
    bool seen = false;
    for (const Volume& o : out) seen = seen || o.path == *v;
    if (!seen) out.push_back({*v, name});
  }
  return out;
}

}  // namespace

const std::vector<Volume>& known() { return state().volumes; }

// Returns before the read is made, and known() keeps the old list until the result arrives. The
// new turn makes reads still under way stale.
void refresh() {
  const quint64 turn = ++state().asked;
  Queues::async(Queues::utility(), [turn, from = source()] {
    std::vector<Volume> volumes = read(from);
    Queues::onMain(nullptr, [turn, volumes = std::move(volumes)]() mutable { arrived(turn, std::move(volumes)); });
  });
}

// The static's initialiser connects the signals once, and later calls do nothing. The monitor's
// reference is kept for the life of the process, since the handlers would go with it.
void watch() {
  static GVolumeMonitor* monitor = [] {
    GVolumeMonitor* m = g_volume_monitor_get();
    // The monitor calls back on the thread that made it, this one.
    auto changed = +[](GVolumeMonitor*, GMount*, gpointer) { refresh(); };
    g_signal_connect(m, "mount-added", G_CALLBACK(changed), nullptr);
    g_signal_connect(m, "mount-removed", G_CALLBACK(changed), nullptr);
    g_signal_connect(m, "mount-changed", G_CALLBACK(changed), nullptr);
    // What came or went before the watch began is news too.
    refresh();
    return m;
  }();
  (void)monitor;
}

namespace {

// Travels as GIO's user data: eject() allocates it and finished() deletes it. The flag records
// which operation was started, as each has its own finish function.
struct Ejecting {
  std::function<void(std::optional<QString>)> done;
  bool eject;
};

void finished(GObject* object, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<Ejecting*>(data);
  GError* error = nullptr;
  const gboolean ok = job->eject ? g_mount_eject_with_operation_finish(G_MOUNT(object), result, &error)
                                 : g_mount_unmount_with_operation_finish(G_MOUNT(object), result, &error);
  std::optional<QString> problem;
  if (!ok) problem = error ? QString::fromUtf8(error->message) : QStringLiteral("The volume could not be ejected.");
  if (error) g_error_free(error);
  // Gives back the reference that eject() took on the mount.
  g_object_unref(object);
  // The callback is moved out and the job freed first, so nothing is left to release once done
  // runs.
  auto done = std::move(job->done);
  delete job;
  done(problem);
}

}  // namespace

// Hands done nothing on success, or a message. When no mount matches, done runs before eject()
// returns; otherwise it runs from finished().
void eject(const QString& path, std::function<void(std::optional<QString>)> done) {
  GVolumeMonitor* m = g_volume_monitor_get();
  GList* mounts = g_volume_monitor_get_mounts(m);
  GMount* found = nullptr;
  const QByteArray wanted = Fs::encodeName(QDir::cleanPath(path));
  for (GList* l = mounts; l; l = l->next) {
    GMount* mount = G_MOUNT(l->data);
    GFile* root = g_mount_get_root(mount);
    char* p = g_file_get_path(root);
    // The path is null for a mount without a local one. The extra reference keeps the match alive
    // when the list is freed below.
    if (!found && p && wanted == QByteArray(p)) found = G_MOUNT(g_object_ref(mount));
    g_free(p);
    g_object_unref(root);
  }
  g_list_free_full(mounts, g_object_unref);
  g_object_unref(m);
  if (!found) {
    done(QStringLiteral("It is not a mounted volume."));
    return;
  }
  const bool canEject = g_mount_can_eject(found);
  auto* job = new Ejecting{std::move(done), bool(canEject)};
  if (canEject)
    g_mount_eject_with_operation(found, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, finished, job);
  else
    g_mount_unmount_with_operation(found, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, finished, job);
}

void setSourceForTests(std::function<std::vector<Volume>()> s) { source() = std::move(s); }

}  // namespace Volumes
