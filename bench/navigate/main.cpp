// Going to a folder of 50,000 entries until the pane's gallery has laid its rows out and
// painted once, against find(1) listing the same folder; and a reload in place that finds
// nothing changed, against reading the folder alone.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "../common/Timing.h"
#include "browser/Browser.h"
#include "files/Listing.h"
#include "files/SortBy.h"
#include "platform/Fs.h"
#include "views/Gallery.h"
#include "views/GalleryCollection.h"

namespace {

using Timing::medianMs;

void until(const std::function<bool()>& done) {
  while (!done()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  args.push_back(test);
  int count = int(args.size());
  QApplication app(count, args.data());

  QTemporaryDir scratch;
  const QString dir = scratch.path() + "/folder";
  const QString other = scratch.path() + "/other";
  QDir().mkpath(other);
  const QByteArray root = Fs::encodeName(dir);
  ::mkdir(root.constData(), 0755);
  for (int i = 0; i < 45000; ++i) {
    const QByteArray name = root + "/IMG_" + QByteArray::number(i) + ".jpg";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) ::close(fd);
  }
  for (int i = 0; i < 5000; ++i) ::mkdir((root + "/Shoot " + QByteArray::number(i)).constData(), 0755);

  QWidget window;
  window.resize(1720, 1080);
  Browser pane(Place::folder(QUrl::fromLocalFile(other)), false);
  pane.view()->setParent(&window);
  pane.view()->setGeometry(window.rect());
  window.show();
  until([&] { return pane.arrived(); });

  const Place there = Place::folder(QUrl::fromLocalFile(dir));
  const Place away = Place::folder(QUrl::fromLocalFile(other));
  double arrivedAt = 0;
  double publishedAt = 0;
  auto goThere = [&] {
    QElapsedTimer t;
    t.start();
    pane.go(there, false);
    // Laid out: the gallery has published every item; painted: one paint of the pane.
    until([&] { return pane.arrived(); });
    arrivedAt = double(t.nsecsElapsed()) / 1e6;
    until([&] { return pane.gallery()->items().size() == 45000; });
    publishedAt = double(t.nsecsElapsed()) / 1e6;
    pane.view()->repaint();
  };
  auto goAway = [&] {
    pane.go(away, false);
    until([&] { return pane.arrived() && pane.gallery()->items().empty(); });
  };
  goThere();  // warm the caches
  goAway();
  std::vector<double> times;
  std::vector<double> arrivals;
  std::vector<double> published;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    goThere();
    times.push_back(double(t.nsecsElapsed()) / 1e6);
    arrivals.push_back(arrivedAt);
    published.push_back(publishedAt);
    goAway();
  }
  std::sort(times.begin(), times.end());
  std::sort(arrivals.begin(), arrivals.end());
  std::sort(published.begin(), published.end());
  const double shown = times[2];

  auto runFind = [&] {
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start("find", {dir, "-maxdepth", "1", "-printf", "%s %T@ %p\n"});
    find.waitForFinished(-1);
  };
  runFind();
  const double found = medianMs(5, runFind);

  // An unchanged reload in place, against reading the folder alone, once the gallery's
  // background probing of the new items has died down.
  goThere();
  size_t known = 0;
  until([&] {
    const auto& items = pane.gallery()->items();
    while (known < items.size() && pane.gallery()->info(items[known])) ++known;
    return known == items.size();
  });
  const double reload = medianMs(5, [&] {
    const int before = pane.arrivals();
    pane.load(true);
    until([&] { return pane.arrivals() > before; });
  });
  Listing::Result read;
  const double reading = medianMs(5, [&] { read = Listing::read(dir); });
  // What a fresh listing costs on the worker: the read and the sort of its media, with the
  // names put in order while the entries are examined, and after.
  const SortBy newest = SortBy::newest;
  const double overlapped = medianMs(5, [&] {
    read = Listing::read(dir, true);
    newest.sort(read.media, read.mediaRanks);
  });
  const double after = medianMs(5, [&] {
    read = Listing::read(dir);
    newest.sort(read.media);
  });

  std::printf("folder of 50000 entries (45000 .jpg, 5000 folders), offscreen pane 1720 x 1080\n");
  std::printf("go to rows painted   %8.1f ms  (median of 5)\n", shown);
  std::printf("  listing arrived    %8.1f ms, gallery published %.1f ms (medians)\n", arrivals[2], published[2]);
  std::printf("find -maxdepth 1     %8.1f ms  (median of 5)\n", found);
  std::printf("ratio                %8.2f    (goal <= 1.5)\n", shown / found);
  std::printf("unchanged reload     %8.1f ms  (median of 5)\n", reload);
  std::printf("Listing::read        %8.1f ms  (median of 5)\n", reading);
  std::printf("ratio                %8.2f    (goal <= 1.2)\n", reload / reading);
  std::printf("read and sort        %8.1f ms with the names ordered during the read, %.1f ms after it (medians)\n",
              overlapped, after);
  return 0;
}
