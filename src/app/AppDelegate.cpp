#include "app/AppDelegate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "app/Group.h"
#include "app/MainMenu.h"
#include "app/MenuImages.h"
#include "app/Router.h"
#include "app/Selectors.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "files/Disk.h"
#include "files/Listing.h"
#include "files/Place.h"
#include "files/Prefs.h"
#include "kit/BarView.h"
#include "kit/Theme.h"
#include "platform/Fs.h"
#include "platform/Session.h"
#include "thumbs/Media.h"
#include "update/Updater.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Flags of the whole program that take the argument after them.
const QStringList valueFlags = {QStringLiteral("--look"),     QStringLiteral("--open"),     QStringLiteral("--tests"),
                                QStringLiteral("--released"), QStringLiteral("--demohome"), QStringLiteral("--into"),
                                QStringLiteral("--then")};

constexpr Qt::KeyboardModifiers keyMods = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The period key, whatever the layout makes of it with Shift held.
bool periodKey(const QKeyEvent* e) {
  if (e->nativeScanCode() != 0) return e->nativeScanCode() == 60;  // evdev KEY_DOT + 8
  return e->key() == Qt::Key_Period || e->key() == Qt::Key_Greater;
}

bool answersItself(const QString& s) {
  return s == Selectors::lookForUpdate || s == Selectors::newWindow || s == Selectors::goTo || s == Selectors::setLook;
}

Router::Responder windowResponder(QWidget* w) {
  Router::Responder r;
  r.name = QStringLiteral("window");
  QPointer<QWidget> window(w);
  r.answers = [window](const QString& s) {
    return window && (s == Selectors::performClose || s == Selectors::performMiniaturize ||
                      s == Selectors::performZoom || s == Selectors::toggleFullScreen);
  };
  r.validate = [window](QAction*) { return window && window->isVisible(); };
  r.perform = [window](QAction* a) {
    if (!window) return;
    const QString s = a->objectName();
    if (s == Selectors::performClose)
      window->close();
    else if (s == Selectors::performMiniaturize)
      window->showMinimized();
    else if (s == Selectors::performZoom)
      window->isMaximized() ? window->showNormal() : window->showMaximized();
    else if (s == Selectors::toggleFullScreen)
      window->isFullScreen() ? window->showNormal() : window->showFullScreen();
  };
  return r;
}

// Every window of the application on screen and not minimised: the groups' windows and any
// other window of ours, such as Quick Look (menus, tooltips and dialogs go with their windows).
std::vector<QWidget*> shownWindows() {
  std::vector<QWidget*> list;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowType() == Qt::Window && w->isVisible() && !w->isMinimized()) list.push_back(w);
  return list;
}

Router::Responder applicationResponder() {
  Router::Responder r;
  r.name = QStringLiteral("application");
  r.answers = [](const QString& s) {
    return s == Selectors::about || s == Selectors::hide || s == Selectors::terminate;
  };
  r.validate = [](QAction* a) {
    const QString s = a->objectName();
    if (s == Selectors::hide) return !shownWindows().empty();
    return true;
  };
  r.perform = [](QAction* a) {
    const QString s = a->objectName();
    if (s == Selectors::terminate) {
      QCoreApplication::quit();
    } else if (s == Selectors::hide) {
      for (QWidget* w : shownWindows()) w->showMinimized();
    } else if (s == Selectors::about) {
      auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Zaruruz!"), QStringLiteral("Zaruruz!"),
                                  QMessageBox::Ok, QApplication::activeWindow());
      box->setInformativeText(QStringLiteral("A file browser for people who work with pictures."));
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
  };
  return r;
}

}  // namespace

AppDelegate::AppDelegate(const QStringList& arguments, Checks checks, Updater::Services updates, QObject* parent)
    : QObject(parent), arguments_(arguments), checks_(std::move(checks)), updates_(std::move(updates)) {
  instance_ = this;
  // An update waits while any pane still runs file actions.
  updates_.busy = [] {
    const auto& panes = Browser::all();
    return std::any_of(panes.begin(), panes.end(), [](const Browser* pane) { return pane->busy() != 0; });
  };
}

