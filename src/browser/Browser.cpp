// The pane's state, construction and teardown, the shared statics and the alert sheet.
#include "browser/Browser.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "browser/Commands.h"
#include "browser/Preview.h"
#include "files/Prefs.h"
#include "kit/CrumbView.h"
#include "kit/Theme.h"
#include "kit/ToolsView.h"
#include "views/ConvertDesk.h"
#include "views/ListScroll.h"
#include "views/ListView.h"
#include "views/MoreButton.h"
#include "platform/Fs.h"
#include "platform/Hub.h"
#include "platform/Volumes.h"

namespace {

// The panes alive now, in the order they were built. The list owns none of them: the constructor
// adds a pane and closed() takes it out. Being a function's static, it is created on first use.
std::vector<Browser*>& live() {
  static std::vector<Browser*> list;
  return list;
}

// A stored width: a number, else the default; always within the area's limits.
double storedWidth(const char* key, double fallback, double lo, double hi) {
  const QVariant v = Prefs::store().value(QString::fromLatin1(key));
  bool ok = false;
  const double d = v.toDouble(&ok);
  // The stored type is checked besides the conversion, because a QVariant also turns text and
  // booleans into numbers. A stored text "200" therefore gives the default.
  const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                      v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ||
                      v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::Float;
  // NaN and infinity give the default too; clamping NaN would hand it on unchanged. A finite
  // number is pulled to the nearer limit: with limits 170 and 340, 500 becomes 340 and 90 becomes
  // 170.
  if (!number || !ok || !std::isfinite(d)) return fallback;
  return std::clamp(d, lo, hi);
}

}  // namespace

Browser::PaneView::PaneView(QWidget* parent) : QWidget(parent) {}

void Browser::PaneView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The filling split gets its new size before laidOut runs, so the pane's layout measures the new
  // widths and not the old ones.
  if (fill) fill->setGeometry(rect());
  laidOut();
}

Browser::Browser(const Place& shown, std::optional<bool> info) : Browser(shown, info, Services()) {}

