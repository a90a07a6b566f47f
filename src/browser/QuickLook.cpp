#include "browser/QuickLook.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

#include "browser/Player.h"
#include "files/Disk.h"
#include "kit/Theme.h"
#include "platform/Fs.h"
#include "platform/Queues.h"
#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
#include "thumbs/Thumbs.h"
#include "thumbs/Video.h"

namespace {

// The guarded pointer turns null if the window is destroyed, so shared() then makes a new one.
// existing() only looks and creates nothing.
QPointer<QuickLook>& sharedWindow() {
  static QPointer<QuickLook> window;
  return window;
}

bool isText(const QString& path) {
  static const QMimeDatabase mimes;
  // Matching by extension judges the name alone and does not read the file.
  const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  return type.isValid() &&
         (type.inherits(QStringLiteral("text/plain")) || type.name().startsWith(QLatin1String("text/")));
}

// At most this much of a text file is shown.
constexpr qint64 textBytes = 256 * 1024;

}  // namespace

QuickLook::Look QuickLook::Look::make(const Item& item) { return make(item, Thumbs::shared()); }

// An online item gets no URL, and that absence is what keeps showLook() from starting a render for
// it. It shows the picture found here or, without one, its title alone.
QuickLook::Look QuickLook::Look::make(const Item& item, const Thumbs& thumbs) {
  Look look;
  look.item = item;
  const bool online = item.online || Disk::isOnlineOnly(item.path());
  if (!online) {
    look.previewItemTitle = item.name;
    look.previewItemURL = item.path();
    return look;
  }
  // Drawn from memory: no file is read and none is written, so nothing downloads and no
  // other user of the machine can put a picture of their own in its place.
  look.previewItemTitle = item.name + onlineSuffix();
  // The first size that is ready wins: with 520 and 2080 both in memory, the 520 picture is shown.
  for (int size : {520, 1040, 2080})
    if (auto ready = thumbs.ready(item, size); ready && !ready->first.image.isNull()) {
      look.picture = ready->first.image;
      break;
    }
  return look;
}

QuickLook* QuickLook::shared() {
  QPointer<QuickLook>& w = sharedWindow();
  if (!w) w = new QuickLook;
  return w;
}

QuickLook* QuickLook::existing() { return sharedWindow().data(); }

QuickLook::QuickLook(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Closing only hides the window, so its player and last picture can be used again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QStringLiteral("Quick Look"));
  setFocusPolicy(Qt::StrongFocus);
  textView_ = new QPlainTextEdit(this);
  textView_->setReadOnly(true);
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setFont(QFont(QStringLiteral("monospace"), 12));
  textView_->hide();
  textView_->setFocusPolicy(Qt::NoFocus);  // keys stay with the window and its pane
  resize(960, 720);
}

QuickLook::~QuickLook() = default;

// This only stores the control. The old content stays until the caller reloads.
void QuickLook::setControl(Control control) {
  control_ = std::move(control);
  index_ = 0;
}

void QuickLook::reloadData() {
  if (!control_.owner || !control_.numberOfPreviewItems) {
    showLook(std::nullopt);
    return;
  }
  const int n = control_.numberOfPreviewItems();
  // Keeps the index valid when the selection shrinks: index 4 with 2 items left becomes 1. With
  // none left the upper bound is held at 0, since std::clamp needs a range that is not reversed.
  index_ = std::clamp(index_, 0, std::max(0, n - 1));
  showLook(n > 0 && control_.previewItemAt ? control_.previewItemAt(index_) : std::nullopt);
}

void QuickLook::setCurrentIndex(int index) {
  index_ = index;
  reloadData();
}

void QuickLook::makeKeyAndOrderFront() {
  // Read before show(), which would change the answer. A window that is already open is not placed
  // again and keeps its position and size.
  const bool wasHidden = isHidden();
  reloadData();
  QRect from;
  if (wasHidden && look_ && control_.owner && control_.sourceFrameOnScreen) from = control_.sourceFrameOnScreen(*look_);
  show();
  raise();
  activateWindow();
  setFocus();
  if (wasHidden) place(from);
}

void QuickLook::orderOut() {
  // A render still under way is made stale here, so its result cannot change the hidden window or
  // start a video in it.
  ++turn_;
  rendering_ = false;
  hide();
}

