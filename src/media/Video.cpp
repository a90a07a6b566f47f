extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <unistd.h>

#include "thumbs/Video.h"

#include <QColorSpace>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <semaphore>

#include "media/Library.h"
#include "platform/Fs.h"
#include "thumbs/Box.h"

namespace Video {

namespace {

// Container formats a picture browser meets; anything else (playlists, concatenation lists,
// raw streams named like videos) is refused before it can reach for other files.
constexpr const char* formats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,asf,mxf,flv,ogg,mpegvideo";

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Threads of their own for video work, so a stuck file holds neither a thumbnail queue nor
// a probing thread beyond its wait. Never destroyed: late tasks may still be finishing.
QThreadPool* mediaPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(32);
    p->setExpiryTimeout(10000);
    return p;
  }();
  return pool;
}

// Runs fn on the media pool and waits at most `wait` for its answer.
// fn receives the time left when it starts; a task that starts after the caller gave up
// does nothing.
template <typename T, typename F>
std::optional<T> within(std::chrono::milliseconds wait, F fn) {
  auto box = std::make_shared<Box<std::optional<T>>>(std::nullopt);
  auto done = std::make_shared<std::binary_semaphore>(0);
  const auto until = std::chrono::steady_clock::now() + wait;
  // The caller's download switch goes along: a placeholder stays unread on this thread too.
  const int policy = Fs::downloadPolicy();
  mediaPool()->start([box, done, until, policy, fn = std::move(fn)]() mutable {
    const int before = Fs::downloadPolicy();
    Fs::setDownloadPolicy(policy);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() > 0) box->set(fn(left));
    Fs::setDownloadPolicy(before);
    done->release();
  });
  if (!done->try_acquire_for(wait)) return std::nullopt;
  return box->get();
}

}  // namespace

// The reader over ffmpeg.
class FileReader final : public Reader {
public:
  static std::unique_ptr<FileReader> open(const QString& path, std::chrono::milliseconds wait);
  std::optional<double> duration() const override;
  QSizeF shown() const override;
  std::optional<QImage> frame(double seconds, double before, double after, double longest) override;
  void setDeadline(std::chrono::milliseconds fromNow) override;
  void cancel() override { cancelled_ = true; }

private:
  FileReader() = default;
  struct Impl;
  std::unique_ptr<Impl> d;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::int64_t> deadline_{0};  // steady clock, nanoseconds
  static int interrupted(void* self);
};

struct FileReader::Impl {
  int fd = -1;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  const AVCodec* decoder = nullptr;
  int stream = -1;
  double rotation = 0;  // clockwise degrees: 0, 90, 180, 270
  AVRational sar{1, 1};
  AVPacket* packet = nullptr;
  AVFrame* picture = nullptr;

  ~Impl() {
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
    if (fd >= 0) ::close(fd);
  }
};

int FileReader::interrupted(void* self) {
  auto* r = static_cast<FileReader*>(self);
  return r->cancelled_.load() || nowNs() > r->deadline_.load() ? 1 : 0;
}

void FileReader::setDeadline(std::chrono::milliseconds fromNow) {
  deadline_ = nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(fromNow).count();
}

std::unique_ptr<FileReader> FileReader::open(const QString& path, std::chrono::milliseconds wait) {
  std::unique_ptr<FileReader> r(new FileReader);
  r->d = std::make_unique<Impl>();
  r->setDeadline(wait);
  Impl& d = *r->d;
  d.fd = Fs::openForReading(path);
  if (d.fd < 0) return nullptr;
  av_log_set_level(AV_LOG_QUIET);

  d.fmt = avformat_alloc_context();
  if (!d.fmt) return nullptr;
  d.fmt->interrupt_callback.callback = &FileReader::interrupted;
  d.fmt->interrupt_callback.opaque = r.get();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", formats, 0);
  // The checked descriptor, not the name: the file cannot be swapped for a FIFO meanwhile.
  const QByteArray name = "file:/proc/self/fd/" + QByteArray::number(d.fd);
  const int rc = avformat_open_input(&d.fmt, name.constData(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {
    d.fmt = nullptr;  // freed by avformat_open_input
    return nullptr;
  }
  if (avformat_find_stream_info(d.fmt, nullptr) < 0) return nullptr;
  d.stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &d.decoder, 0);
  if (d.stream < 0) return nullptr;
  AVStream* st = d.fmt->streams[d.stream];
  if (st->codecpar->width <= 0 || st->codecpar->height <= 0) return nullptr;

  if (const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
    // The matrix turns counter-clockwise; the picture is shown turned clockwise by its negative.
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(m));
    if (std::isfinite(ccw)) {
      double cw = std::fmod(-std::round(ccw / 90.0) * 90.0, 360.0);
      if (cw < 0) cw += 360;
      d.rotation = cw;
    }
  }
  const AVRational sar = av_guess_sample_aspect_ratio(d.fmt, st, nullptr);
  if (sar.num > 0 && sar.den > 0) d.sar = sar;
  return r;
}