// Builds the pane in dependent steps: widgets and splits, widths, closures, the preview, stored
// settings, and only then the first place. place_ starts as the home folder merely to hold a valid
// value until go() is called near the end. The view has no parent yet, so the destructor deletes
// it unless something else has done so before.
Browser::Browser(const Place& shown, std::optional<bool> info, Services services)
    : view_(new PaneView),
      root_(new SplitView(view_)),
      sidePanel_(new Panel(Theme::side(), root_)),
      side_(new ListScroll(sidePanel_)),
      sideHide_(new IconButton(QStringLiteral("sidebar.squares.left"), QStringLiteral("Hide the sidebar"), std::nullopt,
                               {}, sidePanel_)),
      main_(new QWidget(root_)),
      bar_(new BarView(main_)),
      split_(new SplitView(main_)),
      gallery_(new Gallery(split_, chosen_)),
      panel_(new InfoPanel(split_)),
      files_(new ListScroll),  // the folder column places it
      loader_(std::make_unique<Loader>(std::move(services.lister))),
      place_(Place::folder(QUrl::fromLocalFile(QDir::homePath()))) {
  started.start();
  // The root view, 1720 by 1080 until the window group places it.
  view_->setAttribute(Qt::WA_DeleteOnClose, false);
  view_->resize(1720, 1080);
  // The closures below copy this weak pointer instead of capturing the pane itself. It turns null
  // once the pane is destroyed, so a closure called later does nothing or returns an empty answer.
  QPointer<Browser> self(this);
  view_->laidOut = [self] {
    if (self) self->layoutMain();
  };
  view_->installEventFilter(this);

  // The outer split fills the pane: sidebar panel, main area.
  view_->fill = root_;
  root_->setGeometry(view_->rect());
  sidePanel_->movesWindow = true;
  sidePanel_->lineRight = false;
  root_->setArranged({sidePanel_, main_});

  // The inner split: folder column, gallery, info panel; the main area holds it under the bar.
  makeColumn();
  split_->setArranged({column_->view(), gallery_, panel_});

  // Only the main area and the gallery give way when the pane changes width.
  root_->adjusts = [self](QWidget* area) { return self && area == self->main_; };
  split_->adjusts = [self](QWidget* area) { return self && area == self->gallery_; };
  root_->minCoordinate = [](int) { return 170.0; };
  root_->maxCoordinate = [](int) { return 340.0; };
  // Divider 0 lies right of the folder column, divider 1 left of the info panel. Divider 1 is
  // limited from the right edge: in a split 1200 wide it stays between 780 and 960, which leaves
  // the info panel roughly 420 to 240. Both limits follow the split's current width because they
  // are worked out at each call.
  split_->minCoordinate = [self](int divider) {
    if (!self) return 0.0;
    return divider == 0 ? 180.0 : double(self->split_->width()) - 420;
  };
  split_->maxCoordinate = [self](int divider) {
    if (!self) return 0.0;
    return divider == 0 ? 460.0 : double(self->split_->width()) - 240;
  };
  root_->resized = [self](std::optional<int> divider) {
    if (self) self->dividerMoved(self->root_, divider);
  };
  split_->resized = [self](std::optional<int> divider) {
    if (self) self->dividerMoved(self->split_, divider);
  };

  side_->list()->textSize = 14.5;
  side_->list()->top = 0;
  layoutMain();

  // First widths, then the stored divider places.
  root_->setWidthOf(0, 222);
  split_->setWidthOf(0, 252);
  split_->setWidthOf(2, 292);
  root_->adjustSubviews();
  split_->adjustSubviews();
  // The limits given here repeat those of the minCoordinate and maxCoordinate closures above for
  // divider 0 of each split. Change them together, or a stored width could start outside the range
  // a drag allows.
  root_->setPosition(storedWidth("sideWidth", 222, 170, 340), 0);
  split_->setPosition(storedWidth("railWidth", 252, 180, 460), 0);

  // The views' closures; each holds the pane weakly.
  gallery_->tools->showRail->press = [self] {
    if (self) self->showRail(true, true);
  };
  sideHide_->press = [self] {
    if (self) self->showSide(false, true);
  };
  gallery_->tools->showSide->press = [self] {
    if (self) self->showSide(true, true);
  };
  bar_->back->press = [self] {
    if (self) self->goBack();
  };
  bar_->forward->press = [self] {
    if (self) self->goForward();
  };
  bar_->info->press = [self] {
    if (self) self->showInfo(self->panel_->isHidden(), true);
  };
  bar_->crumbs->go = [self](const QUrl& url) {
    if (self) self->go(Place::folder(url), true, {});
  };
  connect(bar_->search, &QLineEdit::textEdited, this, &Browser::textChanged);
  bar_->search->installEventFilter(this);
  gallery_->tools->seg->pick = [self](int index) {
    if (self) self->setFilter(index, std::nullopt);
  };
  gallery_->tools->types->pick = [self](const QString& title) {
    if (!self) return;
    // Picking the type that is already chosen clears it: with "PNG" in only, another pick of "PNG"
    // passes no type to setFilter. In either case the filter index goes back to 0.
    std::optional<QString> type = title;
    if (self->only && *self->only == title) type.reset();
    self->setFilter(0, type);
  };
  gallery_->tools->sort->press = [self] {
    if (!self) return;
    std::unique_ptr<QMenu> menu = self->sortMenu();
    IconButton* button = self->gallery_->tools->sort;
    // popup() returns at once while the menu is still open, so the unique_ptr must let go of it;
    // the menu then deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu.release()->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
  };
  connect(gallery_->tools->slider, &QSlider::valueChanged, this, [self] {
    if (self) self->slid();
  });
  wireSide();
  wireFiles();
  wireGallery();
  wirePanel();
  wireLoader();

  Preview::Pane looked;
  looked.selection = [self] { return self ? self->selection() : std::vector<Item>(); };
  looked.chosenInGallery = [self] { return self && self->chosen_->inGallery(); };
  looked.fileKey = [self](QKeyEvent* event) { return self && self->fileKey(event); };
  looked.window = [self]() -> QWidget* { return self ? self->window() : nullptr; };
  looked.ended = [self] {
    if (self) self->ended();
  };
  // The preview keeps to the gallery it is given here, so it is made after the gallery, and its
  // other needs reach the pane through the weak closures above.
  preview_ = std::make_unique<Preview>(*gallery_, std::move(looked));

  // From here on all() includes this pane, although its first place has not been asked for yet.
  live().push_back(this);

  // A value given by the caller wins over the stored setting. With neither, the empty setting
  // reads as false and the panel starts hidden.
  const bool showing = info ? *info : Prefs::store().value(QStringLiteral("info")).toBool();
  showInfo(showing, false);
  if (Prefs::store().value(QStringLiteral("railHidden")).toBool()) showRail(false, false);
  if (Prefs::store().value(QStringLiteral("sideHidden")).toBool()) showSide(false, false);

  const double height = storedHeight();
  gallery_->setTarget(height);
  {
    // The gallery already has its target height. The slider's signal is held back while it is set
    // to match, or slid() would run as if the user had moved it.
    const QSignalBlocker quiet(gallery_->tools->slider);
    gallery_->tools->setValue(sliderFor(height));
  }

  // This comes after all the wiring and the stored settings, so whatever loading reports finds its
  // closures in place and the panels already arranged.
  go(shown, false, {});

  connect(&Hub::shared(), &Hub::favouritesChanged, this, &Browser::sideChanged);
  connect(&Hub::shared(), &Hub::volumesChanged, this, &Browser::sideChanged);
  connect(&Hub::shared(), &Hub::coloursChanged, this, &Browser::coloursChanged);
}

