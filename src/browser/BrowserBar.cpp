// The top bar: back and forward, the path parts and the window title.
#include <QDir>
#include <QStorageInfo>

#include "browser/Browser.h"
#include "platform/Session.h"
#include "browser/Crumbs.h"
#include "browser/SideRows.h"
#include "files/Disk.h"
#include "kit/CrumbView.h"

namespace {

// The folders removable disks are mounted in, which stand where "/Volumes" would.
QStringList volumeFolders() {
  QStringList out;
  const QString user = qEnvironmentVariable("USER");
  if (!user.isEmpty()) out << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
  out << QStringLiteral("/mnt");
  return out;
}

}  // namespace

QString Browser::diskName() {
  static const QString name = [] {
    const QString label = QStorageInfo::root().name();
    // Linux disks often carry no label; the desktop's own file manager then says "Computer".
    return label.isEmpty() ? QStringLiteral("Computer") : label;
  }();
  return name;
}

void Browser::drawBar() {
  bar_->back->setEnabled(visits_.canBack() || !search.isEmpty());
  bar_->forward->setEnabled(visits_.canForward());
  Crumbs::Machine m;
  m.home = QDir::homePath();
  m.demoHome = Disk::home();
  m.dropbox = Disk::dropbox();
  m.demo = Session::has(QStringLiteral("--demo"));
  m.diskName = diskName();
  m.volumes = volumeFolders();
  m.bin = SideRows::binPath();
  std::vector<CrumbView::Part> parts = Crumbs::parts(place_, search, m);
  const QString title = parts.empty() ? QStringLiteral("Zaruruz!") : parts.back().title;
  bar_->crumbs->setParts(std::move(parts));
  // Only the active pane names its window.
  if (QWidget* w = window(); w && (!group_ || group_->active() == this)) w->setWindowTitle(title);
}