std::optional<double> FileReader::duration() const {
  if (d->fmt->duration != AV_NOPTS_VALUE && d->fmt->duration > 0) return double(d->fmt->duration) / AV_TIME_BASE;
  const AVStream* st = d->fmt->streams[d->stream];
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return double(st->duration) * av_q2d(st->time_base);
  return std::nullopt;
}

QSizeF FileReader::shown() const {
  const AVCodecParameters* p = d->fmt->streams[d->stream]->codecpar;
  const double w = double(p->width) * d->sar.num / d->sar.den, h = p->height;
  if (d->rotation == 90 || d->rotation == 270) return {h, w};
  return {w, h};
}

std::optional<QImage> FileReader::frame(double seconds, double before, double after, double longest) {
  Impl& d = *this->d;
  AVStream* st = d.fmt->streams[d.stream];
  if (!d.codec) {
    if (!d.decoder) return std::nullopt;
    d.codec = avcodec_alloc_context3(d.decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0) return std::nullopt;
    d.codec->thread_count = 1;  // our queues give the parallelism
    d.codec->pkt_timebase = st->time_base;
    if (avcodec_open2(d.codec, d.decoder, nullptr) < 0) return std::nullopt;
    d.packet = av_packet_alloc();
    d.picture = av_frame_alloc();
    if (!d.packet || !d.picture) return std::nullopt;
  }
  const double tb = av_q2d(st->time_base);
  const double start = st->start_time != AV_NOPTS_VALUE ? st->start_time * tb : 0.0;
  const double target = start + std::max(0.0, seconds);
  const auto ts = std::int64_t(std::llround(target / tb));
  if (av_seek_frame(d.fmt, d.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(d.fmt, d.stream, 0, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(d.codec);
  (void)after;  // frames come after the key frame before the moment: never later than needed

  AVFrame* got = av_frame_alloc();
  bool have = false;
  auto take = [&]() {
    // Keep the latest decoded frame; stop once it reaches the wanted window.
    av_frame_unref(got);
    av_frame_move_ref(got, d.picture);
    have = true;
    const std::int64_t pts = got->best_effort_timestamp;
    return pts == AV_NOPTS_VALUE || pts * tb >= target - before;
  };
  bool done = false, eof = false;
  for (int packets = 0; !done && packets < 5000; ++packets) {
    if (!eof) {
      const int rc = av_read_frame(d.fmt, d.packet);
      if (rc == AVERROR_EXIT) break;  // deadline or cancelled
      if (rc < 0) {
        eof = true;
        avcodec_send_packet(d.codec, nullptr);
      } else {
        if (d.packet->stream_index == d.stream) avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
      }
    }
    for (;;) {
      const int rc = avcodec_receive_frame(d.codec, d.picture);
      if (rc < 0) {
        if (eof) done = true;  // drained
        break;
      }
      if (take()) {
        done = true;
        break;
      }
    }
    if (interrupted(this)) break;
  }
  if (!have || interrupted(this)) {
    av_frame_free(&got);
    return std::nullopt;
  }

  // Fit the shown size (pixel aspect applied, rotation considered) into longest x longest.
  const double w = double(got->width) * d.sar.num / d.sar.den, h = got->height;
  const double s = longest > 0 ? std::min(1.0, longest / std::max(w, h)) : 1.0;
  const int W = std::max(1, int(std::lround(w * s))), H = std::max(1, int(std::lround(h * s)));
  QImage out(W, H, QImage::Format_RGBX8888);
  SwsContext* sws = sws_getContext(got->width, got->height, AVPixelFormat(got->format), W, H, AV_PIX_FMT_RGB0,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
  bool ok = false;
  if (sws && !out.isNull()) {
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    ok = sws_scale(sws, got->data, got->linesize, 0, got->height, dst, dstStride) > 0;
  }
  sws_freeContext(sws);
  av_frame_free(&got);
  if (!ok) return std::nullopt;
  if (d.rotation != 0) out = out.transformed(QTransform().rotate(d.rotation));
  out.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return out;
}

std::optional<Facts> facts(const QString& path, std::chrono::milliseconds wait) {
  return within<Facts>(wait, [path](std::chrono::milliseconds left) -> std::optional<Facts> {
    auto r = FileReader::open(path, left);
    if (!r) return std::nullopt;
    return Facts{r->shown(), r->duration()};
  });
}

std::unique_ptr<Reader> openReader(const QString& path, std::chrono::milliseconds wait) {
  return FileReader::open(path, wait);
}

std::optional<QImage> still(const QString& path, double longest, std::chrono::milliseconds wait) {
  return within<QImage>(wait, [path, longest](std::chrono::milliseconds left) -> std::optional<QImage> {
    auto r = FileReader::open(path, left);
    if (!r) return std::nullopt;
    return r->frame(stillTime(r->duration()), 1.0, 1.0, longest);
  });
}

}  // namespace Video