Browser::~Browser() {
  // Stops the loader and leaves the list of live panes first, while the widgets still exist.
  closed();
  // The filters go first: deleting the view sends events to widgets this filter would read.
  if (view_) {
    view_->removeEventFilter(this);
    bar_->search->removeEventFilter(this);
    side_->list()->removeEventFilter(this);  // still there when the sidebar never painted
  }
  // view_ is null when the view was already deleted elsewhere, and deleting null does nothing.
  // Otherwise this also deletes the child widgets, such as both splits and the bar.
  delete view_.data();
}

const std::vector<Browser*>& Browser::all() { return live(); }

void Browser::toggleQuickLook(QObject*) { preview_->toggleQuickLook(); }

// One serial queue shared by all panes, so file actions put on it from different panes run one
// after another.
Queues::Serial& Browser::work() {
  static Queues::Serial queue(QStringLiteral("redave-rodaza.actions"));
  return queue;
}

// Also shared: every pane gets the same history object, whichever pane made the change.
History& Browser::history() {
  static History shared;
  return shared;
}

// A path that cannot be resolved comes back as it was given, so callers always have a path to work
// with.
QString Browser::real(const QString& path) { return Fs::resolved(path).value_or(path); }

// A search in progress gives none even when the place is a folder, so callers must not take an
// empty answer to mean that the place is something else.
std::optional<QUrl> Browser::folder() const {
  if (!place_.isFolder() || !search.isEmpty()) return std::nullopt;
  return place_.url();
}

// Qt counts a widget without a parent as its own window, so the parent is checked first: until the
// view is placed somewhere the answer is null, not the view itself.
QWidget* Browser::window() const {
  if (!view_ || !view_->parentWidget()) return nullptr;
  return view_->window();
}

// isHidden() tells whether the panel was itself hidden. isVisible() would also be false while the
// window around it is not showing, and the info button would then toggle the wrong way.
bool Browser::infoShown() const { return !panel_->isHidden(); }

// A snapshot: the selection is copied out of chosen_, so later clicks do not alter a state already
// taken.
Browser::State Browser::state() const {
  State s;
  s.place = place_;
  s.search = search;
  s.listedFiles = listing.files.size();
  s.listedMedia = media->size();  // the listing's media are held once, in drawing order
  s.problem = listing.problem;
  s.media = media->size();
  s.inside = inside;
  s.filter = filter;
  s.only = only;
  s.turn = loader_->turn();
  s.arrived = loader_->arrived();
  s.arrivals = arrivals_;
  s.busy = busy_;
  s.status = status;
  s.watched = loader_->watched();
  s.watcher = loader_->watcher();
  s.lateReload = loader_->lateReloadPending();
  // True only while the pause is still running and nothing has arrived; an arrival makes it false
  // even before the timer stops.
  s.lookingDue = loader_->lookingPause().isActive() && !loader_->arrived();
  s.selection = *chosen_;
  s.visits = visits_;
  return s;
}

// Names each kind of work still under way, for a reader. The list is empty when none of these is
// running; the conversion sheet is asked only if there is one.
QStringList Browser::awaited() const {
  QStringList out;
  if (!loader_->listed()) out << QStringLiteral("the listing");
  if (!column_->idle()) out << QStringLiteral("the folder column");
  if (busy_ > 0) out << QStringLiteral("file actions");
  if (!gallery_->idle()) out << QStringLiteral("the gallery's facts and pictures");
  if (!preview_->idle()) out << QStringLiteral("the preview window");
  if (desk_ && desk_->estimating()) out << QStringLiteral("the conversion sheet's estimate");
  return out;
}

// Called whenever a piece of work ends. The flag merges calls: three of them in one event queue a
// single check, and settled() is emitted at most once for them.
void Browser::ended() {
  if (endedQueued_) return;
  endedQueued_ = true;
  // Queued, so that whatever the arriving work sets off in the same event (a reload after an
  // action, a redraw) has started before the pane says it is idle.
  QTimer::singleShot(0, this, [this] {
    // Cleared before settled() goes out, so work that a receiver starts and ends straight away can
    // queue a new check.
    endedQueued_ = false;
    if (idle()) emit settled();
  });
}

