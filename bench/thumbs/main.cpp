// Picture thumbnails: the engine's shrink-on-load reader against Qt's reader decoding the whole
// picture and scaling it down, on the same 4000 x 3000 JPEG photographs, in one run. Then the
// engine's throughput on a folder of them through its picture queue.
#include <vips/vips.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <vector>

#include "files/Item.h"
#include "thumbs/Pictures.h"
#include "thumbs/Thumbs.h"
#include "media/Vips.h"

namespace {

QString makePhoto(const QString& path, int seed) {
  Vips::start();
  // Colour gradients with a little grain, closer to a photograph than pure noise.
  VipsImage *xy = nullptr, *scaled = nullptr, *noise = nullptr, *all = nullptr, *rgb = nullptr;
  const double scale[] = {255.0 / 4000, 255.0 / 3000};
  const double offset[] = {double(seed), 0};
  if (vips_xyz(&xy, 4000, 3000, nullptr) != 0 || vips_linear(xy, &scaled, scale, offset, 2, nullptr) != 0 ||
      vips_gaussnoise(&noise, 4000, 3000, "mean", 128.0, "sigma", 12.0, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  VipsImage* bands[] = {scaled, noise};
  if (vips_bandjoin(bands, &all, 2, nullptr) != 0 || vips_cast_uchar(all, &rgb, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  if (vips_jpegsave(rgb, path.toUtf8().constData(), "Q", 90, nullptr) != 0) qFatal("save: %s", vips_error_buffer());
  for (VipsImage* i : {xy, scaled, noise, all, rgb}) g_object_unref(i);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
  QGuiApplication app(argc, argv);

  const int files = 12;
  std::vector<QString> photos;
  for (int i = 0; i < files; ++i) photos.push_back(makePhoto(dir.filePath(QString("p%1.jpg").arg(i)), i));

  QElapsedTimer t;
  t.start();
  for (const QString& p : photos)
    if (!Pictures::thumbnail(p, "jpg", 520)) qFatal("engine reader failed");
  const double ours = double(t.nsecsElapsed()) / 1e6 / files;

  t.restart();
  for (const QString& p : photos) {
    QImage full = QImageReader(p).read();
    if (full.isNull()) qFatal("Qt reader failed");
    full = full.scaled(520, 520, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  const double peer = double(t.nsecsElapsed()) / 1e6 / files;

  std::printf("thumbnail of a 4000x3000 JPEG at 520 px, one thread\n");
  std::printf("  engine (libvips shrink-on-load): %8.1f ms\n", ours);
  std::printf("  Qt full decode + smooth scale:   %8.1f ms\n", peer);
  std::printf("  ratio peer / engine:             %8.2fx\n", peer / ours);

  // Through the engine's queues, as the gallery asks (disk cache off so each file renders).
  Thumbs::Options o;
  o.dir = dir.filePath("thumbs");
  o.diskAfter = 1e9;
  o.pruneDelayMs = 3600 * 1000;
  Thumbs engine(o);
  int done = 0;
  t.restart();
  for (const QString& p : photos)
    engine.load(*Item::init(p), 520, [&](std::optional<Thumb> th) {
      if (!th) qFatal("engine failed");
      ++done;
    });
  while (done < files) app.processEvents(QEventLoop::AllEvents, 5);
  const double queued = double(t.nsecsElapsed()) / 1e6;
  std::printf("%d thumbnails through the picture queue (%d at once): %.0f ms, %.1f per second\n", files,
              engine.queue(Thumbs::Queue::fast)->maxThreadCount(), queued, files / (queued / 1000));
  return 0;
}
