/*
 * Builds one browser window out of panes and runs it until it closes. The constructor makes the
 * window and its board, attaches a Browser for each place the layout names, then adds the controls
 * that lie above them. Mouse events reach eventFilter first, which starts edge resizes, picks the
 * active pane and moves the plus buttons. Pane numbers tie panes_, browsers_ and closers_
 * together, so a change to one has to be matched in the others. On closing, windowWillClose saves,
 * unregisters the group and defers its deletion; the destructor then frees the panes before the
 * window.
 */
#include "app/Group.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/AppDelegate.h"
#include "app/Board.h"
#include "app/Chrome.h"
#include "app/GroupWindow.h"
#include "app/Selectors.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "files/Prefs.h"
#include "kit/BarView.h"
#include "platform/Hub.h"
#include "platform/Session.h"
#include "update/Updater.h"

namespace {

// Holds plain pointers and owns none of them. The constructor appends, so the order is that of
// creation; windowWillClose and the destructor take groups out.
std::vector<Group*>& openGroups() {
  static std::vector<Group*> list;
  return list;
}

// The value is four whole numbers with spaces between them: x, y, width and height. saveFrame
// writes it and the constructor reads it back.
const QString frameKey = QStringLiteral("frame main");

}  // namespace

bool Group::testMode() { return Session::test(); }

Group::Group(const std::map<qint64, Place>& places, Panes panes, bool keeps) : panes_(std::move(panes)), keeps_(keeps) {
  // The window: frameless, with our own 56-point title strip on the board.
  window_ = new GroupWindow(this);
  window_->setWindowTitle(QStringLiteral("Zaruruz!"));
  window_->resize(1720, 1080);
  window_->setAttribute(Qt::WA_DeleteOnClose, false);

  board_ = new Board(window_);
  board_->group = this;
  board_->setGeometry(0, 0, window_->width(), window_->height());

  // Every place whose number the layout holds gets a pane; with several, info panels start
  // hidden.
  const auto ids = panes_.ids();
  for (const auto& [id, place] : places) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    std::optional<bool> info;
    // The count is of the places passed in, not of the panes made. A single place passes no value
    // at all, which differs from passing false.
    if (places.size() != 1) info = false;
    attach(id, std::make_unique<Browser>(place, info));
  }
  // One above the largest number in use, so a new pane cannot take over an existing one: a layout
  // of 1, 2 and 5 gives 6.
  next_ = ids.empty() ? 1 : *std::max_element(ids.begin(), ids.end()) + 1;

  corners_ = new Corners(board_);
  ring_ = new Ring(board_);
  right_ = new PlusButton(board_);
  below_ = new PlusButton(board_);
  mark_ = new Ring(board_);
  right_->hide();
  below_->hide();
  // The guarded pointer turns null when the group is destroyed, so a late press does nothing.
  QPointer<Group> self(this);
  right_->press = [self] {
    if (self) self->pressPlus(true);
  };
  below_->press = [self] {
    if (self) self->pressPlus(false);
  };

  using K = WindowButton::Kind;
  // This order is also the left-to-right order on screen, because placeButtons walks buttons_ from
  // the front.
  for (K kind : {K::close, K::minimise, K::zoom}) {
    auto* button = new WindowButton(kind, board_);
    buttons_.push_back(button);
    switch (kind) {
      case K::close:
        button->press = [this] { window_->close(); };
        break;
      case K::minimise:
        button->press = [this] { window_->showMinimized(); };
        break;
      case K::zoom:
        button->press = [this] { window_->isMaximized() ? window_->showNormal() : window_->showMaximized(); };
        break;
    }
  }

  // The first frame: on the first screen in test mode, else the primary one.
  QScreen* screen = testMode() ? (QGuiApplication::screens().isEmpty() ? nullptr : QGuiApplication::screens().first())
                               : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect v = screen->availableGeometry();
    // Leaves a margin on small screens and caps the size on large ones: 1440 by 900 available
    // gives 1360 by 840, while 2560 by 1440 gives 1720 by 1080.
    const QSize size(std::min(v.width() - 80, 1720), std::min(v.height() - 60, 1080));
    const QPointF mid = QRectF(v).center();
    window_->setGeometry(QRect(
        QPoint(int(std::round(mid.x() - size.width() / 2.0)), int(std::round(mid.y() - size.height() / 2.0))), size));
  }
  if (!testMode()) {
    if (keeps_) {
      // The frame kept under "main" last time, when it still lies on a screen.
      const QStringList f = Prefs::store().value(frameKey).toString().split(' ');
      // A missing value splits into a single empty part and is passed over here. Parts that are
      // not numbers read as 0, so a bad width or height fails the test below.
      if (f.size() == 4) {
        const QRect kept(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
        QScreen* on = QGuiApplication::screenAt(kept.center());
        if (on && kept.width() > 0 && kept.height() > 0) window_->setGeometry(kept);
      }
    } else if (!openGroups().empty() && openGroups().back()->window()) {
      // This group is not in the list yet, so the last entry is the window made before it.
      // Registering earlier would make the window offset from itself.
      const QRect last = openGroups().back()->window()->geometry();
      window_->move(last.topLeft() + QPoint(30, 30));
    }
  }

  openGroups().push_back(this);

  fitMin();
  place();

  // Set directly, without the focus change and bar drawing that activate does.
  if (!ids.empty() && browsers_.count(ids.front())) active_ = browsers_[ids.front()].get();

  // A change of look or tint redraws all the window's own drawing.
  connect(&Hub::shared(), &Hub::coloursChanged, this, [this] {
    if (!window_) return;
    window_->update();
    for (QWidget* w : window_->findChildren<QWidget*>()) w->update();
  });

  // The mouse monitor sees every press and move in the window before its views do.
  window_->winId();
  // The winId call above makes Qt create the native window; until then windowHandle can be null
  // and there would be nothing to filter.
  if (QWindow* handle = window_->windowHandle()) {
    handle->installEventFilter(this);
    clicks_ = true;
  }
}

