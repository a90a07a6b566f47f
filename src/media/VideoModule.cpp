// The video module's entry point: the video readers of the thumbs layer, over ffmpeg.
#include "media/Host.h"
#include "media/Library.h"
#include "thumbs/Media.h"

namespace {

class Library final : public Videos {
public:
  std::unique_ptr<Video::Reader> open(const QString& path, std::chrono::milliseconds wait) override {
    return Video::openReader(path, wait);
  }
  std::optional<Video::Facts> facts(const QString& path, std::chrono::milliseconds wait) override {
    return Video::facts(path, wait);
  }
  std::optional<QImage> still(const QString& path, double longest, std::chrono::milliseconds wait) override {
    return Video::still(path, longest, wait);
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int zaruruz_media_version() { return Media::version; }

// Each call passes the host on before the readers are handed out. The Library is a function-local
// static, built on the first call and shared by all later ones, so the caller gets a borrowed
// pointer and must not delete it.
extern "C" __attribute__((visibility("default"))) Videos* zaruruz_videos(const Media::Host* host) {
  setHost(host);
  static Library library;
  return &library;
}
