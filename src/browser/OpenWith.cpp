/*
 * Turns the desktop's answers about the first item's path into a menu. The entries step drops
 * repeated names and titles what is left. The menu step wraps each entry in an action that hands
 * the paths of all the items to the source's open function. The actions capture the paths, the
 * application and that function by value, so the menu does not depend on its arguments after it is
 * returned.
 */
#include "browser/OpenWith.h"

#include <QApplication>
#include <QMenu>
#include <QSet>

#include <algorithm>
#include <memory>

#include "browser/OpenWithOther.h"
#include "kit/Pick.h"
#include "platform/Collation.h"

QString OpenWith::nameOf(const Apps::App& app) {
  QString name = app.name.isEmpty() ? app.id : app.name;
  name.remove(QStringLiteral(".app"));
  return name;
}

// The usual application goes through the same name check first, so it takes its name before the
// claiming ones are seen. With usual "Foo" and claiming "Foo.app" and "Bar", only "Bar" reaches
// others.
OpenWith::Entries OpenWith::entries(const std::optional<Apps::App>& usual, std::vector<Apps::App> claiming) {
  Entries out;
  QSet<QString> listed;
  auto entry = [&](const Apps::App& app) -> std::optional<Entry> {
    const QString name = nameOf(app);
    if (listed.contains(name)) return std::nullopt;
    listed.insert(name);
    const bool isUsual = usual && usual->id == app.id && usual->file == app.file;
    return Entry{app, isUsual ? name + QStringLiteral(" (usual)") : name};
  };
  if (usual) out.usual = entry(*usual);
  // Stable, and only a strictly earlier id moves forward, so equal ids keep the desktop's order.
  std::stable_sort(claiming.begin(), claiming.end(),
                   [](const Apps::App& a, const Apps::App& b) { return Collation::compare(a.id, b.id) < 0; });
  for (const Apps::App& app : claiming)
    if (auto e = entry(app)) out.others.push_back(std::move(*e));
  return out;
}

std::unique_ptr<QMenu> OpenWith::menu(const std::vector<Item>& items) { return menu(items, Source()); }

std::unique_ptr<QMenu> OpenWith::menu(const std::vector<Item>& items, const Source& source) {
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  // The first path is read below, so an empty list has to leave here.
  if (items.empty()) return owned;
  QStringList paths;
  for (const Item& item : items) paths << item.path();
  const QString first = paths.front();
  // Either source function may be unset, and calling an empty std::function throws, so a missing
  // one counts as no answer.
  const std::optional<Apps::App> usual = source.usual ? source.usual(first) : std::nullopt;
  const Entries e = entries(usual, source.claiming ? source.claiming(first) : std::vector<Apps::App>{});
  auto open = source.open;
  auto add = [&](const Entry& entry) {
    const Apps::App app = entry.app;
    auto* pick = new Pick(
        entry.title, QString(), false, true,
        [open, app, paths] {
          if (open) open(app, paths);
        },
        menu);
    const QIcon icon = Apps::icon(app);
    if (!icon.isNull()) pick->setIcon(QIcon(icon.pixmap(16, 16)));
    menu->addAction(pick);
  };
  if (e.usual) {
    add(*e.usual);
    menu->addSeparator();
  }
  for (const Entry& entry : e.others) add(entry);
  // Without other applications this follows the separator above directly. QMenu collapses
  // neighbouring separators by default, so one line shows.
  menu->addSeparator();
  menu->addAction(new Pick(
      QStringLiteral("Other…"), QString(), false, true,
      [open, paths] {
        // The active window is looked up when the action runs, not when the menu is built.
        OpenWithOther::ask(QApplication::activeWindow(), [open, paths](const Apps::App& app) {
          if (open) open(app, paths);
        });
      },
      menu));
  return owned;
}