AppDelegate::~AppDelegate() {
  if (instance_ == this) instance_ = nullptr;
  if (qApp) qApp->removeEventFilter(this);
  buttonMenu_.reset();  // it shows the main menu's sections
  delete menu_;
}

QStringList AppDelegate::paths(const QStringList& arguments, const QString& workingFolder) {
  QStringList out;
  const QDir here(workingFolder);
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments.at(i);
    if (a.startsWith('-')) {
      if (valueFlags.contains(a)) ++i;
      continue;
    }
    if (!a.isEmpty()) out << QDir::cleanPath(here.absoluteFilePath(a));
  }
  return out;
}

QString AppDelegate::firstFolder(const std::optional<QString>& open, const std::optional<QString>& last,
                                 const std::optional<QString>& dropbox, const QString& home) {
  QStringList candidates;
  if (open)
    candidates << *open;
  else if (last)
    candidates << *last;
  candidates << dropbox.value_or(home) + QStringLiteral("/2026/CLIENTS") << home;
  // A relative path is read against the working folder, as the shell that gave it meant (by
  // the folder's own bytes, whatever its name).
  const QDir here(Fs::workingFolder());
  for (const QString& path : candidates)
    if (!path.isEmpty() && Disk::exists(QDir::cleanPath(here.absoluteFilePath(path))))
      return QDir::cleanPath(here.absoluteFilePath(path));
  return home;
}

Group* AppDelegate::groupOf(const QWidget* window) {
  if (!window) return nullptr;
  for (Group* g : Group::opened())
    if (g->window() == window) return g;
  return nullptr;
}

void AppDelegate::applicationDidFinishLaunching() {
  if (launched_) return;
  launched_ = true;
  if (Updater::install(updates_)) {
    opened_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return;
  }
  Listing::showHidden = Prefs::store().value(QStringLiteral("hidden")).toBool();
  if (const auto raw = value(QStringLiteral("--look")); raw && Theme::lookFrom(*raw))
    Theme::setLook(*Theme::lookFrom(*raw));
  else
    Theme::applyLook();
  // Follows the desktop's colour scheme; a change posts the colours notification.
  Theme::observe();
  qApp->installEventFilter(this);
  if (!opened_) start();
  // The menus are no part of the first frame: they are built once it is out (or when first
  // asked for), after the media module has started loading.
  if (!Group::opened().empty() && Group::opened().front()->window()) {
    firstPaint(Group::opened().front()->window(), arguments_.contains(QStringLiteral("--timing")));
  } else {
    Media::painted();
    menus();
  }
  Updater::start(updates_);
  if (!arguments_.contains(QStringLiteral("--quiet")) && !Group::opened().empty()) activate(Group::opened().front());
}

void AppDelegate::start() {
  opened_ = true;
  const QString home = QDir::homePath();
  std::optional<QString> last;
  if (!value(QStringLiteral("--open"))) {
    const QVariant stored = Prefs::store().value(QStringLiteral("last"));
    if (stored.typeId() == QMetaType::QString) last = stored.toString();
  }
  const QString folder = firstFolder(value(QStringLiteral("--open")), last, Disk::dropbox(), home);
  const Place place = Place::folder(QUrl::fromLocalFile(folder));
  Group* group = nullptr;
  ready();
  if (value(QStringLiteral("--open"))) {
    group = Group::open(place, true);
  } else {
    group = Group::restored(place);
    if (!group) group = Group::open(place, true);
  }
  if (const auto script = value(QStringLiteral("--tests")); script && group && group->active() && checks_)
    checks_(group->active(), *script);
}

void AppDelegate::ready() {
  if (ready_) std::exchange(ready_, {})();
}

void AppDelegate::open(const QList<QUrl>& urls) {
  opened_ = true;
  ready();
  Group* last = nullptr;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (!Disk::exists(path)) continue;
    // By the name's own bytes, so a folder whose name is not UTF-8 still opens as a folder.
    struct stat st {};
    if (::stat(Fs::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
      last = Group::open(Place::folder(QUrl::fromLocalFile(path)), false);
      continue;
    }
    const QString parent = QFileInfo(path).absolutePath();
    const Place place = Place::folder(QUrl::fromLocalFile(parent));
    last = Group::open(place, false);
    if (last && last->active()) last->active()->go(place, false, {path});
  }
  // Handed over after launch: the new window comes to the front.
  if (last && launched_ && !arguments_.contains(QStringLiteral("--quiet"))) activate(last);
}

