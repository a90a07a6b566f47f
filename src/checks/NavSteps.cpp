// The navigation and view steps: where the current pane points, what it shows and how, and
// the window's size.
#include <QApplication>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "browser/Browser.h"
#include "browser/Commands.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"
#include "kit/Theme.h"
#include "kit/ToolsView.h"
#include "kit/TypeTabs.h"
#include "views/Gallery.h"

namespace Steps {

namespace {

// Puts a dark flag into the word the report uses.
QString appearance(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Registers a step that needs only the current pane, and skips it when there is none, so the
// functions given here may use their pane without a test. The function is captured by value
// because it runs long after this call has returned.
void addNav(Table& table, const QString& keyword, double delay, std::function<void(Browser*, const QString&)> act) {
  add(table, keyword, delay, [act](Run& run, const QString& argument) {
    if (run.pane) act(run.pane, argument);
  });
}

}  // namespace

void addNavigation(Table& table) {
  addNav(table, QStringLiteral("open"), 0.15,
         [](Browser* p, const QString& path) { p->go(Place::folder(QUrl::fromLocalFile(path)), true, {}); });
  addNav(table, QStringLiteral("recents"), 0.15, [](Browser* p, const QString&) { p->go(Place::recents(), true, {}); });
  addNav(table, QStringLiteral("tag"), 0.15,
         [](Browser* p, const QString& name) { p->go(Place::tag(name), true, {}); });
  addNav(table, QStringLiteral("up"), 0.15, [](Browser* p, const QString&) { Commands::run(*p, Commands::Id::goUp); });
  addNav(table, QStringLiteral("back"), 0.15,
         [](Browser* p, const QString&) { Commands::run(*p, Commands::Id::goBack); });
  addNav(table, QStringLiteral("find"), 0.15, [](Browser* p, const QString& text) { p->look(text); });
  // The handler is copied out and tested first: with none set the step does nothing, and the copy
  // stays callable even if the call replaces the original.
  addNav(table, QStringLiteral("only"), 0.15, [](Browser* p, const QString& title) {
    // As a click on that tab: the pane decides what the choice means.
    if (auto pick = p->gallery()->tools->types->pick) pick(title);
  });
  // 0, or an argument without a number, shows all; 1 shows pictures and 2 videos. Any other number
  // changes nothing.
  addNav(table, QStringLiteral("filter"), 0.15, [](Browser* p, const QString& argument) {
    switch (Script::integer(argument).value_or(0)) {
      case 0:
        Commands::run(*p, Commands::Id::showAll);
        break;
      case 1:
        Commands::run(*p, Commands::Id::showPictures);
        break;
      case 2:
        Commands::run(*p, Commands::Id::showVideos);
        break;
      default:
        break;
    }
  });
  // Sets the gallery's target height, then works out the slider position as the root of (height -
  // 90) / 810. A height of 292.5 gives 0.25 and so 0.5; 90 gives 0 and 900 gives 1.
  addNav(table, QStringLiteral("size"), 0.15, [](Browser* p, const QString& argument) {
    p->gallery()->setTarget(Script::real(argument).value_or(262));
    // The slider follows the height the gallery now holds, without writing its own rounded
    // height back; the height itself is not clamped.
    const double value = std::sqrt((p->gallery()->target() - 90) / 810);
    // Holds the slider's signals back until the end of the step, so moving it does not set off its
    // own handlers.
    const QSignalBlocker quiet(p->gallery()->tools->slider);
    // Below 90 the root is not a number, which clamp would let through, so it is caught first and
    // becomes 0. A height of 1710 gives about 1.41 and is held at 1.
    p->gallery()->tools->setValue(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0);
  });
  // The command only toggles, so "on" and "off" first check whether there is anything to change.
  // Any other argument, an empty one included, toggles.
  addNav(table, QStringLiteral("info"), 0.15, [](Browser* p, const QString& argument) {
    const bool shown = p->infoShown();
    if ((argument == QLatin1String("on") && shown) || (argument == QLatin1String("off") && !shown)) return;
    Commands::run(*p, Commands::Id::toggleInfo);
  });
  // Anything but "off" shows the sidebar, so an empty argument does too. "rail" reads its argument
  // the same way.
  addNav(table, QStringLiteral("side"), 0.6,
         [](Browser* p, const QString& argument) { p->showSide(argument != QLatin1String("off"), true); });
  addNav(table, QStringLiteral("rail"), 0.6,
         [](Browser* p, const QString& argument) { p->showRail(argument != QLatin1String("off"), true); });
  addNav(table, QStringLiteral("look"), 0.15,
         [](Browser* p, const QString&) { Commands::run(*p, Commands::Id::toggleQuickLook); });
  // Registered with plain add because the tints belong to the theme and not to a pane; it works
  // without one.
  add(table, QStringLiteral("tint"), 0.15,
      [](Run&, const QString& argument) { Theme::setTints(argument != QLatin1String("off")); });
  add(table, QStringLiteral("appearance"), 1.0, [](Run& run, const QString& argument) {
    // A name that is no look leaves the current one in place, and the report below still follows,
    // so the step can also be used just to read the state.
    if (const auto look = Theme::lookFrom(argument)) Theme::setLook(*look);
    QWidget* window = run.window();
    if (!window) return;
    // The look set on the application: none for "mac", which follows the desktop.
    const Theme::Look set = Theme::look();
    const QString app = set == Theme::Look::mac ? QStringLiteral("mac") : Theme::rawValue(set);
    // Application, window and gallery are asked separately, so the line shows where one of them
    // differs from the others.
    Report::line({QStringLiteral("LOOK app"), app, QStringLiteral("effective"), appearance(Theme::isDark()),
                  QStringLiteral("window"), appearance(Theme::isDark(window)), QStringLiteral("gallery"),
                  appearance(Theme::isDark(run.pane->gallery()))});
  });
  // Takes width and height parted by an x: "1200x800" places the window's content at 60, 60 with
  // that size. Fractions are cut, further numbers are ignored, and fewer than two leave the window
  // alone.
  add(table, QStringLiteral("frame"), 0.15, [](Run& run, const QString& argument) {
    QWidget* window = run.window();
    const std::vector<double> v = Script::reals(argument, QLatin1Char('x'));
    if (!window || v.size() < 2) return;
    window->setGeometry(60, 60, int(v[0]), int(v[1]));
    window->update();
  });
  // Sets only the width, 1200 without a number; the height becomes 900 each time and the position
  // is kept.
  add(table, QStringLiteral("width"), 0.5, [](Run& run, const QString& argument) {
    if (QWidget* window = run.window()) window->resize(int(Script::real(argument).value_or(1200)), 900);
  });
  addNav(table, QStringLiteral("frames"), 0.15, [](Browser* p, const QString&) {
    Report::line({QStringLiteral("FRAMES"), p->debugFrames()});
  });
}

}  // namespace Steps
