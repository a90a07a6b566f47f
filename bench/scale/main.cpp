// Going to folders of 1,000 / 10,000 / 50,000 / 200,000 JPEG files until the pane's gallery
// has laid its rows out and painted once, against find(1) listing the same folder; and the
// peak resident memory per entry once every picture's facts are in, against the same program
// holding just the folder's listing. Each measurement runs in a child process of its own, so
// each peak is its own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "../common/Timing.h"
#include "browser/Browser.h"
#include "files/Listing.h"
#include "platform/Fs.h"
#include "platform/Memory.h"
#include "views/Gallery.h"

namespace {

using Timing::medianMs;

void until(const std::function<bool()>& done) {
  while (!done()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long statusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray want = QByteArray(field) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(want)) return line.mid(want.size()).trimmed().split(' ').front().toLong();
  return -1;
}

// The folder: `count` names, each a hard link to a copy of one small real JPEG (400 x 300 by
// its header), so 200,000 files cost directory entries and next to no data. A copy takes at
// most 60,000 links: file systems cap an inode's links (ext4 at 65,000).
void makeFolder(const QString& dir, const QString& picture, int count) {
  const QByteArray root = Fs::encodeName(dir);
  ::mkdir(root.constData(), 0755);
  char name[32];
  QByteArray source;
  for (int i = 0; i < count; ++i) {
    if (i % 60000 == 0) {
      source = Fs::encodeName(dir + QStringLiteral("-source%1.jpg").arg(i / 60000));
      QFile::remove(Fs::decodeName(source));
      if (!QFile::copy(picture, Fs::decodeName(source))) {
        std::fprintf(stderr, "cannot copy %s\n", source.constData());
        std::exit(1);
      }
    }
    std::snprintf(name, sizeof name, "/IMG_%06d.jpg", i);
    const QByteArray path = root + name;
    if (::link(source.constData(), path.constData()) != 0 && errno != EEXIST) {
      std::perror(path.constData());
      std::exit(1);
    }
  }
}

struct Child {
  double shownMs = 0;  // median go to rows painted
  long beforeKb = 0;   // resident before going to the folder
  long peakKb = 0;     // peak resident at the end
};

// In the child: a pane beside an empty folder; "pane" goes to the folder three times (after
// one untimed visit) and waits for every picture's facts; "listing" reads the folder once and
// holds the result.
int child(const QString& mode, const QString& dir, int count) {
  const QString other = dir + QStringLiteral("-other");
  QDir().mkpath(other);
  QWidget window;
  window.resize(1720, 1080);
  Browser pane(Place::folder(QUrl::fromLocalFile(other)), false);
  pane.view()->setParent(&window);
  pane.view()->setGeometry(window.rect());
  window.show();
  until([&] { return pane.arrived(); });
  QApplication::processEvents();
  Child out;
  out.beforeKb = statusKb("VmRSS");
  if (mode == QLatin1String("listing")) {
    const Listing::Result held = Listing::read(dir);
    if (int(held.media.size()) != count) return 2;
    out.peakKb = statusKb("VmHWM");
  } else {
    const Place there = Place::folder(QUrl::fromLocalFile(dir));
    const Place away = Place::folder(QUrl::fromLocalFile(other));
    auto goThere = [&] {
      pane.go(there, false);
      until([&] { return pane.arrived() && pane.gallery()->items().size() == size_t(count); });
      pane.view()->repaint();
    };
    auto goAway = [&] {
      pane.go(away, false);
      until([&] { return pane.arrived() && pane.gallery()->items().empty(); });
    };
    goThere();  // warms the caches
    out.shownMs = medianMs(3, goThere, goAway);
    size_t known = 0;
    until([&] {
      const auto& items = pane.gallery()->items();
      while (known < items.size() && pane.gallery()->info(items[known])) ++known;
      return known == items.size();
    });
    QApplication::processEvents();
    out.peakKb = statusKb("VmHWM");
  }
  std::printf("RESULT %.3f %ld %ld\n", out.shownMs, out.beforeKb, out.peakKb);
  return 0;
}

std::optional<Child> runChild(const QString& self, const QString& mode, const QString& dir, int count) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(self, {QStringLiteral("--child"), mode, dir, QString::number(count)});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return std::nullopt;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (!line.startsWith("RESULT ")) continue;
    const QList<QByteArray> f = line.split(' ');
    if (f.size() != 4) break;
    return Child{f[1].toDouble(), f[2].toLong(), f[3].toLong()};
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Memory::tune();  // as the app does at start-up, so both children measure its heap
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  args.push_back(test);
  int count = int(args.size());
  QApplication app(count, args.data());
  const QStringList given = QApplication::arguments();
  if (given.size() >= 5 && given[1] == QLatin1String("--child")) return child(given[2], given[3], given[4].toInt());

  QTemporaryDir scratch;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString runtime = scratch.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", Fs::encodeName(runtime));
  }
  const QString picture = scratch.path() + QStringLiteral("/source.jpg");
  {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(picture, "JPG")) {
      std::fprintf(stderr, "cannot write a JPEG\n");
      return 1;
    }
  }
  std::printf("folders of JPEG files (hard links to one 400 x 300 JPEG), offscreen pane 1720 x 1080\n");
  std::printf("%8s %12s %10s %7s %12s %12s %12s %7s\n", "entries", "rows painted", "find", "ratio", "KB per entry",
              "listing KB", "peak MB", "ratio");
  bool met = true;
  for (int n : {1000, 10000, 50000, 200000}) {
    const QString dir = scratch.path() + QStringLiteral("/n%1").arg(n);
    makeFolder(dir, picture, n);
    auto runFind = [&] {
      QProcess find;
      find.setStandardOutputFile(QProcess::nullDevice());
      find.start(QStringLiteral("find"), {dir, "-maxdepth", "1", "-printf", "%s %T@ %p\n"});
      find.waitForFinished(-1);
    };
    runFind();
    const double found = medianMs(5, runFind);
    const auto full = runChild(QApplication::applicationFilePath(), QStringLiteral("pane"), dir, n);
    const auto bare = runChild(QApplication::applicationFilePath(), QStringLiteral("listing"), dir, n);
    if (!full || !bare) {
      std::fprintf(stderr, "the child for %d entries failed\n", n);
      return 1;
    }
    const double perEntry = double(full->peakKb - full->beforeKb) / n;
    const double bareEntry = double(bare->peakKb - bare->beforeKb) / n;
    const double ratio = full->shownMs / found;
    met = met && ratio <= 1.5 && perEntry <= 0.8;
    std::printf("%8d %9.1f ms %7.1f ms %7.2f %12.2f %12.2f %12.1f %7.2f\n", n, full->shownMs, found, ratio, perEntry,
                bareEntry, full->peakKb / 1024.0, bareEntry > 0 ? perEntry / bareEntry : 0.0);
    std::fflush(stdout);
    QDir(dir).removeRecursively();
  }
  std::printf("goals: rows painted <= 1.5 x find at every size; <= 0.8 KB per entry (peak growth from going\n"
              "to the folder until every picture's facts are in; ratio against the same program holding\n"
              "just the folder's listing)%s\n",
              met ? "" : "; missed");
  return 0;
}