bool AppDelegate::reopen() {
  for (Group* g : Group::opened())
    if (g->window() && g->window()->isVisible() && !g->window()->isMinimized()) {
      activate(g);
      return true;
    }
  if (Group::opened().empty()) {
    start();
    if (!Group::opened().empty()) activate(Group::opened().back());
    return true;
  }
  Group* first = Group::opened().front();
  if (QWidget* w = first->window()) w->showNormal();
  first->showWindow();
  activate(first);
  return true;
}

namespace {

// Runs `after` once the window's first frame is out (or once the window is gone unpainted), and
// writes one timing line at that frame when asked; then goes away.
class FirstPaint : public QObject {
public:
  FirstPaint(QWidget* window, std::optional<qint64> since, std::function<void()> after)
      : QObject(window), window_(window), since_(since), after_(std::move(after)) {
    qApp->installEventFilter(this);
  }
  ~FirstPaint() override {
    if (after_) QTimer::singleShot(0, qApp, after_);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window paints through its views: the first of them to paint counts.
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      if (since_) {
        const double ms = double(QDateTime::currentMSecsSinceEpoch() - *since_);
        std::fprintf(stderr, "TIMING %6.0f ms  first window shown\n", ms);
        std::fflush(stderr);
      }
      qApp->removeEventFilter(this);
      // After this paint event: what waits starts once the frame is out.
      QTimer::singleShot(0, qApp, std::exchange(after_, {}));
      deleteLater();
    }
    return false;
  }

private:
  QWidget* window_;
  std::optional<qint64> since_;
  std::function<void()> after_;
};

// When this process started, from the kernel's record, in milliseconds since the epoch.
qint64 processStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile uptime(QStringLiteral("/proc/uptime"));
  if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return QDateTime::currentMSecsSinceEpoch();
  const QByteArray line = stat.readAll();
  // Field 22 (start time in clock ticks since boot) counts from after the command's ")".
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  const double ticks = fields.size() > 19 ? fields.at(19).toDouble() : 0;
  const double up = uptime.readAll().split(' ').value(0).toDouble();
  const double ageMs = (up - ticks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
  return QDateTime::currentMSecsSinceEpoch() - qint64(ageMs);
}

}  // namespace

void AppDelegate::firstPaint(QWidget* window, bool timing) {
  QPointer<AppDelegate> self(this);
  new FirstPaint(window, timing ? std::optional<qint64>(processStart()) : std::nullopt, [self] {
    Media::painted();
    if (self) self->menus();
  });
}

void AppDelegate::activate(Group* group) {
  QWidget* w = group ? group->window() : nullptr;
  if (!w) return;
  w->raise();
  w->activateWindow();
}

bool AppDelegate::keyDown(QKeyEvent* event, QWidget* window) {
  if (!periodKey(event) || (event->modifiers() & keyMods) != (Qt::ShiftModifier | Qt::ControlModifier)) return false;
  if (!window) window = QApplication::activeWindow();
  Group* group = groupOf(window);
  if (!group || !group->active()) return false;
  Commands::run(*group->active(), Commands::Id::toggleHidden);
  return true;
}

