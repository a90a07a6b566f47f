#pragma once
// The installed applications as the desktop knows them (GIO's application registry over the
// .desktop files and the mime associations): the usual application for a file, every other
// application that claims its type, all applications, and opening files with one of them.
// A desktop id ("org.gnome.eog.desktop") stands where the Mac has an application bundle.
// Main thread only; nothing here reads a file's contents, so nothing downloads.
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Apps {

struct App {
  QString id;    // desktop id, e.g. "org.gnome.eog.desktop"; the bundle file name's stand-in
  QString name;  // the name the desktop shows
  QString file;  // the .desktop file, "" when the application has none
  QString icon;  // an icon-theme name or an absolute icon path, "" for none
  friend bool operator==(const App&, const App&) = default;
};

// The content type of the entry, guessed from its name alone (folders are "inode/directory").
QString typeOf(const QString& path);
// The application that opens the file by default, if any.
std::optional<App> usual(const QString& path);
// Every application that says it can open the file's type, in the registry's order.
std::vector<App> claiming(const QString& path);
// Every installed application meant to be shown in menus, by name.
std::vector<App> all();
// The application of a desktop id, if it is installed.
std::optional<App> byId(const QString& id);
// Starts the application with the files, in their order. False when it could not be started.
bool open(const App& app, const QStringList& paths);
// The application's icon, from the icon theme or its file.
QIcon icon(const App& app);
// Shows the entries selected in the desktop's file manager (its FileManager1 service), else
// opens the folder of the first. False when neither could be asked.
bool reveal(const QStringList& paths);

}  // namespace Apps
