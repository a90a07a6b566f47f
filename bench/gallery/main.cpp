// The gallery on the offscreen platform: the justified layout of 50,000 items; scrolling one
// screen per frame through 50,000 tiles beside Qt's own QListView in icon mode over the same
// items; selecting all and repainting; and the time to the first screen of thumbnails of a
// folder of 300 JPEG photographs beside vipsthumbnail making only the visible ones.
#include <vips/vips.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "files/Item.h"
#include "thumbs/Probe.h"
#include "thumbs/Thumbs.h"
#include "media/Vips.h"
#include "views/Gallery.h"
#include "views/GalleryCollection.h"
#include "views/RowLayout.h"
#include "views/TileView.h"

namespace {

constexpr int count = 50000;
constexpr int width = 1440, height = 900;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Mixed ratios as a photographer's folder has them: mostly 3:2 and 2:3, some 4:3, 16:9 and
// squares, a few panoramas.
std::vector<double> ratios(int n) {
  // The fixed seed gives the same sequence of shapes in every run, so results can be compared.
  // Repeated entries in the table act as weights: 1.5 is drawn about three times in ten, 3.2 once
  // in ten.
  std::mt19937 random(7);
  const double shapes[] = {1.5, 1.5, 1.5, 0.6667, 0.6667, 1.3333, 0.75, 1.7778, 1.0, 3.2};
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(shapes[random() % 10]);
  return out;
}

QString photo(const QString& path, int w, int h, int seed) {
  VipsImage *xy = nullptr, *scaled = nullptr, *noise = nullptr, *all = nullptr, *rgb = nullptr;
  const double scale[] = {255.0 / w, 255.0 / h};
  // Shifts the red gradient from picture to picture: seed 100 gives 300 % 255 = 45, so red starts
  // at 45 and is clipped at 255 for roughly the last fifth of the width.
  const double offset[] = {double(seed * 3 % 255), 0};
  if (vips_xyz(&xy, w, h, nullptr) != 0 || vips_linear(xy, &scaled, scale, offset, 2, nullptr) != 0 ||
      vips_gaussnoise(&noise, w, h, "mean", 128.0, "sigma", 12.0, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  // The two gradient bands and the noise as a third make the three bands of the picture. Nothing
  // is computed until the save below pulls the pixels through.
  VipsImage* bands[] = {scaled, noise};
  if (vips_bandjoin(bands, &all, 2, nullptr) != 0 || vips_cast_uchar(all, &rgb, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  if (vips_jpegsave(rgb, QFile::encodeName(path).constData(), "Q", 88, nullptr) != 0)
    qFatal("save: %s", vips_error_buffer());
  for (VipsImage* i : {xy, scaled, noise, all, rgb}) g_object_unref(i);
  return path;
}

// Steps through the whole scroll range one screen per frame, painting each frame at once.
double parts[3];  // scrolling, painting, the events that follow (thumbnails arriving)
// Returns the whole time of each frame and leaves the sums per stage in parts, which the next call
// resets. The bar's page step must be above 0, or a range above 0 would never be walked to its
// end.
template <typename Scroll, typename Paint>
std::vector<double> frames(QScrollBar* bar, Scroll&& scroll, Paint&& paint) {
  std::vector<double> out;
  parts[0] = parts[1] = parts[2] = 0;
  // The end is tested after painting, so there is at least one frame and the last one lands
  // exactly on the maximum. With a page step of 900 and a maximum of 2000 the positions are 0,
  // 900, 1800 and 2000.
  for (int y = 0;; y += bar->pageStep()) {
    QElapsedTimer t, u;
    t.start();
    u.start();
    scroll(std::min(y, bar->maximum()));
    parts[0] += ms(u);
    u.restart();
    paint();
    parts[1] += ms(u);
    u.restart();

    // Inside the frame's time on purpose: work that scrolling or painting only posted to the event
    // loop is charged to the frame that caused it.
    QCoreApplication::processEvents();
    parts[2] += ms(u);
    out.push_back(ms(t));
    if (y >= bar->maximum()) break;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen while QApplication is constructed, so this has to be set before it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared ahead of the engines and views, so it is destroyed after them and the folder is
  // removed only once they are gone.
  QTemporaryDir dir;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
  QApplication app(argc, argv);
  Vips::start();
  // "scroll" runs only the scrolling of our gallery (for profiling).
  const bool scrollOnly = argc > 1 && QByteArray(argv[1]) == "scroll";

  // 1. The layout alone.
  const std::vector<double> shapes = ratios(count);
  std::vector<double> layouts;
  for (int k = 0; k < 20; ++k) {
    QElapsedTimer t;
    t.start();
    // The 1400 is the window's width of 1440 less 40. The size check below comes after the clock
    // is read, so it costs the result nothing.
    const RowLayout rows = RowLayout::make(shapes, width - 40, 262, 14, 24, 20, 8);
    layouts.push_back(ms(t));
    if (rows.frames.size() != shapes.size()) qFatal("layout lost items");
  }
  std::printf("justified layout of %d items: median %.2f ms (goal <= 5 ms)\n", count, percentile(layouts, 0.5));

  // The items: empty files (their facts are known; thumbnails come from memory-speed renders of
  // one shared picture, so only the views are measured).
  QDir().mkpath(dir.filePath("many"));
  std::vector<Item> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QString path = dir.filePath(QString("many/p%1.jpg").arg(i, 5, 10, QChar('0')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.close();
    items.push_back(*Item::init(path));
  }
  QImage shared(520, 347, QImage::Format_RGB32);
  shared.fill(QColor(90, 130, 170));
  Thumbs::Options quick;
  quick.dir = dir.filePath("quick");
  // 1 << 30 ms is about 12 days, far longer than the run.
  quick.pruneDelayMs = 1 << 30;
  quick.diskAfter = 1e9;
  // Holds a reference to shared, which is declared before the engine and so outlives it. Every
  // request gets the same 520 x 347 picture, reported as having the longest side that was asked
  // for.
  quick.render = [&shared](const Item&, int bucket) -> std::optional<Thumb> {
    Thumb t;
    t.image = shared;  // shared, never copied
    t.longest = bucket;
    return t;
  };
  Thumbs engine(quick);
  Gallery::Services quickly;
  // The gallery gets a reference to an engine it does not own; engine must stay declared before
  // gallery so that it is destroyed later.
  quickly.tiles.thumbs = [&engine]() -> Thumbs& { return engine; };

  Gallery gallery(nullptr, quickly);
  gallery.resize(width, height);
  gallery.show();
  // The files are empty and hold no dimensions, so these are put in by key before fill. A shape of
  // 1.5 becomes 4500 x 3000.
  for (int i = 0; i < count; ++i) {
    MediaInfo m;
    m.width = 3000 * shapes[size_t(i)];
    m.height = 3000;
    gallery.infos.insert(items[size_t(i)].key(), m);
  }
  gallery.fill(items, std::nullopt, false, nullptr, false);
  QCoreApplication::processEvents();

  // 2. Scrolling, ours.
  QScrollBar* bar = gallery.view->verticalScrollBar();
  // repaint() draws before it returns; update() would only post a paint event, and the painting
  // would be counted with the events.
  const auto ours = frames(
      bar, [&](int y) { gallery.view->scrollTo(y); }, [&] { gallery.view->viewport()->repaint(); });
  // Must come before the QListView run, whose call of frames overwrites parts. The layout figure
  // has already been printed by now.
  if (scrollOnly) {
    std::printf("scrolling: 95th percentile %.2f ms, median %.2f ms over %zu frames (scroll %.0f, paint %.0f, events "
                "%.0f ms)\n",
                percentile(ours, 0.95), percentile(ours, 0.5), ours.size(), parts[0], parts[1], parts[2]);
    return 0;
  }

  // ... and QListView in icon mode over the same items, same size, same picture.
  QStandardItemModel model;
  // Scaled once, outside the timing, to the icon size used below, and shared by all rows.
  const QPixmap icon = QPixmap::fromImage(shared.scaled(330, 220, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  for (const Item& item : items) {
    auto* row = new QStandardItem(QIcon(icon), item.name);
    row->setEditable(false);
    // The model takes ownership of the row.
    model.appendRow(row);
  }
  QListView list;
  list.setViewMode(QListView::IconMode);
  list.setResizeMode(QListView::Adjust);
  list.setMovement(QListView::Static);
  list.setUniformItemSizes(true);
  list.setIconSize(QSize(330, 220));
  list.setGridSize(QSize(344, 264));
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  list.setModel(&model);
  list.resize(width, height);
  list.show();
  QCoreApplication::processEvents();
  QScrollBar* listBar = list.verticalScrollBar();
  // The bar then counts in pixels, so a page step is a screenful, as frames needs for a fair
  // comparison. It has to be set before frames reads the bar's range.
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  const auto theirs = frames(
      listBar, [&](int y) { listBar->setValue(y); }, [&] { list.viewport()->repaint(); });
  const double p95 = percentile(ours, 0.95), q95 = percentile(theirs, 0.95);
  std::printf("scrolling a screen per frame through %d items: 95th percentile %.2f ms (median %.2f) over %zu frames;"
              " QListView icon mode %.2f ms (median %.2f) over %zu frames; ratio %.2f (goal <= 1.0)\n",
              count, p95, percentile(ours, 0.5), ours.size(), q95, percentile(theirs, 0.5), theirs.size(), p95 / q95);
  list.hide();

  // 3. Select all, then repaint.
  gallery.view->scrollTo(bar->maximum() / 2);
  gallery.repaint();
  std::vector<int> all(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) all[size_t(i)] = i;
  std::vector<double> selects;
  for (int k = 0; k < 10; ++k) {
    // Clearing and painting are left out of the time; without them every round after the first
    // would select what is already selected.
    gallery.select({}, false);
    gallery.repaint();
    QElapsedTimer t;
    t.start();
    gallery.select(all, false);
    gallery.repaint();
    selects.push_back(ms(t));
  }
  std::printf("select all %d then repaint: median %.2f ms (goal <= 16 ms)\n", count, percentile(selects, 0.5));
  gallery.hide();

  // 4. The first screen of a folder of 300 photographs, cold: no thumbnail in memory or on disk.
  QDir().mkpath(dir.filePath("photos"));
  std::vector<Item> photos;
  for (int i = 0; i < 300; ++i) {
    // Every third picture is upright, 100 of the 300, so the rows mix both shapes.
    const bool upright = i % 3 == 1;
    const QString path = photo(dir.filePath(QString("photos/IMG_%1.jpg").arg(i, 4, 10, QChar('0'))),
                               upright ? 1600 : 2400, upright ? 2400 : 1600, i);
    photos.push_back(*Item::init(path));
  }
  Thumbs::Options cold;
  // A folder of its own, apart from the one used by quick, and no render function set: these
  // thumbnails have to be made from the files.
  cold.dir = dir.filePath("cold");
  cold.pruneDelayMs = 1 << 30;
  Thumbs real(cold);
  Gallery::Services reading;
  reading.tiles.thumbs = [&real]() -> Thumbs& { return real; };
  Gallery folder(nullptr, reading);
  folder.resize(width, height);
  folder.show();
  QCoreApplication::processEvents();
  bool drawn = false;
  int onScreen = 0;
  // Set before fill, so that the message cannot be missed. The text must match the start of what
  // the gallery reports; if it changes, the loop below waits its full 60 seconds and the bench
  // aborts.
  folder.timing = [&](const QString& text) {
    if (text.startsWith("every visible picture drawn")) {
      drawn = true;
      onScreen = int(folder.view->visible().size());
    }
  };
  QElapsedTimer t;
  t.start();
  // Unlike the first gallery, no infos are put in beforehand, so finding the pictures' sizes falls
  // within the measured time.
  folder.fill(photos, std::nullopt, false, nullptr, false);
  while (!drawn && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double first = ms(t);
  if (!drawn) qFatal("the first screen never finished");

  QStringList args{"-s", "520", "-o", dir.filePath("peer") + "/%s.jpg"};
  // vipsthumbnail does not create its output folder.
  QDir().mkpath(dir.filePath("peer"));
  std::vector<int> shown;
  // The peer gets exactly the pictures the gallery has on screen, by their index in photos, sorted
  // into folder order.
  for (const auto& [i, tile] : folder.view->visible()) shown.push_back(i);
  std::sort(shown.begin(), shown.end());
  for (int i : shown) args << photos[size_t(i)].path();
  QProcess peer;
  // Restarted before the launch, so the peer's time includes starting its process, while the
  // gallery was already running when its clock began.
  t.restart();
  peer.start("/usr/bin/vipsthumbnail", args);
  if (!peer.waitForFinished(120000) || peer.exitCode() != 0)
    qFatal("vipsthumbnail failed: %s", peer.readAllStandardError().constData());
  const double theirsFirst = ms(t);
  std::printf("first screen of thumbnails of 300 JPEGs (%d on screen, facts probed too): %.1f ms;"
              " vipsthumbnail of those %d: %.1f ms; ratio %.2f (goal <= 1.2)\n",
              onScreen, first, int(shown.size()), theirsFirst, first / theirsFirst);
  return 0;
}