void AppDelegate::menus() {
  if (menu_) return;
  MenuImages::install();
  menu_ = new MainMenu;
  router_ = new Router(this);
  router_->fallback = [] { return Group::opened().empty() ? nullptr : Group::opened().front()->window(); };
  router_->setDelegate(Router::object(this, answersItself));
  router_->setChain([](QWidget* key) {
    std::vector<Router::Responder> chain;
    QWidget* focus = QApplication::focusWidget();
    if (key && focus && focus->window() == key)
      if (auto field = Router::field(focus)) chain.push_back(*field);
    if (Group* group = groupOf(key)) {
      QPointer<Group> g(group);
      chain.push_back({QStringLiteral("window group"), [](const QString& s) { return Group::answers(s); },
                       [g](QAction*) { return g && g->active(); },
                       [g](QAction* a) {
                         if (!g) return;
                         const QString s = a->objectName();
                         if (s == Selectors::addRight)
                           g->addRight();
                         else if (s == Selectors::addBelow)
                           g->addBelow();
                         else if (s == Selectors::closePane)
                           g->closePane();
                       }});
      if (Browser* pane = group->active())
        chain.push_back(Router::pane(pane, [g](const QString& s) { return g && g->supplementalTarget(s); }));
    }
    if (key) chain.push_back(windowResponder(key));
    chain.push_back(applicationResponder());
    return chain;
  });
  router_->monitor = [this](QKeyEvent* e, QWidget* w) { return keyDown(e, w); };
  router_->setAliases(MainMenu::linuxKeys());
  router_->watch(menu_->actions(), menu_->menus());
  connect(menu_->sortMenu(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(menu_->sortMenu()); });
  connect(menu_->windowMenu(), &QMenu::aboutToShow, this, &AppDelegate::listWindows);
  for (Group* g : Group::opened()) barOf(g->window());
}

void AppDelegate::listWindows() {
  QMenu* menu = menu_->windowMenu();
  const auto actions = menu->actions();
  const qsizetype from = actions.indexOf(menu_->windowsSeparator());
  for (qsizetype i = from + 1; i < actions.size(); ++i) delete actions.at(i);
  menu_->windowsSeparator()->setVisible(!Group::opened().empty());
  QWidget* key = QApplication::activeWindow();
  for (Group* g : Group::opened()) {
    QWidget* w = g->window();
    if (!w) continue;
    QPointer<QWidget> target(w);
    auto* a = menu->addAction(w->windowTitle().isEmpty() ? QStringLiteral("Zaruruz!") : w->windowTitle());
    a->setCheckable(true);
    a->setChecked(w == key);
    connect(a, &QAction::triggered, this, [target] {
      if (!target) return;
      target->showNormal();
      target->raise();
      target->activateWindow();
    });
  }
}

void AppDelegate::lookForUpdate() { Updater::look(true, updates_); }

void AppDelegate::updatePressed() { Updater::pressed(updates_); }

void AppDelegate::newWindow() {
  QUrl folder = QUrl::fromLocalFile(QDir::homePath());
  if (Browser* pane = Group::current())
    if (const auto shown = pane->folder()) folder = *shown;
  Group::open(Place::folder(folder), false);
}

void AppDelegate::goTo(QAction* item) {
  if (!item) return;
  const QVariant data = item->data();
  if (data.typeId() != QMetaType::QString) return;
  const QString text = data.toString();
  const Place place = text == QLatin1String("recents") ? Place::recents() : Place::folder(QUrl::fromLocalFile(text));
  if (Browser* pane = Group::current())
    pane->go(place, true, {});
  else
    Group::open(place, false);
}

void AppDelegate::setLook(QAction* item) {
  if (!item || item->data().typeId() != QMetaType::QString) return;
  if (const auto look = Theme::lookFrom(item->data().toString())) Theme::setLook(*look);
}

bool AppDelegate::validateMenuItem(QAction* item) {
  if (item && item->objectName() == Selectors::setLook)
    item->setChecked(item->data().typeId() == QMetaType::QString &&
                     item->data().toString() == Theme::rawValue(Theme::look()));
  return true;
}

void AppDelegate::menuNeedsUpdate(QMenu* menu) {
  if (!menu || menu->title() != QLatin1String("Sort")) return;
  Browser* pane = Group::current();
  if (!pane) return;
  const std::unique_ptr<QMenu> made = pane->sortMenu();
  if (!made) return;
  menu->clear();
  // The pane's items answer for themselves, so they move over whole.
  while (!made->actions().isEmpty()) {
    QAction* a = made->actions().first();
    made->removeAction(a);
    a->setParent(menu);
    menu->addAction(a);
  }
}

