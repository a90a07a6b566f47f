#pragma once
// The path parts of a pane's top bar: a recognisable root (the Bin, Dropbox, a cloud provider,
// iCloud Drive, home, a mounted volume or the start-up disk), then one part per folder below it; a
// search or a tag reads as words. Pure: the caller gives every fact about the machine.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

#include "files/Place.h"
#include "kit/CrumbView.h"

namespace Crumbs {

struct Machine {
  QString home;                    // the process's home folder
  QString demoHome;                // the home the path bar uses ("--demohome"); may equal home
  std::optional<QString> dropbox;  // the Dropbox folder, when there is one
  bool demo = false;               // "--demo": the home root reads "Home"
  QString diskName;                // the title of the start-up disk
  QStringList volumes;             // the folders that hold mounted volumes
  QString bin;                     // the Bin folder, a root of its own
};

// The root of a folder path: its title and its path.
std::pair<QString, QString> root(const QString& path, const Machine& m);
std::vector<CrumbView::Part> parts(const Place& place, const QString& search, const Machine& m);

}  // namespace Crumbs
