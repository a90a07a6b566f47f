#include "views/TileView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "files/Disk.h"
#include "files/Listing.h"
#include "files/Names.h"
#include "files/Tags.h"
#include "kit/NameField.h"
#include "kit/Say.h"
#include "kit/Theme.h"
#include "thumbs/TypeIcon.h"
#include "views/Badge.h"
#include "views/MoreButton.h"
#include "views/ScrubBar.h"

namespace {

bool isVideo(const std::optional<Item>& item) { return item && item->kind == Kind::video; }

// A picture made smaller: halved with a box filter while it is at least twice too large, then
// filtered once more to the size, so large thumbnails shrink smoothly and quickly.
QImage shrink(QImage image, const QSize& size) {
  auto draw = [](const QImage& from, const QSize& to) {
    QImage out(to, from.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(QPoint(0, 0), to), from);
    return out;
  };
  if (image.width() < size.width() || image.height() < size.height())
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  while (image.width() >= 2 * size.width() && image.height() >= 2 * size.height())
    image = draw(image, QSize(image.width() / 2, image.height() / 2));
  return image.size() == size ? image : draw(image, size);
}

// The grounds a box may take, resolved on the main thread for the tile's appearance.
struct Grounds {
  QColor box, light, dark;
};

// Where the picture lies in its box of size W x H, and on what ground.
struct Face {
  QRectF pic;
  QColor colour;
};

Face faceOf(double W, double H, const std::optional<Item>& item, const std::optional<MediaInfo>& info,
            const Thumb* thumb, bool failed, const Grounds& grounds) {
  const QRectF box(0, 0, W, H);
  Face f{box, grounds.box};
  if (thumb && thumb->ground) {
    const double d = std::min({0.06 * W, 0.06 * H, 10.0});
    f.pic = box.adjusted(d, d, -d, -d);
    f.colour = *thumb->ground == Draw::Ground::light ? grounds.light : grounds.dark;
  }
  if (item && !item->isMedia()) {
    const double dx = std::min(0.1 * W, 22.0), dy = std::min(0.1 * H, 22.0);
    f.pic = box.adjusted(dx, dy, -dx, -dy);
  }
  if (thumb && !(item && item->online) && !(info && info->vector) && !isVideo(item) && !failed) {
    const double nw = std::max(info ? info->width : 0.0, double(thumb->image.width()));
    const double nh = std::max(info ? info->height : 0.0, double(thumb->image.height()));
    if (nw > 0 && nh > 0 && std::min(f.pic.height() / nh, f.pic.width() / nw) > 1) {
      const QPointF c = box.center();
      f.pic = QRectF(std::round(c.x() - nw / 2), std::round(c.y() - nh / 2), nw, nh);
    }
  }
  if (failed) {
    const double s = std::clamp(0.45 * std::min(W, H), 32.0, 112.0);
    const QPointF c = box.center();
    f.pic = QRectF(c.x() - s / 2, c.y() - s / 2, s, s);
  }
  return f;
}

// The box of a size with its picture: the ground, the picture fitted into `pic` keeping its
// shape, and the corners cut round.
QImage boxPicture(const QImage& contents, const QSizeF& boxSize, const Face& face, double dpr) {
  const QSize pixels = (boxSize * dpr).toSize();
  if (pixels.isEmpty()) return QImage();
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF box(QPointF(0, 0), boxSize);
  QPainterPath round;
  round.addRoundedRect(box, 4, 4);
  QRectF target;
  QImage scaled;
  if (!contents.isNull() && !face.pic.isEmpty()) {
    const QSizeF fitted = QSizeF(contents.size()).scaled(face.pic.size(), Qt::KeepAspectRatio);
    target = QRectF(face.pic.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    const QSize size = (fitted * dpr).toSize();
    if (!size.isEmpty()) {
      scaled = contents.size() == size ? contents : shrink(contents, size);
      scaled.setDevicePixelRatio(dpr);
    }
  }
  // Ground and picture are drawn square and their corners cut away afterwards, which costs
  // far less than filling a rounded shape with the picture.
  if (scaled.isNull() || !target.contains(box)) p.fillRect(box, face.colour);
  if (!scaled.isNull()) p.drawImage(target.topLeft(), scaled);
  QPainterPath corners;
  corners.addRect(box);
  corners = corners.subtracted(round);
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.fillPath(corners, Qt::black);
  p.end();
  return out;
}

}  // namespace

// --- the name line ---

TileView::NameView::NameView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TileView::NameView::place(const QRect& frame) {
  if (frame == geometry()) return;
  const bool resized = frame.size() != size();
  setGeometry(frame);
  if (resized) update();
}

void TileView::NameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(alpha);
  const int n = int(tags.size());
  const int k = std::min(n, 3);
  const QFont font = Theme::font(13.5, on ? Theme::Weight::medium : Theme::Weight::regular);
  const double dots = 7.0 * k + (n > 0 ? 8 : 0);
  const QString shown = Theme::middle(name, width() - 20 - dots, font);
  const double t = Theme::width(shown, font);
  double x, mid;
  if (on) {
    Theme::pill(p, QRectF(4, 10, dots + 14 + t, 18), 4, Theme::accent());
    x = 11;
    mid = 19;
    Theme::draw(p, shown, x, mid, font, Qt::white);
  } else {
    x = 8;
    mid = 15;
    Theme::draw(p, shown, x, mid, font, Theme::soft().in(this));
  }
  const double x0 = x + t + 6;
  const QColor edge = on ? QColor(Qt::white) : Theme::bg().in(this);
  for (int i = 0; i < k; ++i) {
    p.setPen(QPen(edge, 1));
    p.setBrush(tags[size_t(i)]);
    p.drawEllipse(QRectF(x0 + 7 * i, mid - 4.5, 9, 9));
  }
  if (folder) {
    const QFont small = Theme::font(13);
    Theme::draw(p, Theme::middle(*folder, width() - 18, small), x, on ? 37 : 33, small,
                Theme::mute().in(this));
  }
}