QMenuBar* AppDelegate::barOf(QWidget* window) {
  if (!window) return nullptr;
  if (auto* bar = window->findChild<QMenuBar*>(QStringLiteral("main menu"), Qt::FindDirectChildrenOnly)) return bar;
  if (!menu_ || !groupOf(window)) return nullptr;
  QMenuBar* bar = menu_->bar(window);
  bar->setObjectName(QStringLiteral("main menu"));
  // The window's top strip is its title bar and toolbar: the menu bar lies over it only while
  // it is in use.
  bar->hide();
  bar->installEventFilter(this);
  for (QMenu* m : menu_->menus())
    connect(m, &QMenu::aboutToHide, bar, [bar] {
      QTimer::singleShot(0, bar, [bar] {
        if (!bar->activeAction() && !QApplication::activePopupWidget()) bar->hide();
      });
    });
  return bar;
}

void AppDelegate::revealMenu(QWidget* window) {
  menus();
  QMenuBar* bar = barOf(window);
  if (!bar) return;
  bar->setGeometry(0, 0, std::min(window->width(), bar->sizeHint().width()), bar->sizeHint().height());
  bar->show();
  bar->raise();
  bar->setActiveAction(bar->actions().value(0));
}

void AppDelegate::popMenu(BarView* bar) {
  if (!bar) return;
  menus();
  for (Group* g : Group::opened())
    for (const auto& [id, pane] : g->browsers())
      if (pane->bar() == bar) g->activate(pane);
  if (!buttonMenu_) {
    buttonMenu_ = std::make_unique<QMenu>();
    buttonMenu_->setObjectName(QStringLiteral("main menu button"));
    for (QMenu* m : menu_->menus()) buttonMenu_->addMenu(m);
  }
  // Right-aligned under the button, which ends the bar.
  const QWidget* button = bar->menu;
  const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
  buttonMenu_->popup(QPoint(corner.x() - buttonMenu_->sizeHint().width(), corner.y() + 2));
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* w = static_cast<QWidget*>(watched);
  // Every pane's top bar opens the main menu from its menu button (the menus may come later).
  if (event->type() == QEvent::Show && !w->isWindow())
    if (auto* top = dynamic_cast<BarView*>(w); top && !top->property("menuWired").toBool()) {
      top->setProperty("menuWired", true);
      QPointer<BarView> at(top);
      QPointer<AppDelegate> self(this);
      top->menu->press = [self, at] {
        if (self) self->popMenu(at);
      };
    }
  // Left by the keyboard (Escape) with no menu open, the bar gives the title strip back.
  if (event->type() == QEvent::FocusOut && watched->objectName() == QLatin1String("main menu"))
    QTimer::singleShot(0, w, [w] {
      if (!QApplication::activePopupWidget() && !w->hasFocus()) w->hide();
    });
  // Every window group gets its own menu bar over the shared menus (those shown before the
  // menus are made get theirs then).
  if (menu_ && event->type() == QEvent::Show && w->isWindow() && groupOf(w)) barOf(w);
  // The mouse's back and forward buttons go back and forward in the pane under the pointer.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    Group* group = groupOf(w->window());
    if ((button == Qt::BackButton || button == Qt::ForwardButton) && group) {
      // Asked of that pane itself, validated as its menu item, whichever window is active.
      menus();
      QAction* item =
          menu_->action(Commands::selector(button == Qt::BackButton ? Commands::Id::goBack : Commands::Id::goForward));
      for (const auto& [id, pane] : group->browsers())
        if (pane->view() == w || pane->view()->isAncestorOf(w)) {
          group->activate(pane);
          const Router::Responder r = Router::pane(pane, Commands::paneAnswers);
          if (r.validate(item)) r.perform(item);
        }
      return true;
    }
  }
  // F10 opens the menu bar, as on the desktop's own programs.
  if (event->type() == QEvent::KeyPress) {
    auto* e = static_cast<QKeyEvent*>(event);
    if (e->key() == Qt::Key_F10 && !(e->modifiers() & keyMods) && groupOf(w->window()) &&
        !QApplication::activePopupWidget()) {
      revealMenu(w->window());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
