/*
 * Finds the applications for a file, starts them, and shows files in the desktop's file manager. A
 * query turns the path into a content type, asks GIO's registry about it and copies each answer
 * into a plain App, so no GLib object leaves this code. Opening goes the other way: the App is
 * looked up again in the registry by its file or id, then launched. Revealing goes over D-Bus
 * instead and falls back to opening a folder.
 */
#include "platform/Apps.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/Clipboard.h"

#include "platform/Collation.h"
#include "platform/Fs.h"

#include <sys/stat.h>

#include <algorithm>

// GLib names a struct member "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace Apps {
namespace {

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Only reads from info; the caller keeps its reference and must release it.
App fromInfo(GAppInfo* info) {
  App a;
  a.id = text(g_app_info_get_id(info));
  a.name = text(g_app_info_get_display_name(info));
  if (G_IS_DESKTOP_APP_INFO(info)) a.file = text(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)));
  if (GIcon* icon = g_app_info_get_icon(info)) {
    if (G_IS_THEMED_ICON(icon)) {
      const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
      // A themed icon may list several names in order of preference; only the first is kept.
      if (names && names[0]) a.icon = text(names[0]);
    } else if (G_IS_FILE_ICON(icon)) {
      // This path is allocated for the caller, unlike the borrowed strings above, hence the
      // g_free. An icon without a local path leaves the field empty.
      if (char* p = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
        a.icon = Fs::decodeName(p);
        g_free(p);
      }
    }
  }
  return a;
}

// Takes over the list: its nodes and the reference each one holds are released here. GLib's empty
// list is a null pointer and gives an empty vector.
std::vector<App> fromList(GList* list) {
  std::vector<App> out;
  for (GList* l = list; l; l = l->next) out.push_back(fromInfo(G_APP_INFO(l->data)));
  g_list_free_full(list, g_object_unref);
  return out;
}

// The .desktop file is tried first, and the id serves when that file is unset or no longer loads.
// The caller owns the returned reference; null means neither led to an application.
GAppInfo* infoOf(const App& app) {
  if (!app.file.isEmpty())
    if (GDesktopAppInfo* d = g_desktop_app_info_new_from_filename(Fs::encodeName(app.file).constData()))
      return G_APP_INFO(d);
  if (app.id.isEmpty()) return nullptr;
  const QByteArray id = app.id.toUtf8();
  GDesktopAppInfo* d = g_desktop_app_info_new(id.constData());
  return d ? G_APP_INFO(d) : nullptr;
}

}  // namespace

QString typeOf(const QString& path) {
  struct stat st {};
  // lstat does not follow links, so a link to a folder is typed by its name like a file. A path
  // that does not exist is also typed by name.
  if (::lstat(Fs::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    return QStringLiteral("inode/directory");
  const QByteArray name = Fs::encodeName(QFileInfo(path).fileName());
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.constData(), nullptr, 0, &uncertain);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  const QString out = text(mime ? mime : type);
  g_free(mime);
  g_free(type);
  return out;
}

std::optional<App> usual(const QString& path) {
  const QByteArray type = typeOf(path).toUtf8();
  // FALSE also admits applications that take only local paths and not URIs.
  GAppInfo* info = g_app_info_get_default_for_type(type.constData(), FALSE);
  if (!info) return std::nullopt;
  App a = fromInfo(info);
  g_object_unref(info);
  return a;
}

std::vector<App> claiming(const QString& path) {
  const QByteArray type = typeOf(path).toUtf8();
  return fromList(g_app_info_get_all_for_type(type.constData()));
}

std::vector<App> all() {
  std::vector<App> out;
  GList* list = g_app_info_get_all();
  for (GList* l = list; l; l = l->next)
    if (g_app_info_should_show(G_APP_INFO(l->data))) out.push_back(fromInfo(G_APP_INFO(l->data)));
  g_list_free_full(list, g_object_unref);
  // The sort is stable, so applications whose names compare equal stay in the registry's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const App& a, const App& b) { return Collation::compare(a.name, b.name) < 0; });
  return out;
}

std::optional<App> byId(const QString& id) {
  const QByteArray bytes = id.toUtf8();
  GDesktopAppInfo* d = g_desktop_app_info_new(bytes.constData());
  if (!d) return std::nullopt;
  App a = fromInfo(G_APP_INFO(d));
  g_object_unref(d);
  return a;
}

// An empty path list starts the application without files. Launching takes ownership of nothing,
// so the files and the info are released here whether it worked or not. True means the launch
// succeeded, not that the application could read the files.
bool open(const App& app, const QStringList& paths) {
  GAppInfo* info = infoOf(app);
  if (!info) return false;
  GList* files = nullptr;
  for (const QString& p : paths) files = g_list_append(files, g_file_new_for_path(Fs::encodeName(p).constData()));
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch(info, files, nullptr, &error);
  if (error) g_error_free(error);
  g_list_free_full(files, g_object_unref);
  g_object_unref(info);
  return ok;
}

QIcon icon(const App& app) {
  if (app.icon.isEmpty()) return QIcon();
  // A leading slash tells an icon file from a theme name, matching the two kinds fromInfo()
  // stores.
  if (app.icon.startsWith(QLatin1Char('/'))) return QIcon(app.icon);
  return QIcon::fromTheme(app.icon);
}

// True means that a request was handed over, not that a window appeared.
bool reveal(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  QStringList uris;
  for (const QString& p : paths) uris << QString::fromLatin1(Clipboard::uri(p));
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  // A file manager that is not running can still be started by the bus, so the activatable names
  // are asked for when the service is not registered. That question blocks for at most 1000 ms; a
  // timeout or error reply does not contain the name and leads to the fallback.
  auto offered = [&] {
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(service).value()) return true;
    const QDBusMessage names = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
        QDBus::Block, 1000);
    return !names.arguments().isEmpty() && names.arguments().front().toStringList().contains(service);
  };
  if (offered()) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Not waited for: a file manager that is slow to start must not hold the window.
    if (bus.send(call)) return true;
  }
  // Only the first entry's folder is opened: for /a/x.jpg and /b/y.jpg that is /a, with nothing
  // selected.
  const QString parent = QFileInfo(paths.front()).path();
  // The URI is already percent-encoded, so it is parsed as such; treating it as plain text could
  // escape its percent signs again.
  return QDesktopServices::openUrl(QUrl::fromEncoded(Clipboard::uri(parent)));
}

}  // namespace Apps