// --- the tile ---

TileView::TileView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAccessibleDescription(QStringLiteral("image"));
  names_ = new NameView(this);
  bar_ = new ScrubBar(this);
  badge_ = new Badge(this);
  cloud_ = new Badge(this);
  cloud_->symbol = QStringLiteral("cloud");
  more_ = new MoreButton(this);
}

TileView::~TileView() {
  for (const Thumbs::Op& op : {job_, finishing_, icon_})
    if (op) op->cancel();
  if (scrub_) scrub_->stop();
}

void TileView::dropPicture() {
  for (Thumbs::Op* op : {&job_, &finishing_, &icon_}) {
    if (*op) (*op)->cancel();
    op->reset();
  }
  picture_ = QImage();
  pictureKey_.clear();
  wantedKey_.clear();
}

double TileView::scale() const {
  if (const QWidget* w = window(); w && w->windowHandle()) return w->windowHandle()->devicePixelRatio();
  return 2;
}

void TileView::setFrame(const QRect& frame) {
  const bool resized = frame.size() != frame_.size();
  frame_ = frame;
  setGeometry(frame.marginsAdded(margins));
  if (resized) {
    place();
    if (item_) fetch();
  }
}

void TileView::show(const Item& item, const std::optional<MediaInfo>& info,
                    const std::optional<QString>& folder) {
  if (!item_ || item_->key() != item.key() || item_->online != item.online) {
    dropPicture();
    endScrub();
    finishEdit(std::nullopt);
    thumb_.reset();
    failed_ = false;
    step_ = 0;
    setContents(QImage());
  }
  item_ = item;
  info_ = info;
  folder_ = folder;

  names_->name = item.name;
  names_->folder = folder;
  names_->tags.clear();
  for (const QString& tag : item.tags)
    if (auto c = Tags::colour(tag)) names_->tags.push_back(*c);
  names_->update();

  QStringList label{item.name};
  if (info && info->duration)
    label << QStringLiteral("video, ") + Say::time(*info->duration);
  else if (item.kind == Kind::video)
    label << QStringLiteral("video");
  if (item.online) label << QStringLiteral("online only");
  setAccessibleName(label.join(QStringLiteral(", ")));
  setToolTip(item.name);

  const double alpha = Listing::showHidden.load() && item.hidden() ? 0.55 : 1;
  if (alpha != alpha_) {
    alpha_ = alpha;
    names_->alpha = alpha;
    names_->update();
    update();
  }
  place();
  fetch();
  look();
}

