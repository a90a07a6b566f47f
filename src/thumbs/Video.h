#pragma once
// Video facts and frames through the ffmpeg libraries. Only regular files are opened, only the
// local-file protocol and the usual container formats are allowed, and every wait has a
// deadline that the libraries' interrupt callback enforces.
#include <QImage>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace Video {

// One open video file. Not thread-safe: one thread at a time.
class Reader {
public:
  // Opens the file and reads its stream facts; nothing when it is no playable video, the
  // deadline passes first, or the media libraries are not at hand.
  static std::unique_ptr<Reader> open(const QString& path, std::chrono::milliseconds wait);
  virtual ~Reader() = default;

  // Seconds, when the container or stream says.
  virtual std::optional<double> duration() const = 0;
  // Size as shown: pixel aspect and rotation applied.
  virtual QSizeF shown() const = 0;
  // The frame nearest after `seconds - before` (within `before`/`after` of the moment where
  // the file allows), upright, fitted into longest x longest without enlarging.
  virtual std::optional<QImage> frame(double seconds, double before, double after, double longest) = 0;

  // Every library call gives up once this passes (or after cancel()); both may come from
  // another thread.
  virtual void setDeadline(std::chrono::milliseconds fromNow) = 0;
  virtual void cancel() = 0;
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
inline double stillTime(std::optional<double> duration) {
  if (!duration || !std::isfinite(*duration)) return 0;
  return std::min(0.2 * *duration, 3.0);
}

}  // namespace Video