// The group is usually off the list already, through windowWillClose. Removing it again is
// harmless, as the erased range is then empty.
Group::~Group() {
  auto& list = openGroups();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The panes and close dots go first: the window's board deletes what is still its child.
  closers_.clear();
  browsers_.clear();
  if (window_) {
    window_->forget();
    delete window_;
  }
}

// The caller does not own the result: the group deletes itself after its window closes.
Group* Group::open(const Place& place, bool keeps) {
  auto* group = new Group({{1, place}}, Panes(1), keeps);
  group->showWindow();
  return group;
}

const std::vector<Group*>& Group::opened() { return openGroups(); }

// Null when no group is open, or when the first one has no active pane. A dialog in front matches
// no group, so the oldest window answers then.
Browser* Group::current() {
  QWidget* key = QApplication::activeWindow();
  for (Group* g : openGroups())
    if (key && g->window() == key && g->active()) return g->active();
  if (!openGroups().empty()) return openGroups().front()->active();
  return nullptr;
}

QWidget* Group::window() const { return window_; }

Browser* Group::active() const { return active_.data(); }

std::vector<WindowButton*> Group::windowButtons() const { return buttons_; }

std::map<qint64, Browser*> Group::browsers() const {
  std::map<qint64, Browser*> out;
  for (const auto& [id, b] : browsers_) out.emplace(id, b.get());
  return out;
}

std::map<qint64, PaneClose*> Group::closers() const {
  std::map<qint64, PaneClose*> out;
  for (const auto& [id, dot] : closers_) out.emplace(id, dot.get());
  return out;
}

// Searches by pointer. swap changes the number a Browser is stored under, so look the number up
// when it is needed and do not keep it.
std::optional<qint64> Group::idOf(const Browser* browser) const {
  for (const auto& [id, b] : browsers_)
    if (b.get() == browser) return id;
  return std::nullopt;
}

// In board coordinates, with the origin at the top left. Pane frames and pointer positions use the
// same system.
QRectF Group::bounds() const { return QRectF(board_->rect()); }

void Group::showWindow() {
  window_->show();
  placeButtons();
  if (active_) active_->gallery()->view->setFocus();
  // Places the buttons once more when control is back in the event loop, after the work of showing
  // the window.
  QTimer::singleShot(0, this, [this] { placeButtons(); });
}

// Takes ownership of the pane. The number must be unused, because storing under a taken one
// destroys the Browser already there.
void Group::attach(qint64 id, std::unique_ptr<Browser> pane) {
  Browser* browser = pane.get();
  browsers_[id] = std::move(pane);
  browser->attach(this);
  browser->logTimings();
  browser->view()->setParent(board_);
  // Pane views lie under the grips, rings, plus buttons and close dots.
  browser->view()->lower();
  browser->view()->show();
  // The swap handle reports to this group; the update button follows the updater.
  BarView* bar = browser->bar();
  // The lambdas hold the Browser and not its number, since a swap can renumber it while the
  // connection lives on.
  connect(bar->swap, &SwapHandle::dragged, this,
          [this, browser](const QPointF& global) { swapHover(browser, board_->mapFromGlobal(global)); });
  connect(bar->swap, &SwapHandle::dropped, this,
          [this, browser](const QPointF& global) { swapDrop(browser, board_->mapFromGlobal(global)); });
  bar->showUpdate(Updater::waiting().has_value());
  // With the bar as context, the connection ends when the bar is destroyed, so the lambda never
  // uses a dead bar.
  connect(&Hub::shared(), &Hub::updateChanged, bar, [bar] { bar->showUpdate(Updater::waiting().has_value()); });
  connect(bar, &BarView::updatePressed, this, [] {
    if (AppDelegate* app = AppDelegate::instance()) app->updatePressed();
  });
}

