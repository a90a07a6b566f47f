// Memory of the application on a folder of 300 photographs of 12 megapixels: Zaruruz opens its
// first window on the folder (offscreen, 1440 × 900, an empty thumbnail cache), scrolls the
// gallery through all of them twice, a screen at a time, waiting at each screen until its
// thumbnails are shown, and prints its peak resident memory and the ratio to a budget of
// 300 MB (gThumb measured 260 MB and Dolphin 143 MB on the same photographs), with how much of
// it the thumbnail memory holds (thumbnails and the tiles' finished pictures).
// "bench_memory --make DIR FROM TO" makes photographs FROM..TO-1 (the program runs itself for
// that, so that making them never counts).
#include <vips/vips.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/AppDelegate.h"
#include "browser/Browser.h"
#include "media/Vips.h"
#include "thumbs/Thumbs.h"
#include "views/Gallery.h"
#include "views/TileView.h"

namespace {

constexpr int count = 300;
constexpr int photoWidth = 4000, photoHeight = 3000;
constexpr double budgetMB = 300;

QString photoName(const QString& dir, int i) { return dir + QString("/IMG_%1.jpg").arg(i, 4, 10, QChar('0')); }

// A photograph-like JPEG: a gradient under noise, so it compresses as photographs do.
void makePhoto(const QString& path, int seed) {
  VipsImage *xy = nullptr, *scaled = nullptr, *noise = nullptr, *all = nullptr, *rgb = nullptr;
  const double scale[] = {255.0 / photoWidth, 255.0 / photoHeight};
  const double offset[] = {double(seed * 7 % 255), 0};
  if (vips_xyz(&xy, photoWidth, photoHeight, nullptr) != 0 ||
      vips_linear(xy, &scaled, scale, offset, 2, nullptr) != 0 ||
      vips_gaussnoise(&noise, photoWidth, photoHeight, "mean", 128.0, "sigma", 20.0, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  VipsImage* bands[] = {scaled, noise};
  if (vips_bandjoin(bands, &all, 2, nullptr) != 0 || vips_cast_uchar(all, &rgb, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  if (vips_jpegsave(rgb, QFile::encodeName(path).constData(), "Q", 90, nullptr) != 0)
    qFatal("save: %s", vips_error_buffer());
  for (VipsImage* i : {xy, scaled, noise, all, rgb}) g_object_unref(i);
}

// The photographs, made once into the build folder and kept for later runs.
QString photos(const QString& program) {
  const QString dir = QStringLiteral(ZR_BINARY_DIR "/bench-memory-photos");
  if (QFile::exists(dir + ".complete")) return dir;
  QDir().mkpath(dir);
  std::fprintf(stderr, "making %d photographs of %d x %d in %s\n", count, photoWidth, photoHeight, qPrintable(dir));
  std::vector<QProcess*> makers;
  constexpr int parts = 4;
  for (int k = 0; k < parts; ++k) {
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program, {"--make", dir, QString::number(k * count / parts), QString::number((k + 1) * count / parts)});
    makers.push_back(p);
  }
  for (QProcess* p : makers) {
    if (!p->waitForFinished(-1) || p->exitCode() != 0) qFatal("making the photographs failed");
    delete p;
  }
  QFile done(dir + ".complete");
  if (!done.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(done.fileName()));
  return dir;
}

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
double statusMB(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(field) + ':'))
      return line.mid(int(strlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Every tile that is laid out shows a picture.
bool screenShown(const Gallery& g) {
  for (int i = 0; i < int(g.items().size()); ++i)
    if (TileView* tile = g.tile(i); tile && tile->isVisible() && !tile->image()) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && QByteArray(argv[1]) == "--make") {
    Vips::start();
    for (int i = atoi(argv[3]); i < atoi(argv[4]); ++i) makePhoto(photoName(QString::fromLocal8Bit(argv[2]), i), i);
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath("config")));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath("cache")));
  const QString program = QString::fromLocal8Bit(argv[0]);
  const QString folder = photos(program);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPointer<Browser> pane;
  AppDelegate delegate({program, "--test", "--quiet", "--open", folder, "--tests", "memory"},
                       [&pane](Browser* shown, const QString&) { pane = shown; });
  QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });

  if (!waitFor([&] { return pane && int(pane->gallery()->items().size()) == count; }, 60000))
    qFatal("the folder of %d photographs did not open", count);
  QWidget* window = pane->window();
  window->resize(1440, 900);
  Gallery* g = pane->gallery();
  QScrollBar* bar = g->scroll->verticalScrollBar();
  waitFor([&] { return screenShown(*g); }, 30000);
  double afterOpen = statusMB("VmRSS");

  QElapsedTimer clock;
  clock.start();
  int screens = 0, late = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0;; y += std::max(bar->pageStep(), 1)) {
      bar->setValue(std::min(y, bar->maximum()));
      if (!waitFor([&] { return screenShown(*g); }, 30000)) ++late;
      ++screens;
      if (y >= bar->maximum()) break;
    }
    bar->setValue(0);
  }
  const double peak = statusMB("VmHWM"), end = statusMB("VmRSS");
  const double thumbs = double(Thumbs::shared().memoryUsed()) / 1048576.0;
  std::printf("opened %d photographs of 12 megapixels and scrolled through them twice (%d screens, %.1f s%s)\n", count,
              screens, double(clock.elapsed()) / 1000.0,
              late ? qPrintable(QString(", %1 not shown within 30 s").arg(late)) : "");
  std::printf("resident memory: %.0f MB after the first screen, %.0f MB at the end, of which the thumbnail memory "
              "(thumbnails and finished tile pictures) %.0f MB (limit %.0f MB)\n",
              afterOpen, end, thumbs, double(Thumbs::shared().memoryLimit()) / 1048576.0);
  std::printf("peak resident memory: %.0f MB; ratio to the %.0f MB budget: %.2f (goal <= 1.0; gThumb measured "
              "260 MB, Dolphin 143 MB on the same photographs)\n",
              peak, budgetMB, peak / budgetMB);
  std::fflush(stdout);
  return 0;
}
