#pragma once
// Video facts and frames through the ffmpeg libraries. Only regular files are opened, only the
// local-file protocol and the usual container formats are allowed, and every wait has a
// deadline that the libraries' interrupt callback enforces.
#include <QImage>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace Video {

// One open video file. Not thread-safe: one thread at a time.
class Reader {
public:
  // Opens the file and reads its stream facts; nothing when it is no playable video or the
  // deadline passes first.
  static std::unique_ptr<Reader> open(const QString& path, std::chrono::milliseconds wait);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Seconds, when the container or stream says.
  std::optional<double> duration() const;
  // Size as shown: pixel aspect and rotation applied.
  QSizeF shown() const;
  // The frame nearest after `seconds - before` (within `before`/`after` of the moment where
  // the file allows), upright, fitted into longest x longest without enlarging.
  std::optional<QImage> frame(double seconds, double before, double after, double longest);

  // Every library call gives up once this passes (or after cancel()).
  void setDeadline(std::chrono::milliseconds fromNow);
  void cancel() { cancelled_ = true; }

private:
  Reader() = default;
  struct Impl;
  std::unique_ptr<Impl> d;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::int64_t> deadline_{0};  // steady clock, nanoseconds
  static int interrupted(void* self);
};

struct Facts {
  QSizeF shown;
  std::optional<double> duration;
};

// Facts of a video, waiting at most `wait`; nothing on failure or time-out. The work runs on
// a thread of its own, so a late answer is dropped and never holds the caller.
std::optional<Facts> facts(const QString& path, std::chrono::milliseconds wait);

// One still frame near min(0.2 x duration, 3 s) (the first frame when the duration is not
// known), fitted into longest x longest, waiting at most `wait`.
std::optional<QImage> still(const QString& path, double longest, std::chrono::milliseconds wait);

// The moment `still` picks for a duration.
double stillTime(std::optional<double> duration);

}  // namespace Video