void Group::openWindow(const Place& place) { Group::open(place, false); }

void Group::activate(Browser* browser) {
  if (!browser) return;
  active_ = browser;
  showRing();
  if (window_) {
    QWidget* focus = window_->focusWidget();
    // Focus moves only when it lies outside this pane, so a field inside it that already has the
    // focus keeps it.
    if (!focus || !browser->view()->isAncestorOf(focus)) browser->gallery()->view->setFocus();
    // The active pane names the window after its place.
    browser->drawBar();
  }
}

QObject* Group::supplementalTarget(const QString& action) const {
  if (active_ && Commands::paneAnswers(action)) return active_.data();
  return nullptr;
}

bool Group::answers(const QString& action) {
  return action == Selectors::addRight || action == Selectors::addBelow || action == Selectors::closePane;
}

// The new pane opens on the same place as the active one.
void Group::addRight() {
  if (!active_) return;
  if (auto id = idOf(active_)) add(active_->place(), *id, true);
}

void Group::addBelow() {
  if (!active_) return;
  if (auto id = idOf(active_)) add(active_->place(), *id, false);
}

void Group::closePane() {
  if (!active_) return;
  if (auto id = idOf(active_)) close(*id);
}

// Watches the native window, so positions arrive in window coordinates and are mapped to the board
// before they are compared with pane frames.
bool Group::eventFilter(QObject* watched, QEvent* event) {
  if (!window_ || watched != window_->windowHandle()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        if (Qt::Edges edges = window_->edgesAt(e->position())) {
          window_->windowHandle()->startSystemResize(edges);
          // The press is used up here; otherwise the view under the edge would get a click as
          // well.
          return true;
        }
      }
      // Activate the pane under the pointer; the press still reaches its view.
      const QPointF p = board_->mapFrom(window_, e->position());
      for (const auto& [id, frame] : panes_.frames(bounds())) {
        if (!frame.contains(p)) continue;
        auto it = browsers_.find(id);
        if (it != browsers_.end() && it->second.get() != active_) activate(it->second.get());
        break;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Moves with a button held are passed over, so the plus buttons and the edge cursor stay as
      // they are during a drag.
      if (e->buttons() == Qt::NoButton) {
        edgeCursor(window_->edgesAt(e->position()));
        pointer(board_->mapFrom(window_, e->position()));
      }
      break;
    }
    case QEvent::Leave:
      // The override cursor applies to the whole application and would stay on outside the window
      // if it were not cleared.
      edgeCursor({});
      pointer(std::nullopt);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// Qt keeps override cursors on a stack. edgeCursor_ records whether this group has one there, so
// each set is matched by one restore.
void Group::edgeCursor(Qt::Edges edges) {
  std::optional<Qt::CursorShape> shape;
  const bool h = edges & (Qt::LeftEdge | Qt::RightEdge), v = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (h && v) {
    // Left with top, or right with bottom, gives equal answers and the falling diagonal. Left with
    // bottom gives true and false, so the rising one.
    const bool falling = bool(edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
    shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  } else if (h) {
    shape = Qt::SizeHorCursor;
  } else if (v) {
    shape = Qt::SizeVerCursor;
  }
  if (shape == edgeCursor_) return;
  if (edgeCursor_) QGuiApplication::restoreOverrideCursor();
  if (shape) QGuiApplication::setOverrideCursor(QCursor(*shape));
  edgeCursor_ = shape;
}

void Group::windowResized() {
  board_->setGeometry(0, 0, window_->width(), window_->height());
  placeButtons();
}

void Group::windowBecameKey() {
  placeButtons();
  for (WindowButton* b : buttons_) b->update();
}

void Group::windowExitedFullScreen() { placeButtons(); }

void Group::windowEndedLiveResize() {
  save();
  saveFrame();
}

void Group::saveFrame() {
  // A full-screen or maximised frame is not stored, so the last ordinary frame stays on record.
  if (!keeps_ || testMode() || !window_ || window_->isFullScreen() || window_->isMaximized()) return;
  const QRect f = window_->geometry();
  Prefs::store().setValue(frameKey, QStringLiteral("%1 %2 %3 %4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
}

// Runs inside the window's closeEvent. closing_ makes a second close do nothing, so panes are told
// only once.
void Group::windowWillClose() {
  if (closing_) return;
  closing_ = true;
  edgeCursor({});
  // Layout and frame are saved while the panes and the window still exist.
  save();
  saveFrame();
  for (auto& [id, b] : browsers_) b->closed();
  if (clicks_ && window_->windowHandle()) window_->windowHandle()->removeEventFilter(this);
  clicks_ = false;
  auto& list = openGroups();
  // Unregistered at once, so that current and new windows do not pick a group that is only waiting
  // for deletion.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Deletion has to wait, because the destructor deletes the window whose event handler is still
  // running.
  deleteLater();
}
