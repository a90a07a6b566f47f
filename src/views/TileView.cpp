#include "views/TileView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "files/Disk.h"
#include "files/Listing.h"
#include "files/Names.h"
#include "files/Tags.h"
#include "kit/NameField.h"
#include "kit/Say.h"
#include "kit/Theme.h"
#include "thumbs/TypeIcon.h"
#include "views/MoreButton.h"

namespace {

bool isVideo(const std::optional<Item>& item) { return item && item->kind == Kind::video; }

// Pixels per point of the screen the host is on (2 before it has one).
double scaleOf(const QWidget* host) {
  if (const QWidget* w = host->window(); w && w->windowHandle()) return w->windowHandle()->devicePixelRatio();
  return 2;
}

// Draws with the painter clipped to bands of the device's rows in turn. Qt hands a fill of more
// than about 96 rows to its own threads and waits for them; a picture finished on a worker
// gains nothing from that but the waiting.
template <typename Draw>
void inBands(QPainter& p, const QImage& device, Draw&& draw) {
  constexpr int band = 64;
  const double dpr = device.devicePixelRatio();
  const int h = device.height();
  const QTransform back = p.transform().inverted();
  for (int y = 0; y < h; y += band) {
    p.setClipRect(back.mapRect(QRectF(0, y / dpr, device.width() / dpr, std::min(band, h - y) / dpr)));
    draw();
  }
  p.setClipping(false);
}

// A picture made smaller: halved with a box filter while it is at least twice too large, then
// filtered once more to the size, so large thumbnails shrink smoothly and quickly.
QImage shrink(QImage image, const QSize& size) {
  auto draw = [](const QImage& from, const QSize& to) {
    QImage out(to, from.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    inBands(p, out, [&] { p.drawImage(QRect(QPoint(0, 0), to), from); });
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

// Where a picture of this size lies in the face, fitted keeping its shape.
QRectF fitted(const QSize& contents, const Face& face) {
  const QSizeF size = QSizeF(contents).scaled(face.pic.size(), Qt::KeepAspectRatio);
  return QRectF(face.pic.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Whether the box with its picture hides all under it but the round corners: its ground is
// opaque and is painted (a picture covering the whole box leaves no ground showing), or the
// picture covering it has no transparent parts.
bool opaqueBox(const QImage& contents, const QSizeF& boxSize, const Face& face) {
  if (contents.isNull() || face.pic.isEmpty()) return face.colour.alpha() == 255;
  const bool covered = fitted(contents.size(), face).contains(QRectF(QPointF(0, 0), boxSize));
  return covered ? !contents.hasAlphaChannel() : face.colour.alpha() == 255;
}

// The radius of a box's round corners, in points.
constexpr double cornerRadius = 4;

// What is left of an opaque square of twice the corner radius once its corners are cut round,
// in pixels of a density: each quarter is one corner's alpha. Made once per density.
QImage cornerMask(double dpr) {
  static std::mutex mutex;
  static std::vector<std::pair<double, QImage>> made;
  std::lock_guard guard(mutex);
  for (const auto& [at, mask] : made)
    if (at == dpr) return mask;
  const QSizeF square(2 * cornerRadius, 2 * cornerRadius);
  QImage mask((square * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  mask.setDevicePixelRatio(dpr);
  mask.fill(Qt::white);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath round, corners;
  round.addRoundedRect(QRectF(QPointF(0, 0), square), cornerRadius, cornerRadius);
  corners.addRect(QRectF(QPointF(0, 0), square));
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.fillPath(corners.subtracted(round), Qt::black);
  p.end();
  made.emplace_back(dpr, mask);
  return mask;
}

// Cuts the four corners of a picture round, as the corner mask gives them: each pixel there
// keeps the share of itself the mask's alpha says.
bool cutCorners(QImage& out, double dpr) {
  const QImage mask = cornerMask(dpr);
  const int m = mask.width() / 2;
  if (m == 0 || mask.height() != 2 * m || out.width() < 2 * m || out.height() < 2 * m ||
      out.format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  const auto scaled = [](QRgb x, uint a) {
    // Each channel times a / 255, rounded, two channels at a time.
    uint lo = (x & 0xff00ff) * a, hi = ((x >> 8) & 0xff00ff) * a;
    lo = ((lo + ((lo >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    hi = (hi + ((hi >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return QRgb(hi | lo);
  };
  for (int qy = 0; qy < 2; ++qy)
    for (int qx = 0; qx < 2; ++qx) {
      const int x0 = qx ? out.width() - m : 0, y0 = qy ? out.height() - m : 0;
      for (int j = 0; j < m; ++j) {
        const auto* from = reinterpret_cast<const QRgb*>(mask.constScanLine(qy * m + j)) + qx * m;
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y0 + j)) + x0;
        for (int i = 0; i < m; ++i)
          if (const uint a = qAlpha(from[i]); a != 255) to[i] = scaled(to[i], a);
      }
    }
  return true;
}

// Draws a box picture that is opaque but for its round corners at a box of whole pixels: the
// corners blend, the rest is copied as a picture without alpha is, which costs half as much.
// False when the picture does not fit the box pixel for pixel.
bool drawOpaque(QPainter& p, const QRectF& box, const QImage& picture) {
  const double dpr = picture.devicePixelRatio();
  const int w = picture.width(), h = picture.height(), m = int(cornerRadius * dpr);
  if (dpr != std::floor(dpr) || double(m) != cornerRadius * dpr || w <= 2 * m || h <= 2 * m ||
      QSizeF(w, h) != box.size() * dpr || picture.format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  // The same pixels seen as without alpha: opaque premultiplied pixels are stored as such.
  const QImage solid(picture.constBits(), w, h, picture.bytesPerLine(), QImage::Format_RGB32);
  const auto part = [&](const QImage& from, const QRect& r) {
    p.drawImage(QRectF(box.topLeft() + QPointF(r.topLeft()) / dpr, QSizeF(r.size()) / dpr), from, r);
  };
  part(solid, QRect(0, m, w, h - 2 * m));
  part(solid, QRect(m, 0, w - 2 * m, m));
  part(solid, QRect(m, h - m, w - 2 * m, m));
  for (const QPoint corner : {QPoint(0, 0), QPoint(w - m, 0), QPoint(0, h - m), QPoint(w - m, h - m)})
    part(picture, QRect(corner, QSize(m, m)));
  return true;
}

// The box of a size with its picture: the ground, the picture fitted into `pic` keeping its
// shape, and the corners cut round.
QImage boxPicture(const QImage& contents, const QSizeF& boxSize, const Face& face, double dpr) {
  const QSize pixels = (boxSize * dpr).toSize();
  if (pixels.isEmpty()) return QImage();
  const QRectF box(QPointF(0, 0), boxSize);
  QRectF target;
  QImage scaled;
  if (!contents.isNull() && !face.pic.isEmpty()) {
    target = fitted(contents.size(), face);
    const QSize size = (target.size() * dpr).toSize();
    if (!size.isEmpty()) {
      scaled = contents.size() == size ? contents : shrink(contents, size);
      scaled.setDevicePixelRatio(dpr);
    }
  }
  // Ground and picture are drawn square and their corners cut away afterwards, which costs
  // far less than filling a rounded shape with the picture. A box of whole pixels takes its
  // ground as the image's fill and its corners from the mask.
  const bool ground = scaled.isNull() || !target.contains(box);
  const bool whole = QSizeF(pixels) == boxSize * dpr;
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(whole && ground ? face.colour : QColor(Qt::transparent));
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (!whole && ground) p.fillRect(box, face.colour);
  if (!scaled.isNull()) {
    if (whole)
      inBands(p, out, [&] { p.drawImage(target.topLeft(), scaled); });
    else
      p.drawImage(target.topLeft(), scaled);
  }
  p.end();
  if (!whole || !cutCorners(out, dpr)) {
    QPainter q(&out);
    q.setRenderHint(QPainter::Antialiasing);
    QPainterPath round, corners;
    round.addRoundedRect(box, cornerRadius, cornerRadius);
    corners.addRect(box);
    q.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    q.fillPath(corners.subtracted(round), Qt::black);
  }
  return out;
}

}  // namespace

// --- the name line ---

namespace {

// The fonts of the name line, made once.
const QFont& nameFont(bool on) {
  static const QFont regular = Theme::font(13.5, Theme::Weight::regular);
  static const QFont medium = Theme::font(13.5, Theme::Weight::medium);
  return on ? medium : regular;
}

const QFont& folderFont() {
  static const QFont small = Theme::font(13);
  return small;
}

// The box's ground: a square with its corners rounded, drawn from one small corner image per
// colour instead of filling a rounded path.
void ground(QPainter& p, const QRectF& box, const QColor& colour) {
  constexpr int r = 4;
  if (box.width() < 2 * r || box.height() < 2 * r) {
    p.fillRect(box, colour);
    return;
  }
  const double dpr = p.device()->devicePixelRatioF();
  static QHash<QString, QImage> corners;
  const QString key = QStringLiteral("%1|%2").arg(colour.rgba()).arg(dpr);
  auto it = corners.constFind(key);
  if (it == corners.constEnd()) {
    QImage c(QSize(2 * r, 2 * r) * dpr, QImage::Format_ARGB32_Premultiplied);
    c.setDevicePixelRatio(dpr);
    c.fill(Qt::transparent);
    QPainter q(&c);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(Qt::NoPen);
    q.setBrush(colour);
    q.drawEllipse(QRectF(0, 0, 2 * r, 2 * r));
    q.end();
    if (corners.size() > 64) corners.clear();
    it = corners.insert(key, c);
  }
  const QImage& c = *it;
  const QRectF inner = box.adjusted(r, r, -r, -r);
  p.fillRect(QRectF(box.left() + r, box.top(), box.width() - 2 * r, box.height()), colour);
  p.fillRect(QRectF(box.left(), inner.top(), r, inner.height()), colour);
  p.fillRect(QRectF(inner.right(), inner.top(), r, inner.height()), colour);
  // Each corner is a quarter of the circle image.
  const double px = r * dpr;
  p.drawImage(QRectF(box.left(), box.top(), r, r), c, QRectF(0, 0, px, px));
  p.drawImage(QRectF(inner.right(), box.top(), r, r), c, QRectF(px, 0, px, px));
  p.drawImage(QRectF(box.left(), inner.bottom(), r, r), c, QRectF(0, px, px, px));
  p.drawImage(QRectF(inner.right(), inner.bottom(), r, r), c, QRectF(px, px, px, px));
}

// The glyphs of one line of text, shaped once; `advance` gets its width.
QList<QGlyphRun> shape(const QString& text, const QFont& font, double* advance = nullptr) {
  if (text.isEmpty()) {
    if (advance) *advance = 0;
    return {};
  }
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) {
    if (advance) *advance = 0;
    return {};
  }
  if (advance) *advance = line.horizontalAdvance();
  return line.glyphRuns();
}

// Draws a shaped line as Theme::draw draws text: its middle at midY.
void drawLine(QPainter& p, const QList<QGlyphRun>& runs, double x, double midY, const QFont& font,
              const QColor& colour) {
  if (runs.isEmpty()) return;
  const QFontMetricsF m(font);
  const QPointF at(x, midY - m.height() * 0.5);
  p.setPen(colour);
  for (const QGlyphRun& run : runs) p.drawGlyphRun(at, run);
}

}  // namespace

void TileView::NameView::lay() {
  const int k = std::min(int(tags.size()), 3);
  const For now{name, folder, k + (tags.empty() ? 0 : 1), on, frame.width()};
  if (now == laid_) return;
  laid_ = now;
  const double dots = 7.0 * k + (tags.empty() ? 0 : 8);
  const double room = frame.width() - 20 - dots;
  const QFont& font = nameFont(on);
  // Most names fit: shaped once, for both the test and the drawing.
  text_ = shape(name, font, &width_);
  shown_ = name;
  if (width_ > room) {
    shown_ = Theme::middle(name, room, font);
    text_ = shape(shown_, font, &width_);
  }
  folderText_ =
      folder ? shape(Theme::middle(*folder, frame.width() - 18, folderFont()), folderFont()) : QList<QGlyphRun>();
}

void TileView::NameView::paint(QPainter& p, const QWidget* host) const {
  if (!visible || frame.isEmpty()) return;
  p.save();
  p.translate(frame.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  const int n = int(tags.size());
  const int k = std::min(n, 3);
  const QFont& font = nameFont(on);
  const double dots = 7.0 * k + (n > 0 ? 8 : 0);
  const double t = width_;
  double x, mid;
  if (on) {
    Theme::pill(p, QRectF(4, 10, dots + 14 + t, 18), 4, Theme::accent());
    x = 11;
    mid = 19;
    drawLine(p, text_, x, mid, font, Qt::white);
  } else {
    x = 8;
    mid = 15;
    drawLine(p, text_, x, mid, font, Theme::soft().in(host));
  }
  if (k > 0) {
    const double x0 = x + t + 6;
    const QColor edge = on ? QColor(Qt::white) : Theme::bg().in(host);
    for (int i = 0; i < k; ++i) {
      p.setPen(QPen(edge, 1));
      p.setBrush(tags[size_t(i)]);
      p.drawEllipse(QRectF(x0 + 7 * i, mid - 4.5, 9, 9));
    }
  }
  if (folder) drawLine(p, folderText_, x, on ? 37 : 33, folderFont(), Theme::mute().in(host));
  p.restore();
}

// --- the tile ---

std::unique_ptr<Scrubber> TileView::videoFrames(const Item& item, double length, double longest) {
  return std::make_unique<Scrubber>(item.path(), length, longest);
}

TileView::TileView(QWidget* host, Services services) : QObject(host), host_(host), services_(std::move(services)) {
  cloud_.symbol = QStringLiteral("cloud");
  more_ = new MoreButton(host);
  ring_ = Theme::accent();
}

TileView::~TileView() {
  for (const Thumbs::Op& op : {job_, finishing_, icon_})
    if (op) op->cancel();
  if (scrub_) scrub_->stop();
  // The filter goes first: the field being deleted still sends events that it would read.
  if (editor_) editor_->removeEventFilter(this);
  delete editor_.data();
  delete more_.data();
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

double TileView::scale() const { return scaleOf(host_); }

double TileView::pictureHeight() const {
  return std::max(double(frame_.height() - (folder_ ? captionWithFolder : caption)), 1.0);
}

void TileView::update() const {
  if (!visible_) return;
  if (repaint)
    repaint(area());
  else
    host_->update(area());
}

QPoint TileView::mapTo(const QWidget* other, const QPoint& at) const {
  return host_->mapTo(other, frame_.topLeft() + at);
}

QPoint TileView::mapToGlobal(const QPoint& at) const { return host_->mapToGlobal(frame_.topLeft() + at); }

void TileView::setVisible(bool on) {
  if (on == visible_) return;
  if (!on) update();
  visible_ = on;
  if (on) update();
  placeWidgets();
}

void TileView::setFrame(const QRect& frame) {
  if (frame == frame_) return;
  const bool resized = frame.size() != frame_.size();
  update();
  frame_ = frame;
  if (resized) {
    place();
    if (item_) fetch();
  } else {
    placeWidgets();
  }
  update();
}

void TileView::show(const Item& item, const std::optional<MediaInfo>& info, const std::optional<QString>& folder) {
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

  names_.name = item.name;
  names_.folder = folder;
  names_.tags.clear();
  for (const QString& tag : item.tags)
    if (auto c = Tags::colour(tag)) names_.tags.push_back(*c);

  label_ = item.name;
  if (info && info->duration)
    label_ += QStringLiteral(", video, ") + Say::time(*info->duration);
  else if (item.kind == Kind::video)
    label_ += QStringLiteral(", video");
  if (item.online) label_ += QStringLiteral(", online only");

  alpha_ = Listing::showHidden.load() && item.hidden() ? 0.55 : 1;
  place();
  fetch();
  look();
}

void TileView::place() {
  const double W = frame_.width();
  const int cap = folder_ ? captionWithFolder : caption;
  const double H = pictureHeight();
  box_ = QRectF(0, 0, W, H);
  names_.frame = QRectF(-8, H, W + 16, cap + 8);
  names_.lay();

  const Face face = faceOf(W, H, item_, info_, thumb_ ? &*thumb_ : nullptr, failed_,
                           {Theme::box().in(host_), Theme::lightGround(), Theme::darkGround()});
  if (face.pic != pic_ || face.colour != boxColour_) drawn_ = QImage();
  pic_ = face.pic;
  boxColour_ = face.colour;

  // Play badge.
  QString length;
  if (isVideo(item_) && info_ && info_->duration) length = Say::time(*info_->duration);
  badge_.text = length;
  const double bw = length.isEmpty() ? 28 : Theme::width(length, Theme::digits(13, Theme::Weight::medium)) + 25 + 8;
  badge_.frame = QRectF(8, H - 32, bw, 24);
  badge_.visible = isVideo(item_) && !bar_.visible;
  cloud_.visible = item_ && item_->online;
  cloud_.frame = QRectF(std::max(W - 36, 0.0), H - 32, 28, 24);
  bar_.frame = QRectF(0, std::max(H - 68, 0.0), W, std::min(H, 68.0));
  placeWidgets();
  request();
  update();
}

void TileView::placeWidgets() {
  const QPointF o = frame_.topLeft();
  const double W = frame_.width(), H = pictureHeight();
  if (!visible_) more_->hide();
  // Kept in place while hidden too, so whoever shows it (the self-check) finds it there.
  more_->setGeometry(QRectF(std::max(W - 38, 0.0), 8, 30, 26).translated(o).toAlignedRect());
  if (editor_) editor_->setGeometry(QRectF(0, H + 8, std::max(180.0, W), 23).translated(o).toAlignedRect());
}

namespace {

// How the picture of a box W x H is finished on a worker (any thread once made).
Thumbs::Finish finishFor(const QWidget* host, double W, double H, const std::optional<Item>& item,
                         const std::optional<MediaInfo>& info, bool failed, double dpr) {
  const Grounds grounds{Theme::box().in(host), Theme::lightGround(), Theme::darkGround()};
  auto face = [=](const Thumb& thumb) { return faceOf(W, H, item, info, failed ? nullptr : &thumb, failed, grounds); };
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

}  // namespace

Thumbs::Finish TileView::finishing() const {
  return finishFor(host_, frame_.width(), pictureHeight(), item_, info_, failed_, scale());
}

int TileView::stepFor(const QSize& frame, double dpr) {
  return Thumbs::step(std::max(frame.width(), frame.height()) * dpr);
}

Thumbs::Op TileView::prefetch(Thumbs& thumbs, const QWidget* host, const QRect& frame, const Item& item,
                              const std::optional<MediaInfo>& info, const std::optional<QString>& folder) {
  if (frame.width() <= 4) return nullptr;
  const double dpr = scaleOf(host);
  const double H = std::max(double(frame.height() - (folder ? captionWithFolder : caption)), 1.0);
  return thumbs.load(item, stepFor(frame.size(), dpr), finishFor(host, frame.width(), H, item, info, false, dpr),
                     nullptr);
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
  if (auto made = services_.thumbs().finished(key)) {
    picture_ = *made;
    pictureKey_ = key;
    return;
  }
  QPointer<TileView> self(this);
  finishing_ = services_.thumbs().finish([source] { return std::optional<Thumb>(source); }, f,
                                         [self, key](QImage picture) {
                                           if (!self) return;
                                           // Only the last request is delivered: the others were cancelled.
                                           self->finishing_.reset();
                                           if (self->wantedKey_ == key) {
                                             self->picture_ = picture;
                                             self->pictureKey_ = key;
                                             self->update();
                                           }
                                           self->ended();
                                         });
}

void TileView::fetch() {
  if (!item_ || frame_.width() <= 4) return;
  const int want = stepFor(frame_.size(), scale());
  if (!(step_ < want || (!thumb_ && !failed_ && !job_))) return;
  step_ = want;
  if (auto ready = services_.thumbs().ready(*item_, want)) {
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
  job_ = services_.thumbs().load(asked, want, f, [self, asked, f](std::optional<Thumb> thumb, QImage picture) {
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
    self->ended();
  });
}

bool TileView::busy() const {
  return job_ || icon_ || (!wantedKey_.isEmpty() && wantedKey_ != pictureKey_) ||
         (scrub_ && (scrub_->busy() || scrub_->wanted()));
}

void TileView::put(const Thumb& thumb) {
  thumb_ = thumb;
  failed_ = false;
  if (!(scrub_ && bar_.visible)) setContents(thumb.image);
  place();
}

void TileView::showTypeIcon() {
  // The icon is read and scaled for this tile on a worker; the box shows its ground meanwhile.
  place();
  if (icon_) icon_->cancel();
  QPointer<TileView> self(this);
  const QString ext = item_ ? item_->ext() : QString();
  const Thumbs::Finish f = finishing();
  icon_ = services_.thumbs().finish(
      [ext] {
        return std::optional<Thumb>(Thumb{TypeIcon::image(ext), std::nullopt, 0});
      },
      f,
      [self](QImage) {
        if (!self) return;
        self->icon_.reset();
        if (self->failed_ && self->item_) {
          // Read from memory now; the finished picture follows in place().
          self->setContents(TypeIcon::image(self->item_->ext()));
          self->place();
        }
        self->ended();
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
  look();
}

void TileView::look() {
  if (names_.on != selected_) {
    names_.on = selected_;
    names_.lay();
  }
  ring_ = Theme::accent();
  update();
}

void TileView::restyle() {
  look();
  place();
}

void TileView::prepareForReuse() {
  dropPicture();
  endScrub();
  finishEdit(std::nullopt);
  item_.reset();
  thumb_.reset();
  // The next item's name is laid out when it comes, not this one's at the next frame.
  names_.name.clear();
  names_.folder.reset();
  names_.tags.clear();
  setContents(QImage());
  setSelected(false);
  more_->hide();
}

bool TileView::opaque() const {
  // As paint() draws the box: a scrubbed frame, the finished picture (made from what request()
  // finishes), the stretched stand-in (its corners may lie anywhere), or the ground.
  const Face face{pic_, boxColour_};
  if (framed_ && !pic_.isEmpty()) return opaqueBox(contents_, box_.size(), face);
  if (finished()) return opaqueBox(thumb_ && !failed_ ? thumb_->image : contents_, box_.size(), face);
  if (!picture_.isNull() && !pictureKey_.isEmpty()) return false;
  return boxColour_.alpha() == 255;
}

QRegion TileView::cover(double dpr) const {
  if (!visible_ || alpha_ < 1 || dpr != std::floor(dpr) || box_.isEmpty() || !opaque()) return QRegion();
  // The box less the squares the round corners are cut from.
  constexpr int r = int(cornerRadius);
  const QRect box = box_.toRect().translated(frame_.topLeft());
  if (box.width() <= 2 * r || box.height() <= 2 * r) return QRegion();
  return QRegion(box.adjusted(r, 0, -r, 0)) + QRegion(box.adjusted(0, r, 0, -r));
}

void TileView::paint(QPainter& p) const {
  if (!visible_) return;
  p.save();
  p.setOpacity(alpha_);
  p.translate(frame_.topLeft());
  if (selected_) {
    // A 3-point border inside the ring's rectangle, as a layer border is drawn.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = box_.adjusted(-6, -6, 6, 6).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(ring_, 3));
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
  } else if (finished()) {
    // Finished on a worker: only pixels to copy.
    if (alpha_ < 1 || !opaque() || !drawOpaque(p, box_, picture_)) p.drawImage(box_.topLeft(), picture_);
  } else if (!picture_.isNull() && !pictureKey_.isEmpty()) {
    // The last finished picture stands in, stretched, until the new one comes.
    p.drawImage(box_, picture_);
  } else {
    ground(p, box_, boxColour_);
  }
  bar_.paint(p);
  badge_.paint(p);
  cloud_.paint(p);
  names_.paint(p, host_);
  p.restore();
}

// --- pointer ---

void TileView::move(const QPointF& at) {
  if (!box_.contains(at)) {
    endScrub();
    more_->hide();
    return;
  }
  if (!editor_ && item_) {
    if (more_->isHidden()) {
      more_->show();
      more_->raise();
    }
  } else {
    more_->hide();
  }
  const QRectF near = QRectF(more_->geometry()).translated(-frame_.topLeft()).adjusted(-6, -6, 6, 6);
  if (isVideo(item_) && !near.contains(at)) {
    scrub(at.x() / std::max(double(frame_.width()), 1.0));
    return;
  }
  endScrub();
}

void TileView::leave() {
  endScrub();
  more_->hide();
}

// --- scrubbing ---

void TileView::scrub(double fraction) {
  if (!item_ || item_->kind != Kind::video || item_->online || Disk::isOnlineOnly(item_->path())) return;
  if (!info_ || !info_->duration || !(*info_->duration > 0)) return;
  const double length = *info_->duration;
  if (!scrub_) {
    const double longest = std::min(2 * std::max<double>(frame_.width(), frame_.height()), 1200.0);
    scrub_ = services_.scrubbers(*item_, length, longest);
    if (!scrub_) return;
    scrub_->answered = [self = QPointer<TileView>(this)] {
      if (self) self->ended();
    };
  }
  // A fraction that is not a number counts as the start.
  if (!std::isfinite(fraction)) fraction = std::isnan(fraction) ? 0 : (fraction > 0 ? 1 : 0);
  fraction = std::clamp(fraction, 0.0, 1.0);
  bar_.part = fraction;
  bar_.length = length;
  if (!bar_.visible) {
    bar_.visible = true;
    badge_.visible = false;
  }
  update();
  QPointer<TileView> self(this);
  const QString key = item_->key();
  auto deliver = [self, key](const QImage& frame) {
    if (!self || !self->bar_.visible || !self->item_ || self->item_->key() != key) return;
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
  } else if (!bar_.visible) {
    return;
  }
  scrub_.reset();
  bar_.visible = false;
  badge_.visible = isVideo(item_);
  setContents(thumb_ ? thumb_->image : QImage());
  request();
}

// --- renaming ---

void TileView::edit(std::function<void(std::optional<QString>)> done) {
  if (!item_) return;
  finishEdit(std::nullopt);
  const QString name = item_->name;
  auto* field = new NameField(name, host_);
  field->setFont(Theme::font(13.5));
  Theme::dress(field);
  field->setGeometry(QRectF(0, pictureHeight() + 8, std::max(180.0, double(frame_.width())), 23)
                         .translated(frame_.topLeft())
                         .toAlignedRect());
  names_.visible = false;
  more_->hide();
  editor_ = field;
  editDone_ = std::move(done);
  field->installEventFilter(this);
  field->show();
  field->raise();
  field->setFocus(Qt::OtherFocusReason);
  // The same split the rename applies: a folder, or a link to one, has no ending.
  field->setSelection(0, int(Names::split(name, item_->kind == Kind::folder).first.size()));
  update();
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
      QMetaObject::invokeMethod(
          this,
          [self = QPointer<TileView>(this), field = QPointer<NameField>(editor_)] {
            if (self && field && self->editor_ == field) self->finishEdit(field->text());
          },
          Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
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
  names_.visible = true;
  look();
  done(std::move(text));
}