void QuickLook::closeEvent(QCloseEvent* event) {
  ++turn_;
  rendering_ = false;
  QWidget::closeEvent(event);
}

void QuickLook::hideEvent(QHideEvent* event) {
  stopPlaying();  // no sound from a window that is gone
  QWidget::hideEvent(event);
  // A hidden window no longer counts as loading, so whoever waits for that is told now.
  loaded();
}

// The render and the zoom can end in either order. Each calls loaded() when it ends, and the
// listener sees false here only once both are over.
bool QuickLook::loading() const { return isVisible() && (rendering_ || zoom_); }

void QuickLook::loaded() {
  if (control_.owner && control_.loaded) control_.loaded();
}

// Below the title; a document keeps a line at the bottom for its page number.
QRect QuickLook::content() const { return rect().adjusted(0, 36, 0, pages_ > 1 ? -28 : 0); }

void QuickLook::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void QuickLook::layOut() {
  textView_->setGeometry(content());
  // The same margins are used for the still in paintEvent(), so the video lies over the area the
  // still is fitted into.
  if (player_) player_->widget()->setGeometry(content().adjusted(16, 0, -16, -16));
}

// Centred on the screen; from the tile's picture when there is a zoom origin.
void QuickLook::place(const QRect& from) {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // Three quarters of the free area, up to a limit: 1920 by 1080 gives 1440 by 810, and the width
  // is then cut to 1400.
  const QSize size(std::min(area.width() * 3 / 4, 1400), std::min(area.height() * 3 / 4, 1000));
  const QRect to(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
  if (from.isEmpty()) {
    setGeometry(to);
    return;
  }
  auto* zoom = new QPropertyAnimation(this, "geometry", this);
  zoom->setDuration(160);
  zoom->setStartValue(from);
  zoom->setEndValue(to);
  zoom_ = zoom;
  connect(zoom, &QAbstractAnimation::finished, this, [this, zoom] {
    // Only the animation that is still the current one clears the field, so an older one that ends
    // late leaves its successor in place.
    if (zoom_ == zoom) zoom_ = nullptr;
    loaded();
  });
  zoom->start(QAbstractAnimation::DeleteWhenStopped);
}

int QuickLook::screenLongest() const {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return 2560;
  // Counted in device pixels: a 1440 by 900 screen at ratio 2 gives 2880.
  const QSize px = s->geometry().size() * s->devicePixelRatio();
  return std::max(px.width(), px.height());
}

QString QuickLook::shownTitle() const { return look_ ? look_->previewItemTitle : QString(); }

void QuickLook::showLook(std::optional<Look> look) {
  // The URL is compared too, so an item that was online only and has since become local is drawn
  // afresh instead of keeping its picture from memory.
  const bool same =
      look && look_ && look->item.key() == look_->item.key() && look->previewItemURL == look_->previewItemURL;
  look_ = std::move(look);
  setWindowTitle(look_ ? look_->previewItemTitle : QStringLiteral("Quick Look"));
  if (same && !stand_ && (!picture_.isNull() || text_)) {  // already showing it
    if (stopped_ && playable_) playShown();                // shown again after hiding
    return;
  }
  // From here on the previous item's state is cleared, and raising the counter first drops its
  // pending render. The early returns below therefore leave nothing of it behind.
  ++turn_;
  rendering_ = false;
  stopPlaying();
  picture_ = QImage();
  text_.reset();
  stand_ = false;
  reportPaint_ = false;
  page_ = pages_ = wheel_ = 0;
  playable_ = false;
  textView_->hide();
  if (!look_) {
    update();
    return;
  }
  if (look_->picture) {
    picture_ = *look_->picture;
    update();
    return;
  }
  if (!look_->previewItemURL) {
    update();  // the title alone
    return;
  }
  if (control_.owner && control_.transitionImage)
    if (auto t = control_.transitionImage(*look_); t && !t->isNull()) {
      picture_ = *t;
      stand_ = true;
    }
  update();
  renderShown();
}

void QuickLook::renderShown() {
  if (!look_ || !look_->previewItemURL) return;
  // The worker gets copies of the path, size and page, and the window is touched only back on the
  // main thread. When pages are turned quickly, each call takes a new number and only the last
  // result is used.
  const std::uint64_t turn = ++turn_;
  rendering_ = true;
  const QString path = *look_->previewItemURL;
  const int longest = screenLongest(), page = page_;
  QPointer<QuickLook> self(this);
  Queues::async(Queues::userInitiated(), [self, turn, path, longest, page] {
    Preview p = render(path, longest, page);
    Queues::onMain(nullptr, [self, turn, p = std::move(p)] {
      if (!self || self->turn_ != turn) return;
      self->stand_ = false;
      const bool paged = self->pages_ > 1, pages = p.pages > 1;
      self->pages_ = p.pages;
      // The page count is known only now, so the page asked for is brought into range here.
      self->page_ = std::clamp(self->page_, 0, std::max(0, p.pages - 1));
      if (paged != pages) self->layOut();  // room for the page number, or none
      // The player starts once the file is known to be one it can open without blocking or
      // downloading; the still is shown meanwhile and stays when the player fails.
      if (p.playable && !self->playable_) {
        // Set once for each item shown, so a later result for the same item does not restart the
        // video.
        self->playable_ = true;
        self->playShown();
      }
      if (p.picture) {
        self->picture_ = *p.picture;
        self->reportPaint_ = true;
      } else if (p.text) {
        self->picture_ = QImage();
        self->text_ = p.text;
        self->textView_->setPlainText(*p.text);
        self->textView_->show();
      } else {
        self->picture_ = QImage();
      }
      self->rendering_ = false;
      self->update();
      self->loaded();
    });
  });
}

void QuickLook::turnPage(int by) {
  // Before a page count is known the upper bound is 0, so nothing happens. At the first and last
  // page the clamp gives the current page again and no render starts.
  const int to = std::clamp(page_ + by, 0, std::max(0, pages_ - 1));
  if (to == page_) return;
  page_ = to;
  renderShown();  // the page shown stays until the next one is drawn
}

// The player is made the first time a video is shown: only then are the media libraries
// loaded. What it cannot play keeps its still.
void QuickLook::playShown() {
  if (!player_) {
    player_ = Player::make(this);
    if (!player_) return;
    // The view stays hidden until the player reports that it is playing, so the still remains
    // visible while the video loads or if it fails.
    player_->widget()->hide();
    layOut();
  }
  stopped_ = false;
  QPointer<QuickLook> self(this);
  player_->changed = [self](Player::State state) {
    if (!self || !self->player_) return;
    QWidget* view = self->player_->widget();
    view->setVisible(state == Player::State::playing);
    if (state == Player::State::playing) view->raise();
    self->update();
  };
  // Needs a look with a URL. Both callers run only while playable_ is set, which happens only
  // after a render of such a look.
  player_->play(*look_->previewItemURL);
}

void QuickLook::stopPlaying() {
  if (!player_) return;
  stopped_ = true;
  // The callback is removed before stopping, so a state change caused by stop() does not reach the
  // window. The player itself is kept for the next video, and stopped_ lets showLook() start the
  // same one again.
  player_->changed = nullptr;
  player_->stop();
  player_->widget()->hide();
}

bool QuickLook::playing() const {
  return player_ && player_->state() == Player::State::playing && player_->widget()->isVisible();
}

// Runs on the worker and uses no window state. It tries a drawing suited to the kind of file, then
// plain text, then the general thumbnail, and each step that yields nothing falls through to the
// next. A folder or an unreadable item gives an empty result.
QuickLook::Preview QuickLook::render(const QString& path, int longest, int page) {
  return Disk::withoutDownloading([&]() -> Preview {
    Preview out;
    std::optional<Item> item = Item::init(path);
    if (!item || item->kind == Kind::folder) return out;
    const QString ext = item->ext();
    std::optional<QImage> image;
    if (ext == QLatin1String("pdf") || ext == QLatin1String("ai") || ext == QLatin1String("ait")) {
      if (Draw::Pdf doc = Draw::openPdf(path)) {
        out.pages = Draw::pdfPages(doc.get());
        // A page beyond the end gives the last one: page 9 of a 4-page document is drawn from
        // index 3.
        const int at = std::clamp(page, 0, std::max(0, out.pages - 1));
        if (Draw::Page shown = Draw::pdfPage(doc.get(), at))
          image = Draw::page(shown.get(), longest, ext == QLatin1String("pdf"));
      }
    } else if (ext == QLatin1String("svg")) {
      if (auto vector = Draw::Vector::load(path)) image = Draw::nsImage(*vector, longest);
    } else if (item->kind == Kind::video) {
      const std::optional<Fs::Stat> st = Fs::lstat(path);
      // Decided apart from the still, so a video without a still can be playable and one with a
      // still may not be.
      out.playable = st && st->isRegular() && !(st->flags & Fs::datalessFlag);
      image = Video::still(path, longest, std::chrono::seconds(12));
    } else if (item->kind == Kind::picture || item->kind == Kind::design) {
      image = Pictures::thumbnail(path, ext, longest);
    }
    if (image && !image->isNull()) {
      out.picture = Draw::screen(*image);
      return out;
    }
    if (item->kind == Kind::other && isText(path)) {
      QFile f(path);
      // Regular files only, so a FIFO with a text name never blocks the worker.
      const std::optional<Fs::Stat> st = Fs::lstat(path);
      if (st && st->isRegular() && !(st->flags & Fs::datalessFlag) && f.open(QIODevice::ReadOnly)) {
        // The cut at the byte limit can fall inside a character; fromUtf8 puts a replacement
        // character there and does not fail.
        out.text = QString::fromUtf8(f.read(textBytes));
        return out;
      }
    }
    if (auto ql = Thumbs::quickLook(path, std::min(longest, 1200))) out.picture = *ql;
    return out;
  });
}

void QuickLook::keyPressEvent(QKeyEvent* event) {
  // The pane sees each key first. What it does not use steps through the items, turns pages or
  // hides the window.
  if (control_.owner && control_.handle && control_.handle(event)) return;
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
      orderOut();
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
      if (index_ > 0) setCurrentIndex(index_ - 1);
      return;
    case Qt::Key_Right:
    case Qt::Key_Down:
      // Checked here so that the last item is not reloaded by an index that would only be clamped
      // back.
      if (control_.owner && control_.numberOfPreviewItems && index_ + 1 < control_.numberOfPreviewItems())
        setCurrentIndex(index_ + 1);
      return;
    case Qt::Key_PageDown:
      turnPage(1);
      return;
    case Qt::Key_PageUp:
      turnPage(-1);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void QuickLook::wheelEvent(QWheelEvent* event) {
  if (pages_ < 2) {
    QWidget::wheelEvent(event);
    return;
  }
  // A notch of a wheel (120) turns one page; a touchpad's small steps add up to one.
  wheel_ += event->angleDelta().y();
  // Division rounds toward zero and the rest is kept. Three steps of 50 make 150, which turns one
  // page and leaves 30; -150 turns one page the other way and leaves -30. Scrolling up is positive
  // and goes to an earlier page, hence the minus below.
  const int pages = wheel_ / 120;
  wheel_ -= pages * 120;
  if (pages) turnPage(-pages);
  event->accept();
}

void QuickLook::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::hex(0x1D1D1F));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = Theme::font(14.5, Theme::Weight::semibold);
  const QString title = Theme::middle(shownTitle(), width() - 32, font);
  Theme::draw(p, title, (width() - Theme::width(title, font)) / 2, 18, font, Theme::hex(0xF1F1F2));
  if (pages_ > 1) {
    const QFont small = Theme::font(12, Theme::Weight::regular);
    const QString number = QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(pages_);
    Theme::draw(p, number, (width() - Theme::width(number, small)) / 2, height() - 14, small, Theme::hex(0xA1A1A6));
  }
  // Text and a playing video have their own widgets on top, so no picture is drawn beneath them.
  if (picture_.isNull() || text_ || playing()) return;
  const QRectF room = QRectF(content()).adjusted(16, 0, -16, -16);
  // Converts image pixels to window units: 2000 pixels at image ratio 1 in a window of ratio 2 are
  // 1000 wide. A picture is only ever made smaller: 1000 by 500 in a room of 800 by 600 becomes
  // 800 by 400.
  QSizeF size = QSizeF(picture_.size()) / picture_.devicePixelRatio() / devicePixelRatioF();
  if (size.width() > room.width() || size.height() > room.height()) size.scale(room.size(), Qt::KeepAspectRatio);
  const QRectF target(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
  p.drawImage(target, picture_);
  if (reportPaint_) {
    // Cleared before the call, so each rendered picture is reported once even if the callback
    // causes another paint.
    reportPaint_ = false;
    if (painted) painted();
  }
}