void TileView::place() {
  const double W = frame_.width();
  const int cap = folder_ ? captionWithFolder : caption;
  const double H = std::max(double(frame_.height() - cap), 1.0);
  const QPointF o = offset();
  box_ = QRectF(0, 0, W, H);
  names_->place(QRectF(-8, H, W + 16, cap + 8).translated(o).toAlignedRect());

  const Face face = faceOf(W, H, item_, info_, thumb_ ? &*thumb_ : nullptr, failed_,
                           {Theme::box().in(this), Theme::lightGround(), Theme::darkGround()});
  if (face.pic != pic_ || face.colour != boxColour_ || box_.size() != drawnBox_) drawn_ = QImage();
  pic_ = face.pic;
  boxColour_ = face.colour;
  drawnBox_ = box_.size();

  // Play badge.
  QString length;
  if (isVideo(item_) && info_ && info_->duration) length = Say::time(*info_->duration);
  badge_->text = length;
  const double bw = length.isEmpty()
                        ? 28
                        : Theme::width(length, Theme::digits(13, Theme::Weight::medium)) + 25 + 8;
  badge_->setGeometry(QRectF(8, H - 32, bw, 24).translated(o).toAlignedRect());
  badge_->setVisible(isVideo(item_) && bar_->isHidden());
  badge_->update();
  cloud_->setVisible(item_ && item_->online);
  cloud_->setGeometry(QRectF(std::max(W - 36, 0.0), H - 32, 28, 24).translated(o).toAlignedRect());
  more_->setGeometry(QRectF(std::max(W - 38, 0.0), 8, 30, 26).translated(o).toAlignedRect());
  bar_->setGeometry(QRectF(0, std::max(H - 68, 0.0), W, std::min(H, 68.0)).translated(o).toAlignedRect());
  if (editor_) {
    editor_->setGeometry(QRectF(0, H + 8, std::max(180.0, W), 23).translated(o).toAlignedRect());
  }
  request();
  update();
}

Thumbs::Finish TileView::finishing() const {
  const double W = frame_.width();
  const double H = std::max(double(frame_.height() - (folder_ ? captionWithFolder : caption)), 1.0);
  const Grounds grounds{Theme::box().in(this), Theme::lightGround(), Theme::darkGround()};
  const std::optional<Item> item = item_;
  const std::optional<MediaInfo> info = info_;
  const bool failed = failed_;
  const double dpr = scale();
  auto face = [=](const Thumb& thumb) {
    return faceOf(W, H, item, info, failed ? nullptr : &thumb, failed, grounds);
  };
  Thumbs::Finish f;
  f.key = [=](const Thumb& thumb) {
    const Face at = face(thumb);
    const QString source = failed || !item ? QStringLiteral("type|") + (item ? item->ext() : QString())
                                           : Thumbs::key(*item, thumb.longest);
    return QStringLiteral("%1|%2x%3|%4,%5,%6,%7|%8|%9")
        .arg(source)
        .arg(W)
        .arg(H)
        .arg(at.pic.x())
        .arg(at.pic.y())
        .arg(at.pic.width())
        .arg(at.pic.height())
        .arg(at.colour.rgba())
        .arg(dpr);
  };
  f.make = [=](const Thumb& thumb) { return boxPicture(thumb.image, QSizeF(W, H), face(thumb), dpr); };
  return f;
}

void TileView::request() {
  if (framed_ || contents_.isNull() || pic_.isEmpty() || !item_) {
    wantedKey_.clear();
    return;
  }
  const Thumbs::Finish f = finishing();
  const Thumb source = failed_ || !thumb_ ? Thumb{contents_, std::nullopt, 0} : *thumb_;
  const QString key = f.key(source);
  if (key == wantedKey_ && (key == pictureKey_ || finishing_)) return;
  wantedKey_ = key;
  if (key == pictureKey_) return;
  if (finishing_) finishing_->cancel();
  finishing_.reset();
  if (auto made = thumbs().finished(key)) {
    picture_ = *made;
    pictureKey_ = key;
    return;
  }
  QPointer<TileView> self(this);
  finishing_ = thumbs().finish([source] { return std::optional<Thumb>(source); }, f,
                               [self, key](QImage picture) {
                                 if (!self || self->wantedKey_ != key) return;
                                 self->finishing_.reset();
                                 self->picture_ = picture;
                                 self->pictureKey_ = key;
                                 self->update();
                               });
}

