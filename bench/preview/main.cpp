// Two things a user waits for when looking at a picture: the context menu of one picture with
// its open-with submenu built and shown (first, cold, and the median of 20 warm ones), and
// Quick Look of a 24-megapixel JPEG to its first painted picture at screen size, beside
// vipsthumbnail --size 2560 of the same file in the same run.
#include <vips/vips.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "../common/Timing.h"
#include "browser/Browser.h"
#include "browser/QuickLook.h"
#include "files/Item.h"
#include "media/Vips.h"

namespace {

using Timing::median;
using Timing::ms;

void makePhoto(const QString& path, int w, int h) {
  Vips::start();
  VipsImage *xy = nullptr, *scaled = nullptr, *noise = nullptr, *all = nullptr, *rgb = nullptr;
  const double scale[] = {255.0 / w, 255.0 / h};
  const double offset[] = {0, 0};
  if (vips_xyz(&xy, w, h, nullptr) != 0 || vips_linear(xy, &scaled, scale, offset, 2, nullptr) != 0 ||
      vips_gaussnoise(&noise, w, h, "mean", 128.0, "sigma", 12.0, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  VipsImage* bands[] = {scaled, noise};
  if (vips_bandjoin(bands, &all, 2, nullptr) != 0 || vips_cast_uchar(all, &rgb, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  if (vips_jpegsave(rgb, path.toUtf8().constData(), "Q", 90, nullptr) != 0) qFatal("save: %s", vips_error_buffer());
  for (VipsImage* i : {xy, scaled, noise, all, rgb}) g_object_unref(i);
}

// The pane's context menu of its one selected picture, built and shown, with its open-with
// submenu shown too.
double contextMenu(Browser& pane) {
  QElapsedTimer t;
  t.start();
  const std::unique_ptr<QMenu> menu = pane.contextMenu();
  menu->popup(QPoint(200, 200));
  QApplication::processEvents();
  for (QAction* a : menu->actions())
    if (a->menu() && a->text() == "Open with") {
      a->menu()->popup(QPoint(420, 240));
      QApplication::processEvents();
      a->menu()->hide();
    }
  menu->hide();
  const double took = ms(t);
  return took;
}

struct Pane : QObject {
  Item item;
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  // One 2560 × 1440 screen, so Quick Look previews at vipsthumbnail's 2560.
  const QString screens = dir.filePath("screens.json");
  {
    QFile f(screens);
    if (!f.open(QIODevice::WriteOnly)) qFatal("screens");
    f.write(
        R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 96, "dpr": 1}]})");
  }
  qputenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + screens));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
  // The offscreen platform says what it cannot do (grab the keyboard, raise) on every popup.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (!text.startsWith(QLatin1String("This plugin does not support"))) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QApplication app(argc, argv);

  const int rounds = 5;
  std::vector<QString> photos;
  const QString first = dir.filePath("photo0.jpg");
  makePhoto(first, 6000, 4000);
  photos.push_back(first);
  for (int i = 1; i < rounds; ++i) {
    photos.push_back(dir.filePath(QString("photo%1.jpg").arg(i)));
    QFile::copy(first, photos.back());
  }
  const std::optional<Item> picture = Item::init(first);
  if (!picture) qFatal("no picture");

  // Context menu, in a pane showing a folder with the picture selected.
  const QString menuFolder = dir.filePath("menu");
  QDir().mkpath(menuFolder);
  QFile::copy(first, menuFolder + "/picture.jpg");
  Browser pane(Place::folder(QUrl::fromLocalFile(menuFolder)), false);
  pane.view()->resize(1400, 900);
  pane.view()->show();
  QElapsedTimer wait;
  wait.start();
  while (!(pane.arrived() && pane.gallery()->items().size() == 1) && wait.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!pane.gallery()->select(QSet<QString>{menuFolder + "/picture.jpg"})) qFatal("the pane shows no picture");
  QApplication::processEvents();
  const double cold = contextMenu(pane);
  std::vector<double> warm;
  for (int i = 0; i < 20; ++i) warm.push_back(contextMenu(pane));
  std::printf("context menu of one picture with open-with shown: first %.2f ms, median of 20 %.2f ms (goal <= 16 ms)\n",
              cold, median(warm));

  // Quick Look to first paint: each round shows another copy, so nothing is reused.
  QuickLook* look = QuickLook::shared();
  std::vector<double> ours;
  for (const QString& p : photos) {
    Pane pane;
    pane.item = *Item::init(p);
    QuickLook::Control c;
    c.owner = &pane;
    c.numberOfPreviewItems = [] { return 1; };
    c.previewItemAt = [&pane](int) { return std::optional<QuickLook::Look>(QuickLook::Look::make(pane.item)); };
    bool painted = false;
    look->painted = [&] { painted = true; };
    QElapsedTimer t;
    t.start();
    look->setControl(c);
    look->makeKeyAndOrderFront();
    while (!painted && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!painted) qFatal("Quick Look never painted");
    ours.push_back(ms(t));
    look->orderOut();
  }

  std::vector<double> vips;
  for (const QString& p : photos) {
    QElapsedTimer t;
    t.start();
    QProcess run;
    run.start("/usr/bin/vipsthumbnail", {"--size", "2560", "-o", dir.filePath("vt-%s.jpg"), p});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) qFatal("vipsthumbnail failed");
    vips.push_back(ms(t));
  }
  const double a = median(ours), b = median(vips);
  std::printf("Quick Look of a 24-megapixel JPEG to first paint: %.1f ms (median of %d)\n", a, rounds);
  std::printf("vipsthumbnail --size 2560 of the same file: %.1f ms (median of %d)\n", b, rounds);
  std::printf("ratio %.2f (goal <= 1.2)\n", a / b);
  return 0;
}
