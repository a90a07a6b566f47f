#pragma once
// The media libraries live in modules of their own beside the executable, so that starting the
// app loads none of them: zaruruz-media.so (libvips, poppler, LibRaw, libheif), loaded after
// the first paint or once a folder of pictures is listed, whichever comes first, and
// zaruruz-video.so (ffmpeg), loaded when the first video is read. Media
// and Videos are what the readers of this layer ask of them; Pictures, Draw and Video hand
// their calls to them. Without a module every reader answers "nothing", which the callers
// already show as a file that cannot be read.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
#include "thumbs/Video.h"

class Videos;

class Media {
public:
  // The app's own services the module's readers call, so that its rules hold inside the
  // module too (regular files only, no online-only file while downloads are off for the
  // thread, names as raw bytes).
  struct Host {
    int (*openForReading)(const QString& path);
    QByteArray (*encodeName)(const QString& name);
    int (*downloadPolicy)();
    void (*setDownloadPolicy)(int policy);
  };

  // Raised whenever this interface (or the conversion one) changes, so that a module of
  // another build is refused instead of called wrongly.
  static constexpr int version = 1;

  virtual ~Media() = default;

  virtual std::optional<Pictures::Header> header(const QString& path, const QString& ext) = 0;
  virtual std::optional<QImage> thumbnail(const QString& path, const QString& ext, int longest) = 0;

  virtual PopplerDocument* openPdf(const QString& path) = 0;
  virtual PopplerPage* pdfPage(PopplerDocument* doc, int index) = 0;
  virtual int pdfPages(PopplerDocument* doc) = 0;
  virtual QSizeF pageSize(PopplerPage* page) = 0;
  virtual std::optional<QImage> page(PopplerPage* page, double longest, bool paper) = 0;
  // Drops the caller's reference to a document or page.
  virtual void release(void* object) = 0;

  virtual std::optional<Draw::Vector> vector(const QString& path) = 0;
  virtual std::optional<QImage> vectorImage(const Draw::Vector& image, double longest) = 0;

  // The videos' module, loaded on the first call; as get() otherwise.
  static Videos* videos();
  // The module, loaded on the first call; null when it is missing, cannot be loaded or belongs
  // to another build. Safe on any thread. While held back (see holdUntilPainted()), a call
  // from a worker waits until painted(); the main thread loads it at once.
  static Media* get();
  // A symbol of the loaded module (for the conversion interface of the layer above); null
  // without a module.
  static void* symbol(const char* name);
  // The app holds the loading back until its first paint, so that the libraries load after
  // it rather than before; painted() starts the loading on a thread of its own.
  static void holdUntilPainted();
  static void painted();
  // Ends the hold at once and starts the loading on a thread of its own: pictures are about to
  // be read (a folder of them was listed while the window is still being built).
  static void wanted();
};

class Videos {
public:
  virtual ~Videos() = default;
  virtual std::unique_ptr<Video::Reader> open(const QString& path, std::chrono::milliseconds wait) = 0;
  virtual std::optional<Video::Facts> facts(const QString& path, std::chrono::milliseconds wait) = 0;
  virtual std::optional<QImage> still(const QString& path, double longest, std::chrono::milliseconds wait) = 0;
};