void TileView::fetch() {
  if (!item_ || frame_.width() <= 4) return;
  const double side = std::max(frame_.width(), frame_.height()) * scale();
  const int want = Thumbs::step(side);
  if (!(step_ < want || (!thumb_ && !failed_ && !job_))) return;
  step_ = want;
  if (auto ready = thumbs().ready(*item_, want)) {
    put(ready->first);
    if (ready->second) {
      drawn();
      return;
    }
  }
  if (job_) job_->cancel();
  QPointer<TileView> self(this);
  const Item asked = *item_;
  const Thumbs::Finish f = finishing();
  job_ = thumbs().load(asked, want, f, [self, asked, f](std::optional<Thumb> thumb, QImage picture) {
    if (!self || !self->item_ || self->item_->key() != asked.key()) return;
    self->job_.reset();
    if (thumb) {
      if (!picture.isNull()) {
        self->picture_ = picture;
        self->pictureKey_ = f.key(*thumb);
      }
      self->put(*thumb);
      if (!self->info_ || !self->info_->ratio())
        self->gotShape(asked, double(thumb->image.width()) / std::max(thumb->image.height(), 1));
    } else if (!self->thumb_) {
      self->failed_ = true;
      self->showTypeIcon();
    }
    self->drawn();
  });
}

void TileView::put(const Thumb& thumb) {
  thumb_ = thumb;
  failed_ = false;
  if (!(scrub_ && bar_->isVisible())) setContents(thumb.image);
  place();
}

void TileView::showTypeIcon() {
  // The icon is read and scaled for this tile on a worker; the box shows its ground meanwhile.
  place();
  if (icon_) icon_->cancel();
  QPointer<TileView> self(this);
  const QString ext = item_ ? item_->ext() : QString();
  const Thumbs::Finish f = finishing();
  icon_ = thumbs().finish([ext] { return std::optional<Thumb>(Thumb{TypeIcon::image(ext), std::nullopt, 0}); },
                          f, [self](QImage) {
                            if (!self || !self->failed_ || !self->item_) return;
                            self->icon_.reset();
                            // Read from memory now; the finished picture follows in place().
                            self->setContents(TypeIcon::image(self->item_->ext()));
                            self->place();
                          });
}

void TileView::setContents(const QImage& image, bool frame) {
  contents_ = image;
  framed_ = frame && !image.isNull();
  drawn_ = QImage();
  update();
}

std::optional<QImage> TileView::image() const {
  if (!thumb_) return std::nullopt;
  return thumb_->image;
}

void TileView::setSelected(bool on) {
  if (on == selected_) return;
  selected_ = on;
  // Back among its neighbours once its ring is gone.
  if (!on && !editor_) lower();
  look();
}

void TileView::look() {
  names_->on = selected_;
  names_->update();
  setAccessibleDescription(selected_ ? QStringLiteral("image, selected") : QStringLiteral("image"));
  // A selected tile's ring lies above its neighbours.
  if (selected_ || editor_) raise();
  update();
}

void TileView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    look();
    place();
  }
  QWidget::changeEvent(event);
}

void TileView::prepareForReuse() {
  dropPicture();
  endScrub();
  finishEdit(std::nullopt);
  item_.reset();
  thumb_.reset();
  setContents(QImage());
  setSelected(false);
  more_->hide();
}

void TileView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(alpha_);
  p.translate(offset());
  if (selected_) {
    // A 3-point border inside the ring's rectangle, as a layer border is drawn.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = box_.adjusted(-6, -6, 6, 6).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(Theme::accent(), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ring, 9 - 1.5, 9 - 1.5);
  }
  if (framed_ && !pic_.isEmpty()) {
    // A scrubbed frame of the hovered video, finished here once per frame shown; it stands over
    // the finished thumbnail while the scrub lasts.
    const double dpr = p.device()->devicePixelRatioF();
    if (drawn_.isNull() || drawnDpr_ != dpr) {
      drawn_ = boxPicture(contents_, box_.size(), Face{pic_, boxColour_}, dpr);
      drawnDpr_ = dpr;
    }
    if (!drawn_.isNull()) p.drawImage(box_.topLeft(), drawn_);
    return;
  }
  if (!wantedKey_.isEmpty() && wantedKey_ == pictureKey_) {
    // Finished on a worker: only pixels to copy.
    p.drawImage(box_.topLeft(), picture_);
    return;
  }
  if (!picture_.isNull() && !pictureKey_.isEmpty()) {
    // The last finished picture stands in, stretched, until the new one comes.
    p.drawImage(box_, picture_);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(boxColour_);
  p.drawRoundedRect(box_, 4, 4);
}

// --- pointer ---

void TileView::move(const QPointF& at) {
  if (!box_.contains(at)) {
    endScrub();
    more_->hide();
    return;
  }
  more_->setVisible(!editor_ && item_);
  const QRectF near = QRectF(more_->geometry()).translated(-offset()).adjusted(-6, -6, 6, 6);
  if (isVideo(item_) && !near.contains(at)) {
    scrub(at.x() / std::max(double(frame_.width()), 1.0));
    return;
  }
  endScrub();
}