void Browser::closed() {
  loader_->stop();
  auto& list = live();
  // Taking out a pane that is no longer listed changes nothing.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Browser::tell(const QString& title, const QString& text) {
  QWidget* w = window();
  // Without a window there is nothing to attach the sheet to, and the message is dropped.
  if (!w) return;
  auto* box = new QMessageBox(w);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(title);
  box->setInformativeText(text);
  // open() does not wait for an answer. The box blocks only its own window and deletes itself when
  // closed, so no pointer to it is kept.
  box->open();
}

void Browser::redrawAccented() {
  // The accent colour is read at drawing time, so a redraw is all the lists, the info panel
  // and the info button need; tiles follow palette changes themselves.
  for (ListScroll* list : {side_, column_->folders(), files_}) {
    list->update();
    list->viewport()->update();
    list->list()->update();
  }
  panel_->update();
  bar_->info->update();
}

void Browser::dividerMoved(SplitView* which, std::optional<int> divider) {
  layoutMain();
  // Without a divider number the call only lays out again. Widths are stored just for a divider
  // that moved, so resizing as a whole does not overwrite the user's choice.
  if (!divider) return;
  if (which == root_) {
    Prefs::store().setValue(QStringLiteral("sideWidth"), double(sidePanel_->width()));
  } else if (which == split_ && !column_->fitting()) {
    // Stored as a double, one of the types storedWidth() accepts. Nothing is stored while the
    // column is fitting, so that width does not replace the last one kept.
    Prefs::store().setValue(QStringLiteral("railWidth"), double(column_->view()->width()));
  }
}

// Watches three widgets: the view for palette changes, the search field for keys and the sidebar
// list for its first paint. Only a key that searchKey() takes is swallowed; the other events go on
// to their widget.
bool Browser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_.data() && event->type() == QEvent::PaletteChange) redrawAccented();
  if (watched == bar_->search && event->type() == QEvent::KeyPress)
    if (searchKey(static_cast<QKeyEvent*>(event))) return true;
  if (watched == side_->list() && event->type() == QEvent::Paint) {
    // The filter removes itself at the first paint, so this pane asks for the watching of volumes
    // once and later paints cost nothing here.
    side_->list()->removeEventFilter(this);
    // After this frame.
    QTimer::singleShot(0, this, [] { Volumes::watch(); });
  }
  return QObject::eventFilter(watched, event);
}

// The gallery and the info panel reach the pane through their closures, which hold it weakly.
void Browser::wireGallery() {
  gallery_->browser = this;
  QPointer<Browser> self(this);
  Gallery::Pane& p = gallery_->pane;
  p.selectionChanged = [self] {
    if (self) self->selectionChanged();
  };
  p.choosing = [self] {
    if (self) self->forgetAfterLoad();
  };
  p.open = [self](const std::vector<Item>& items) {
    if (self) self->open(items);
  };
  p.tileMenu = [self](MoreButton* button) -> std::unique_ptr<QMenu> { return self ? self->tileMenu(button) : nullptr; };
  p.contextMenu = [self]() -> std::unique_ptr<QMenu> { return self ? self->contextMenu() : nullptr; };
  p.renameSelection = [self] {
    if (self) self->renameSelection();
  };
  p.focusRail = [self] {
    if (self && self->window()) self->column_->focus();
  };
  p.toggleQuickLook = [self] {
    if (self) self->toggleQuickLook();
  };
  p.folder = [self]() -> std::optional<QUrl> { return self ? self->folder() : std::nullopt; };
  // A pane that is gone answers false, so the drop counts as not taken.
  p.take = [self](const DragInfo& info, const QUrl& folder) { return self && self->take(info, folder); };
  p.ended = [self] {
    if (self) self->ended();
  };
}

void Browser::wirePanel() {
  QPointer<Browser> self(this);
  panel_->open = [self](std::vector<Item> items) {
    if (self) self->open(items);
  };
  panel_->openWithMenu = [self](std::vector<Item> items) -> std::unique_ptr<QMenu> {
    return self ? self->openWithMenu(items) : nullptr;
  };
  panel_->command = [self](QString id) {
    if (!self) return;
    // An id that is not a quick action is ignored.
    if (const auto command = Commands::quickAction(id)) Commands::run(*self, *command);
  };
  panel_->groundOf = [self](Item item) -> std::optional<Draw::Ground> {
    return self ? self->groundOf(item) : std::nullopt;
  };
  panel_->tagMenu = [self]() -> std::unique_ptr<QMenu> { return self ? self->tagMenu() : nullptr; };
  panel_->setTag = [self](QString name, bool on, std::vector<Item> items) {
    if (!self) return;
    // An empty list is passed on as no list at all, which leaves it to setTag() to decide which
    // items are meant; passing the empty list itself would name no items.
    if (items.empty())
      self->setTag(name, on, std::nullopt);
    else
      self->setTag(name, on, items);
  };
}
