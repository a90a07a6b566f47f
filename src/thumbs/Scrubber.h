#pragma once
// Frames shown while the pointer sweeps across a video tile: 80 evenly spaced moments, frames
// kept once made, and one request at a time in the background, always for the newest wanted
// moment, so a fast sweep never queues up work.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Scrubber : public QObject {
public:
  static constexpr int steps = 80;
  // Makes one frame near a moment (seconds), on a background thread.
  using Generate = std::function<std::optional<QImage>(double seconds)>;

  // Frames of the video file, fitted into longest x longest.
  Scrubber(const QString& path, double length, double longest);
  // Frames from a generator of one's own.
  Scrubber(double length, Generate generate);
  ~Scrubber() override;

  // Asks for the frame at a fraction (0-1) of the width; `done` receives, on the main thread,
  // each frame delivered for this and later requests.
  void show(double fraction, std::function<void(const QImage&)> done);
  // Forgets the wanted step and cancels what is outstanding.
  void stop();

  // How far from its moment a frame may come: half a step, at least 0.05 s.
  static double tolerance(double length);
  static int stepOf(double fraction);
  double timeOf(int step) const { return step * length / steps; }

  bool busy() const { return busy_; }
  std::optional<int> wanted() const { return want; }
  void setWanted(std::optional<int> step) { want = step; }
  // The frame made for a step, while this scrubber lives.
  std::optional<QImage> frame(int step) const;
  const QHash<int, QImage>& frames() const { return frames_; }
  // When idle and a step is wanted: takes the wanted step and asks for its frame; the answer
  // is kept, handed to `done` on the main thread, and then the next wanted step is asked for.
  void next(std::function<void(const QImage&)> done);
  // Runs on the main thread after each answer has been handled, whether a frame came or not.
  std::function<void()> answered;

private:
  struct Gen;
  std::shared_ptr<Gen> gen;
  double length;
  QHash<int, QImage> frames_;
  std::optional<int> want;
  bool busy_ = false;
};