void TileView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) move(event->position() - offset());
  event->ignore();
}

void TileView::enterEvent(QEnterEvent* event) { move(event->position() - offset()); }

void TileView::leaveEvent(QEvent*) {
  endScrub();
  more_->hide();
}

void TileView::wheelEvent(QWheelEvent* event) {
  // Qt passes only the system's own wheel events on to the parent; handing every one to the
  // collection keeps scrolling over tiles the same whoever sends it.
  QWidget* parent = parentWidget();
  if (!parent) return event->ignore();
  const QPointF at = mapToParent(event->position());
  QWheelEvent passed(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                     event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                     event->source());
  QCoreApplication::sendEvent(parent, &passed);
  event->setAccepted(passed.isAccepted());
}

void TileView::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void TileView::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
void TileView::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

// --- scrubbing ---

void TileView::scrub(double fraction) {
  if (!item_ || item_->kind != Kind::video || item_->online || Disk::isOnlineOnly(item_->path()))
    return;
  if (!info_ || !info_->duration || !(*info_->duration > 0)) return;
  const double length = *info_->duration;
  if (!scrub_) {
    const double longest = std::min(2 * std::max<double>(frame_.width(), frame_.height()), 1200.0);
    scrub_ = scrubbers ? scrubbers(*item_, length, longest)
                       : std::make_unique<Scrubber>(item_->path(), length, longest);
    if (!scrub_) return;
  }
  // A fraction that is not a number counts as the start.
  if (!std::isfinite(fraction)) fraction = std::isnan(fraction) ? 0 : (fraction > 0 ? 1 : 0);
  fraction = std::clamp(fraction, 0.0, 1.0);
  bar_->part = fraction;
  bar_->length = length;
  bar_->update();
  if (bar_->isHidden()) {
    bar_->show();
    badge_->hide();
  }
  QPointer<TileView> self(this);
  const QString key = item_->key();
  auto deliver = [self, key](const QImage& frame) {
    if (!self || self->bar_->isHidden() || !self->item_ || self->item_->key() != key) return;
    self->setContents(frame, true);
  };
  const int step = Scrubber::stepOf(fraction);
  if (auto made = scrub_->frame(step)) {
    scrub_->setWanted(std::nullopt);
    deliver(*made);
  } else {
    scrub_->setWanted(step);
    scrub_->next(deliver);
  }
}

void TileView::endScrub() {
  if (scrub_) {
    scrub_->stop();
  } else if (bar_->isHidden()) {
    return;
  }
  scrub_.reset();
  bar_->hide();
  badge_->setVisible(isVideo(item_));
  setContents(thumb_ ? thumb_->image : QImage());
}

// --- renaming ---

void TileView::edit(std::function<void(std::optional<QString>)> done) {
  if (!item_) return;
  finishEdit(std::nullopt);
  const QString name = item_->name;
  auto* field = new NameField(name, this);
  field->setFont(Theme::font(13.5));
  Theme::dress(field);
  const double H = std::max(double(frame_.height() - (folder_ ? captionWithFolder : caption)), 1.0);
  field->setGeometry(QRectF(0, H + 8, std::max(180.0, double(frame_.width())), 23)
                         .translated(offset())
                         .toAlignedRect());
  names_->hide();
  editor_ = field;
  editDone_ = std::move(done);
  field->installEventFilter(this);
  field->show();
  raise();
  field->setFocus(Qt::OtherFocusReason);
  // The same split the rename applies: a folder, or a link to one, has no ending.
  field->setSelection(0, int(Names::split(name, item_->kind == Kind::folder).first.size()));
}

bool TileView::eventFilter(QObject* watched, QEvent* event) {
  if (editor_ && watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        finishEdit(editor_->text());
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        finishEdit(std::nullopt);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Clicking elsewhere keeps what was typed.
      QMetaObject::invokeMethod(this, [self = QPointer<TileView>(this), field = QPointer<NameField>(editor_)] {
        if (self && field && self->editor_ == field) self->finishEdit(field->text());
      }, Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TileView::finishEdit(std::optional<QString> text) {
  if (!editor_ || !editDone_) return;
  NameField* field = editor_;
  auto done = std::move(editDone_);
  editor_ = nullptr;
  editDone_ = nullptr;
  field->removeEventFilter(this);
  field->hide();
  field->deleteLater();
  names_->show();
  look();
  done(std::move(text));
}
