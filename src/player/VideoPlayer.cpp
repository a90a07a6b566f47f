// The module behind Player: Qt Multimedia plays the file, the frames are painted into a plain
// widget (no native video window, so it works on every platform plugin, offscreen included).
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include "browser/Player.h"

namespace {

// Paints the latest frame centred, one picture pixel to one device pixel, or shrunk to fit when
// the widget is smaller.
class Frames : public QWidget {
public:
  explicit Frames(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }
  QImage frame;

protected:
  void paintEvent(QPaintEvent*) override {
    if (frame.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // From device pixels to widget units: at a ratio of 2, a 1920 x 1080 frame takes 960 x 540.
    QSizeF size = QSizeF(frame.size()) / devicePixelRatioF();
    if (size.width() > width() || size.height() > height())
      size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);  // never enlarged
    p.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), frame);
  }
};

// Starts in loading, goes to playing with the first valid frame, or to failed on an error or a
// file without a picture; play() goes back to loading.
class VideoPlayer : public Player {
public:
  explicit VideoPlayer(QWidget* parent) : view_(new Frames(parent)) {
    media_.setAudioOutput(&sound_);
    media_.setVideoSink(&sink_);
    // With view_ as the context object the connections end with the widget, so no handler runs on
    // a view its parent has deleted.
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, view_, [this](const QVideoFrame& f) {
      if (!f.isValid()) return;
      view_->frame = f.toImage();
      view_->update();
      if (state_ == State::loading) set(State::playing);
    });
    QObject::connect(&media_, &QMediaPlayer::errorOccurred, view_, [this] { set(State::failed); });
    QObject::connect(&media_, &QMediaPlayer::mediaStatusChanged, view_, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::InvalidMedia) set(State::failed);
      // Loaded without a picture to show (sound only): the still stays.
      if ((s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) && !media_.hasVideo())
        set(State::failed);
    });
  }
  ~VideoPlayer() override {
    // Cleared before stopping, so that a state change during the teardown cannot call back into
    // the owner.
    changed = nullptr;
    media_.stop();
    delete view_.data();
  }

  QWidget* widget() override { return view_; }
  void play(const QString& path) override {
    view_->frame = QImage();
    set(State::loading);
    // The state is already loading here, so an error or first frame arriving at once is still
    // reported as a change.
    media_.setSource(QUrl::fromLocalFile(path));
    media_.play();
  }
  void stop() override {
    media_.stop();
    media_.setSource(QUrl());
    view_->frame = QImage();
  }
  State state() const override { return state_; }

private:
  // Stores the state before telling the listener, so that state() read inside the callback gives
  // the new one; a repeated state is not reported.
  void set(State s) {
    if (s == state_) return;
    state_ = s;
    if (changed) changed(s);
  }

  QPointer<Frames> view_;  // its parent may delete it first
  QMediaPlayer media_;
  QAudioOutput sound_;
  QVideoSink sink_;
  State state_ = State::loading;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Player* zaruruzPlayer(QWidget* parent) {
  return new VideoPlayer(parent);
}
