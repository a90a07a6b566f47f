/*
 * Answers Qt's accessibility queries for the scrolling view, its tiles and their more buttons. Qt
 * runs the factory for an object that has no interface yet, and the classes then reach one another
 * through queryAccessibleInterface, working out parent and child links on each call instead of
 * storing them. A child number of the view is a position among the tiles it now shows, so it can
 * mean another item after a scroll.
 */
#include "views/GalleryAccess.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "views/GalleryCollection.h"
#include "views/MoreButton.h"
#include "views/TileView.h"

namespace {

QAccessibleInterface* factory(const QString&, QObject* object) {
  // A null result at the end lets Qt go on to the other installed factories for objects of other
  // kinds.
  if (auto* tile = dynamic_cast<TileView*>(object)) return new TileAccess(tile);
  if (auto* more = dynamic_cast<MoreButton*>(object)) return new MoreAccess(more);
  if (auto* view = dynamic_cast<GalleryCollection*>(object)) return new GalleryAccess(view);
  return nullptr;
}

// The tile whose more button this is.
TileView* tileOf(const MoreButton* button) {
  if (!button->parentWidget()) return nullptr;
  // The button and its tile are siblings under one host widget, so the tile is found by comparing
  // pointers among the host's direct children.
  for (TileView* t : button->parentWidget()->findChildren<TileView*>(Qt::FindDirectChildrenOnly))
    if (t->more() == button) return t;
  return nullptr;
}

}  // namespace

void GalleryAccess::install() {
  // The static is initialised on the first call alone, so further galleries don't register the
  // factory again.
  static const bool once = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)once;
}

// --- the gallery ---

GalleryAccess::GalleryAccess(GalleryCollection* view) : QAccessibleWidget(view, QAccessible::List) {}

std::vector<TileView*> GalleryAccess::tiles() const {
  auto* view = static_cast<GalleryCollection*>(widget());
  std::vector<std::pair<int, TileView*>> shown(view->visible().begin(), view->visible().end());
  // Sorting by item index gives a stable reading order: with items 12 to 20 shown, child 0 is item
  // 12 and child 8 is item 20.
  std::sort(shown.begin(), shown.end());
  std::vector<TileView*> out;
  for (const auto& [i, t] : shown) out.push_back(t);
  return out;
}

int GalleryAccess::childCount() const { return int(tiles().size()); }

QAccessibleInterface* GalleryAccess::child(int index) const {
  const auto all = tiles();
  // A caller may hold a number from before a scroll or reload, when more tiles were shown.
  if (index < 0 || index >= int(all.size())) return nullptr;
  return QAccessible::queryAccessibleInterface(all[size_t(index)]);
}

int GalleryAccess::indexOfChild(const QAccessibleInterface* child) const {
  const auto all = tiles();
  for (size_t i = 0; i < all.size(); ++i)
    if (child && child->object() == all[i]) return int(i);
  return -1;
}

QAccessibleInterface* GalleryAccess::childAt(int x, int y) const {
  for (TileView* t : tiles())
    if (QAccessibleInterface* el = QAccessible::queryAccessibleInterface(t); el && el->rect().contains(x, y)) return el;
  return nullptr;
}

// --- a tile ---

TileAccess::TileAccess(TileView* tile) : tile_(tile) {}

QObject* TileAccess::object() const { return tile_.data(); }

QWindow* TileAccess::window() const {
  // The handle is null until the top-level window has a native window.
  return tile_ && tile_->host()->window() ? tile_->host()->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TileAccess::parent() const {
  if (!tile_) return nullptr;
  // The gallery's tiles belong to the scrolling view whose viewport paints them.
  QWidget* host = tile_->host();
  // Naming the view, not its viewport, agrees with GalleryAccess::child, so walking up from a tile
  // and down again meets the same objects. A tile in any other host reports that host.
  QWidget* owner =
      host->parentWidget() && dynamic_cast<GalleryCollection*>(host->parentWidget()) ? host->parentWidget() : host;
  return QAccessible::queryAccessibleInterface(owner);
}

QAccessibleInterface* TileAccess::child(int index) const {
  if (!tile_ || index != 0) return nullptr;
  return QAccessible::queryAccessibleInterface(tile_->more());
}

int TileAccess::indexOfChild(const QAccessibleInterface* child) const {
  return tile_ && child && child->object() == tile_->more() ? 0 : -1;
}

QAccessibleInterface* TileAccess::childAt(int x, int y) const {
  QAccessibleInterface* more = child(0);
  return more && more->rect().contains(x, y) ? more : nullptr;
}

QString TileAccess::text(QAccessible::Text t) const {
  if (!tile_) return {};
  if (t == QAccessible::Name) return tile_->accessibleName();
  if (t == QAccessible::Description) return QStringLiteral("image");
  return {};
}

QRect TileAccess::rect() const {
  if (!tile_) return {};
  // Screen coordinates, which is what childAt compares its point with; the size is that of the
  // tile's frame.
  return QRect(tile_->mapToGlobal(QPoint(0, 0)), tile_->frame().size());
}

QAccessible::State TileAccess::state() const {
  QAccessible::State s;
  s.selectable = true;
  if (!tile_) return s;
  s.selected = tile_->selected();
  s.invisible = !tile_->isVisible();
  return s;
}

void* TileAccess::interface_cast(QAccessible::InterfaceType type) {
  // The cast moves the pointer to the second base class. Returning plain this as void* would give
  // Qt the address of the first one.
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

void TileAccess::doAction(const QString& name) {
  if (tile_ && name == pressAction() && tile_->press) tile_->press();
}

// --- the more button ---

MoreAccess::MoreAccess(MoreButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

QAccessibleInterface* MoreAccess::parent() const {
  // By widget parentage the button would sit beside its tile; this puts it beneath, to match
  // TileAccess::child. A button no tile claims keeps its widget parent.
  if (TileView* tile = tileOf(static_cast<MoreButton*>(widget()))) return QAccessible::queryAccessibleInterface(tile);
  return QAccessibleWidget::parent();
}

void MoreAccess::doAction(const QString& name) {
  if (name == pressAction()) static_cast<MoreButton*>(widget())->open();
}
