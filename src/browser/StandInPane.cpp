/*
 * Builds a pane whose view has a top bar over an empty gallery area, with an optional info strip
 * at the right. A shared list holds the pane from construction until closed() or the destructor.
 * Navigation runs through go(), which resolves the folder, redraws the crumbs and has the group
 * save; a clicked crumb comes back in the same way. Geometry is worked out in layoutView(), run
 * when the view is resized or the strip is toggled.
 */
#include "browser/StandInPane.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>

#include <algorithm>

#include "app/Group.h"
#include "files/Disk.h"
#include "files/Names.h"
#include "files/Prefs.h"
#include "kit/BarView.h"
#include "kit/CrumbView.h"
#include "kit/Theme.h"

namespace {

// A plain area filled with one palette colour, with an optional line on its left edge.
class Area : public QWidget {
public:
  Area(QWidget* parent, const Theme::Colour& (*colour)(), bool lineLeft)
      : QWidget(parent), colour_(colour), lineLeft_(lineLeft) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colour_().in(this));
    if (lineLeft_) p.fillRect(QRectF(0, 0, 1, height()), Theme::line().in(this));
  }

private:
  const Theme::Colour& (*colour_)();
  bool lineLeft_;
};

std::vector<Browser*>& live() {
  static std::vector<Browser*> list;
  return list;
}

bool testMode() { return QCoreApplication::arguments().contains(QStringLiteral("--test")); }

}  // namespace

Browser::Browser(const Place& place, std::optional<bool> info)
    : place(place), gallery(&galleryArea_), bar(new BarView), view_(new QWidget) {
  view_->setAttribute(Qt::WA_DeleteOnClose, false);
  bar->setParent(view_);
  auto* area = new Area(view_, &Theme::bg, false);
  area->setFocusPolicy(Qt::StrongFocus);
  area->setAccessibleName(QStringLiteral("Gallery"));
  galleryArea_.view = area;
  infoPanel_ = new Area(view_, &Theme::side, true);
  const bool showInfo = info ? *info : Prefs::store().value(QStringLiteral("info")).toBool();
  infoPanel_->setVisible(showInfo);
  bar->back->setEnabled(false);
  bar->forward->setEnabled(false);
  bar->crumbs->go = [this](const QUrl& url) { go(Place::folder(url)); };
  bar->info->press = [this] {
    infoPanel_->setVisible(!infoPanel_->isVisible());
    layoutView();
    if (group) group->fitMin();
  };
  // No layout is done here: the areas get their first geometry from the resize event Qt sends
  // before the view is first shown.
  view_->installEventFilter(this);
  drawBar();
  live().push_back(this);
}

// The view's children, bar included, go with it. If a parent widget destroyed the view first, the
// QPointer is null and the delete does nothing.
Browser::~Browser() {
  closed();
  delete view_.data();
}

// This is the live list itself: copy it before a loop that may create or close panes.
const std::vector<Browser*>& Browser::all() { return live(); }

QWidget* Browser::window() const {
  if (!view_ || !view_->parentWidget()) return nullptr;
  return view_->window();
}

void Browser::arm() {}

// May run twice, since the destructor calls it again: the second search finds nothing to erase.
void Browser::closed() {
  auto& list = live();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// isVisible() would be false until the window is on screen; isHidden() tells only whether the
// panel itself was hidden.
bool Browser::infoShown() const { return !infoPanel_->isHidden(); }

QSizeF Browser::least() const {
  // No folder column and no sidebar: 560 - 170, plus 290 while the info panel shows.
  return QSizeF(infoShown() ? 680 : 390, 480);
}

void Browser::hideInfo() {
  if (!infoShown()) return;
  infoPanel_->hide();
  layoutView();
}

void Browser::tell(const QString& title, const QString& text) {
  QWidget* w = window();
  if (!w) return;
  auto* box = new QMessageBox(w);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(title);
  box->setInformativeText(text);
  box->open();
}

void Browser::go(const Place& to, bool, const QSet<QString>&) {
  Place resolved = to;
  if (to.isFolder()) {
    // canonicalFilePath() follows links and is empty for a path that does not exist; such a place
    // is kept as given.
    const QString real = QFileInfo(to.url().toLocalFile()).canonicalFilePath();
    if (!real.isEmpty()) resolved = Place::folder(QUrl::fromLocalFile(real));
    if (!testMode()) Prefs::store().setValue(QStringLiteral("last"), resolved.url().toLocalFile());
  }
  place = resolved;
  drawBar();
  if (group) group->save();
}

void Browser::newWindow(const Place& to) { Group::open(to, false); }

std::optional<QUrl> Browser::folder() const {
  if (place.isFolder()) return place.url();
  return std::nullopt;
}

bool Browser::responds(const QString&) const { return false; }

void Browser::drawBar() {
  std::vector<CrumbView::Part> parts;
  if (place.isTag()) {
    parts.push_back({place.tagName(), std::nullopt});
  } else if (place.isRecents()) {
    parts.push_back({QStringLiteral("Recents"), std::nullopt});
  } else {
    // From the home folder when the place lies inside it, else from the top of the disk.
    const QString path = QDir::cleanPath(place.url().toLocalFile());
    const QString home = QDir::cleanPath(Disk::home());
    QString base;
    QString below = path;
    // The added slash keeps /home/ann2 from counting as inside /home/ann. For /home/ann/Pics/Old,
    // `below` becomes /Pics/Old and the crumbs lead to /home/ann, /home/ann/Pics and
    // /home/ann/Pics/Old.
    if (path == home || path.startsWith(home + '/')) {
      parts.push_back({Names::shown(QFileInfo(home).fileName()), QUrl::fromLocalFile(home)});
      base = home;
      below = path.mid(home.size());
    }
    for (const QString& name : below.split('/', Qt::SkipEmptyParts)) {
      base += '/' + name;
      parts.push_back({Names::shown(name), QUrl::fromLocalFile(base)});
    }
    // A path with no names in it, such as /, yields no part above; this leaves at least one for
    // the title.
    if (parts.empty()) parts.push_back({QStringLiteral("/"), QUrl::fromLocalFile("/")});
  }
  bar->crumbs->setParts(std::move(parts));
  if (QWidget* w = window(); w && group && group->active() == this)
    w->setWindowTitle(bar->crumbs->parts().back().title);
}

void Browser::layoutView() {
  const QRect r = view_->rect();
  bar->setGeometry(0, 0, r.width(), 56);
  const int info = infoShown() ? 292 : 0;
  // At 1000 wide with the panel shown the gallery gets 708; below 292 it gets 0, not a negative
  // width.
  galleryArea_.view->setGeometry(0, 56, std::max(r.width() - info, 0), std::max(r.height() - 56, 0));
  infoPanel_->setGeometry(r.width() - 292, 56, 292, std::max(r.height() - 56, 0));
}

bool Browser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize) layoutView();
  return QObject::eventFilter(watched, event);
}
