// The steps that drive the window's panes: adding, choosing, closing and swapping them, the
// dividers between them, the plus buttons, and the reports of the layout.
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "app/Board.h"
#include "app/Group.h"
#include "app/Panes.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "checks/Checks.h"
#include "checks/Probes.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"
#include "kit/BarView.h"

namespace Steps {

namespace {

// The pane number of the current pane in its window, or none.
std::optional<qint64> key(const Run& run) {
  // Goes through the group, so a window without one gives none. An id found also means that the
  // pane belongs to this group.
  Group* g = run.group();
  return g ? g->idOf(run.pane) : std::nullopt;
}

// Exactly n real numbers, or none.
std::optional<std::vector<double>> numbers(const QString& argument, size_t n) {
  // Strict on purpose of the count: too many numbers are refused as well as too few, so a point
  // given three numbers is none and its step does nothing.
  std::vector<double> v = Script::reals(argument);
  if (v.size() != n) return std::nullopt;
  return v;
}

// Reads x first, then y.
std::optional<QPointF> point(const QString& argument) {
  const auto v = numbers(argument, 2);
  if (!v) return std::nullopt;
  return QPointF((*v)[0], (*v)[1]);
}

// Opens a pane beside the current one when across is true and below it when false. The current
// pane's id tells the group where to add.
void addPane(Run& run, const QString& path, bool across) {
  Group* g = run.group();
  const auto id = key(run);
  if (!g || !id) return;
  // An empty path repeats the place the current pane shows.
  const Place place = path.isEmpty() ? run.pane->place() : Place::folder(QUrl::fromLocalFile(path));
  g->add(place, *id, across);
}

QString size(double w, double h) { return Report::whole(w) + QLatin1Char('x') + Report::whole(h); }

// Brings the window forward, then opens the plus menu from a timer. The guarded pointer covers a
// group that is destroyed during the delay.
void pluspop(Run& run, const QString& argument) {
  Group* g = run.group();
  QWidget* window = run.window();
  if (!g || !window) return;
  QApplication::setActiveWindow(window);
  window->raise();
  window->activateWindow();
  // Only "below" asks for the lower plus button; any other argument, an empty one too, means the
  // one across.
  const bool across = argument != QLatin1String("below");
  QPointer<Group> group(g);
  Checks::later(0.3, [group, across] {
    if (!group) return;
    // The group makes the menu itself, so it can be defanged and noted for "closemenu" only in
    // this callback, not ahead of the delay as in railpop.
    group->plusForTests(across, [](QMenu* menu) {
      Checks::defang(menu);
      Checks::openMenu() = menu;
    });
  });
}

}  // namespace

void addPanes(Table& table) {
  add(table, QStringLiteral("newpane"), 1.5, [](Run& run, const QString&) {
    if (run.pane) Commands::run(*run.pane, Commands::Id::showInNewPane);
  });
  add(table, QStringLiteral("addright"), 1.5, [](Run& run, const QString& path) { addPane(run, path, true); });
  add(table, QStringLiteral("addbelow"), 1.5, [](Run& run, const QString& path) { addPane(run, path, false); });

  // Changes both the run's pane and the group's active one, so that the next steps act on the pane
  // the window shows as active. An unknown number changes neither.
  add(table, QStringLiteral("pane"), 0.15, [](Run& run, const QString& argument) {
    Group* g = run.group();
    const auto id = Script::integer(argument);
    if (!g || !id) return;
    const auto panes = g->browsers();
    const auto it = panes.find(*id);
    if (it == panes.end()) return;
    run.pane = it->second;
    g->activate(it->second);
  });

  // Closing a pane may take its group down with it, hence the guarded pointer and the second test
  // after close. The run then moves on to whichever pane the group has made active.
  add(table, QStringLiteral("closepane"), 0.8, [](Run& run, const QString& argument) {
    QPointer<Group> g = run.group();
    const auto id = Script::integer(argument);
    if (!g || !id) return;
    g->close(*id);
    if (g && g->active()) run.pane = g->active();
  });

  // Needs exactly two pane numbers; any other count does nothing.
  add(table, QStringLiteral("swap"), 0.8, [](Run& run, const QString& argument) {
    Group* g = run.group();
    const std::vector<qint64> ids = Script::integers(argument);
    if (g && ids.size() == 2) g->swap(ids[0], ids[1]);
  });

  add(table, QStringLiteral("swaphover"), 0.15, [](Run& run, const QString& argument) {
    Group* g = run.group();
    if (const auto p = point(argument); g && p) g->swapHover(run.pane, *p);
  });

  // Hovers at the point before dropping there, as a drag would. Group and pane are tested again in
  // between, since the hover may have changed them.
  add(table, QStringLiteral("swapdrop"), 0.8, [](Run& run, const QString& argument) {
    QPointer<Group> g = run.group();
    const auto p = point(argument);
    if (!g || !p) return;
    g->swapHover(run.pane, *p);
    if (g && run.pane) g->swapDrop(run.pane, *p);
  });

  // Takes four numbers, the point to grab and the point to let go, and drags the divider or
  // crossing found at the first.
  add(table, QStringLiteral("grab"), 0.15, [](Run& run, const QString& argument) {
    Group* g = run.group();
    const auto v = numbers(argument, 4);
    if (!g || !v) return;
    const QPointF from((*v)[0], (*v)[1]), to((*v)[2], (*v)[3]);
    const auto handle = g->handle(from);
    if (!handle) {
      Report::line({QStringLiteral("GRABBED nothing")});
      return;
    }
    // A crossing and a line keep their rectangles in different places, so the kind is settled
    // before either is read.
    const QRectF rect = handle->isCross() ? handle->cross().rect : handle->line().rect;
    // Moves the handle's corner by the distance dragged, which keeps the grip where it was: a line
    // at (400, 0) grabbed at (402, 300) and let go at (452, 300) is dragged to (450, 0).
    g->drag(*handle, rect.topLeft() + (to - from));
    Report::line(
        {QStringLiteral("GRABBED"), handle->isCross() ? QStringLiteral("a crossing") : QStringLiteral("a line")});
  });

  // Evens out the divider at the point; a point with no divider under it is passed over without a
  // report.
  add(table, QStringLiteral("even"), 0.15, [](Run& run, const QString& argument) {
    Group* g = run.group();
    const auto p = point(argument);
    if (!g || !p) return;
    if (const auto handle = g->handle(*p)) g->even(*handle);
  });

  add(table, QStringLiteral("pointer"), 0.15, [](Run& run, const QString& argument) {
    Group* g = run.group();
    if (const auto p = point(argument); g && p) g->pointer(*p);
  });

  // Lists each pane's number, folder name and whether its swap button is hidden.
  add(table, QStringLiteral("where"), 0.15, [](Run& run, const QString&) {
    Group* g = run.group();
    if (!g) return;
    QStringList entries;
    for (const auto& [id, pane] : g->browsers()) {
      const auto folder = pane->folder();
      // A pane that shows no folder prints "-". The root folder has an empty file name and prints
      // "/" instead.
      const QString name = folder ? QFileInfo(folder->toLocalFile()).fileName() : QStringLiteral("-");
      // A pane without a bar counts as hidden. isHidden tells whether the button itself was
      // hidden, whatever its parents are.
      const bool hidden = !pane->bar() || pane->bar()->swap->isHidden();
      // Both texts go in with one call, so a folder name that holds "%3" is printed as it is and
      // not filled in.
      entries << QStringLiteral("%1: %2 swap %3")
                     .arg(id)
                     .arg(folder && name.isEmpty() ? QStringLiteral("/") : name,
                          hidden ? QStringLiteral("hidden") : QStringLiteral("shown"));
    }
    Report::line({QStringLiteral("WHERE"), entries.join(QStringLiteral(" | "))});
  });

  add(table, QStringLiteral("panes"), 0.15, [](Run& run, const QString&) {
    Group* g = run.group();
    QWidget* window = g ? g->window() : nullptr;
    if (!window) return;
    // This size includes the window's frame, while the minimum size below is that of its content.
    const QRect frame = window->frameGeometry();
    const QSize least = window->minimumSize();
    QStringList frames;
    // The frames are worked out for the board's present rectangle, so they follow the window's
    // size at this moment.
    for (const auto& [id, r] : g->panes().frames(QRectF(g->board()->rect())))
      frames << QStringLiteral("%1: %2,%3 %4")
                    .arg(id)
                    .arg(Report::whole(r.x()), Report::whole(r.y()), size(r.width(), r.height()));
    // Without an active pane the report ends in 0.
    const auto active = g->active() ? g->idOf(g->active()) : std::nullopt;
    Report::line({QStringLiteral("PANES %1 window %2 min %3")
                      .arg(g->panes().count())
                      .arg(size(frame.width(), frame.height()), size(least.width(), least.height())),
                  frames.join(QStringLiteral(" | ")), QStringLiteral("active"), QString::number(active.value_or(0))});
  });

  // Builds the plus menu for the current pane and prints its text, cut to 30, without showing it.
  // The argument is read as in pluspop.
  add(table, QStringLiteral("plusmenu"), 0.15, [](Run& run, const QString& argument) {
    Group* g = run.group();
    const auto id = key(run);
    if (!g || !id) return;
    std::unique_ptr<QMenu> menu(g->menu(*id, argument != QLatin1String("below")));
    if (!menu) return;
    const QStringList lines = Probes::cut(Probes::t(menu.get(), QStringLiteral("  ")), 30);
    Report::line({QStringLiteral("PLUS MENU\n") + lines.join(QLatin1Char('\n'))});
  });

  add(table, QStringLiteral("pluspop"), 1.0, pluspop);
}

}  // namespace Steps
