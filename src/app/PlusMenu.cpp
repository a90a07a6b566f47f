// The menu of a plus button: what to add beside a pane in that direction.
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "app/Chrome.h"
#include "app/Group.h"
#include "browser/Browser.h"
#include "files/Disk.h"
#include "files/Listing.h"
#include "files/Names.h"
#include "kit/Pick.h"
#include "kit/Theme.h"

#include <cstdio>
#include <memory>

namespace {

// Applies to the "Inside" and the "Beside" section separately, so together they show at most 160
// folders.
constexpr int mostFolders = 80;

QString lastName(const QString& path) { return Names::shown(QFileInfo(path).fileName()); }

}  // namespace

// Builds a fresh menu at each call and hands it to the caller, or returns null when `id` has no
// browser. `across` sets the direction for the Open submenu only; the entries below it carry their
// own direction.
std::unique_ptr<QMenu> Group::menu(qint64 id, bool across) {
  auto pane = browsers_.find(id);
  if (pane == browsers_.end()) return nullptr;
  const Place here = pane->second->place();
  QPointer<Group> self(this);
  // The outer call runs while the menu is built and fixes place and direction by value; the
  // function it returns runs when the entry is chosen. The guarded pointer makes that a no-op if
  // the group has gone by then.
  auto adding = [self, id](const Place& place, bool toRight) {
    return [self, id, place, toRight] {
      if (self) self->add(place, id, toRight);
    };
  };
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  auto pick = [&](QMenu* into, const QString& title, std::function<void()> run) {
    auto* item = new Pick(title, QString(), false, true, std::move(run));
    // QWidget::addAction does not take ownership, so the parent is set by hand; the item then dies
    // with its menu.
    item->setParent(into);
    into->addAction(item);
    return item;
  };
  const QPixmap folderIcon = Theme::icon(QStringLiteral("folder.fill"), 13, Theme::mint());
  auto folderEntry = [&](QMenu* into, const QString& path) {
    pick(into, lastName(path), adding(Place::folder(QUrl::fromLocalFile(path)), across))->setIcon(folderIcon);
  };

  auto* open = new QMenu(QStringLiteral("Open"), menu);
  menu->addMenu(open);
  if (!here.isFolder()) {
    pick(open, QStringLiteral("Here"), adding(here, across));
  } else {
    const QString path = here.url().toLocalFile();
    open->addSection(QStringLiteral("Here"));
    folderEntry(open, path);
    const auto inside = Listing::subfolders(path);
    if (!inside.empty()) {
      open->addSeparator();
      open->addSection(QStringLiteral("Inside ") + lastName(path));
      for (size_t i = 0; i < inside.size() && i < size_t(mostFolders); ++i) folderEntry(open, inside[i].targetPath());
    }
    // For a folder directly under the root, such as /tmp, the parent is "/" and no neighbours are
    // offered.
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != QLatin1String("/")) {
      std::vector<QString> beside;
      // The pane's own folder is left out before the limit applies, so it does not use up one of
      // the 80 places.
      for (const auto& item : Listing::subfolders(parent))
        if (item.targetPath() != path) beside.push_back(item.targetPath());
      if (!beside.empty()) {
        open->addSeparator();
        open->addSection(QStringLiteral("Beside ") + lastName(path));
        for (size_t i = 0; i < beside.size() && i < size_t(mostFolders); ++i) folderEntry(open, beside[i]);
      }
    }
  }

  pick(menu, QStringLiteral("Add New to Right"), adding(here, true));
  pick(menu, QStringLiteral("Add New Below"), adding(here, false));
  const std::pair<QString, QString> fixed[] = {{QStringLiteral("Desktop"), QStringLiteral("Desktop")},
                                               {QStringLiteral("Downloads"), QStringLiteral("Downloads")}};
  for (const auto& [title, name] : fixed) {
    const Place place = Place::folder(QUrl::fromLocalFile(Disk::home() + '/' + name));
    menu->addSeparator();
    pick(menu, QStringLiteral("Add ") + title + QStringLiteral(" to Right"), adding(place, true));
    pick(menu, QStringLiteral("Add ") + title + QStringLiteral(" Below"), adding(place, false));
  }
  // Panes::remove keeps the only pane, so closing is offered just when there are at least two.
  if (panes_.count() > 1) {
    menu->addSeparator();
    pick(menu, QStringLiteral("Close this pane"), [self, id] {
      if (self) self->close(id);
    });
  }
  return owned;
}

// Does nothing while the button has no pane number, or when that pane no longer has a browser.
void Group::pressPlus(bool across) {
  PlusButton* button = across ? right_ : below_;
  if (!button->id) return;
  std::unique_ptr<QMenu> m = menu(*button->id, across);
  if (!m) return;
  // popup() returns at once, so the menu has to outlive this function: the unique_ptr lets go of
  // it and Qt deletes it on closing.
  m->setAttribute(Qt::WA_DeleteOnClose);
  m.release()->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
}

// Opens the same menu as pressPlus(), but lets `prepare` work on it before it is shown. The menu
// still belongs to `m` during that call, so `prepare` must not delete it.
void Group::plusForTests(bool across, const std::function<void(QMenu*)>& prepare) {
  PlusButton* button = across ? right_ : below_;
  std::unique_ptr<QMenu> m = button->id ? menu(*button->id, across) : nullptr;
  if (!m) {
    std::puts("NO PLUS BUTTON");
    std::fflush(stdout);
    return;
  }
  prepare(m.get());
  m->setAttribute(Qt::WA_DeleteOnClose);
  // Lines up the right edges of menu and button: with a button 20 wide and a menu 200 wide, x is
  // -180. Measured after prepare(), so entries it changed are counted.
  const int x = across ? button->width() - m->sizeHint().width() : 0;
  m.release()->popup(button->mapToGlobal(QPoint(x, button->height() + 4)));
}
