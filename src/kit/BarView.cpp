/*
 * Builds a pane's top bar and keeps its controls in place. Whatever can change the room they need
 * (a resize, a new lead, the swap handle, the update button's words) ends in place(), which
 * collects the current state, asks BarLayout::bar for the rectangles and applies them. The swap
 * handle turns mouse events into drag signals, and the bar itself takes no part in the swap.
 */
#include "kit/BarView.h"

#include <QMouseEvent>

#include "kit/BarLayout.h"
#include "kit/CrumbView.h"
#include "kit/Theme.h"

// --- SwapHandle ---

SwapHandle::SwapHandle(QWidget* parent)
    : IconButton(
          QStringLiteral("hand.raised"), QStringLiteral("Drag onto another pane to swap the two"), std::nullopt, [] {},
          parent) {
  setCursor(Qt::OpenHandCursor);
}

void SwapHandle::mousePressEvent(QMouseEvent* e) {
  // The base class is not called in these handlers, so the button's own press handling stays out
  // of the drag.
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  setOn(true);
  setCursor(Qt::ClosedHandCursor);
}

void SwapHandle::mouseMoveEvent(QMouseEvent* e) {
  // The points are global because the drag leaves this widget; Qt keeps sending it the moves while
  // the button is held.
  if (dragging_) emit dragged(e->globalPosition());
}

void SwapHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  // Cleared before dropped is emitted, so a slot already sees dragging() as false. A press and
  // release without movement also emits dropped.
  dragging_ = false;
  setOn(false);
  setCursor(Qt::OpenHandCursor);
  emit dropped(e->globalPosition());
}

// --- BarView ---

BarView::BarView(QWidget* parent) : Panel(Theme::rail(), parent) {
  back = new IconButton(
      QStringLiteral("chevron.left"), QStringLiteral("Back"), std::nullopt, [] {}, this);
  forward = new IconButton(
      QStringLiteral("chevron.right"), QStringLiteral("Forward"), std::nullopt, [] {}, this);
  crumbs = new CrumbView(this);
  search = new QLineEdit(this);
  swap = new SwapHandle(this);
  update = new IconButton(
      QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Check for a new version"), std::nullopt,
      [this] { emit updatePressed(); }, this);
  info = new IconButton(
      QStringLiteral("sidebar.right"), QStringLiteral("Show or hide the info panel"), std::nullopt, [] {}, this);
  menu = new IconButton(
      QStringLiteral("open-menu-symbolic"), QStringLiteral("Main menu"), std::nullopt, [] {}, this);
  lineBottom = true;
  movesWindow = true;

  search->setPlaceholderText(QStringLiteral("Search"));
  search->setFont(Theme::font(14, Theme::Weight::regular));
  // An empty field shows no clear button, and its icon would be the first themed icon the
  // window makes: the button comes with the field's first text.
  connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.isEmpty() && !search->isClearButtonEnabled()) search->setClearButtonEnabled(true);
  });
  search->setAttribute(Qt::WA_MacShowFocusRect, false);
  search->setAccessibleName(QStringLiteral("Search"));

  // Hidden explicitly, since Qt would otherwise show the handle together with the bar.
  swap->hide();
  // Comes last because it runs place(), which uses every child widget.
  showUpdate(false);
}

BarView::~BarView() = default;

void BarView::setLead(double lead) {
  if (lead == lead_) return;
  lead_ = lead;
  place();
}

bool BarView::showSwap(bool shown) {
  // Tests isHidden(), not isVisible(): the latter is also false while the window itself is not
  // shown, and the comparison would then go wrong.
  if (shown == !swap->isHidden()) return false;
  swap->setVisible(shown);
  place();
  return true;
}

void BarView::showUpdate(bool waiting) {
  updateWaiting_ = waiting;
  update->setOn(waiting);
  if (waiting) {
    update->setText(QStringLiteral("Update"));
    update->setSymbol(QStringLiteral("arrow.down.circle"));
    update->setToolTip(QStringLiteral("A new version is ready. Click to update."));
  } else {
    update->setText(std::nullopt);
    update->setSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
    update->setToolTip(QStringLiteral("Check for a new version"));
  }
  // Text and symbol must be set before place(), which reads the button's wanted width and words.
  // The accessible name follows the tooltip chosen above.
  update->setAccessibleName(update->toolTip());
  place();
}

void BarView::resizeEvent(QResizeEvent* e) {
  Panel::resizeEvent(e);
  place();
}

void BarView::place() {
  ++layouts_;
  BarLayout::BarIn in;
  in.width = width();
  in.height = height();
  in.lead = lead_;
  in.updateWanted = update->wanted();
  in.updateWords = update->words().has_value();
  in.swapShown = !swap->isHidden();
  const auto out = BarLayout::bar(in);
  back->setGeometry(out.back.toRect());
  forward->setGeometry(out.forward.toRect());
  info->setGeometry(out.info.toRect());
  menu->setGeometry(out.menu.toRect());
  update->setGeometry(out.update.toRect());
  // While the handle is hidden its rectangle is empty, so the old geometry is kept.
  if (in.swapShown) swap->setGeometry(out.swap.toRect());
  search->setGeometry(out.search.toRect());
  crumbs->setGeometry(out.crumbs.toRect());
}
