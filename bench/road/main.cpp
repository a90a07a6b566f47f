// Binning through the pane against `gio trash`, in one run: 1,000 small files of one folder are
// binned through the pane's action road and the bin is undone; the same number of files of a
// second folder go to the Bin through `gio trash` (one process for all of them). Prints both
// times (best of three runs each, taking turns), the ratio pane / gio, the undo time, and the
// longest the main thread went without turning its event loop while the pane worked (binning,
// undoing and listing the folder again).
//
//   bench_road [work folder]     (default: the temporary folder)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../common/Stalls.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "files/Item.h"
#include "files/Place.h"

namespace {

constexpr int count = 1000;
constexpr int runs = 3;

bool makeFiles(const QString& folder, std::vector<QString>* paths) {
  if (!QDir().mkpath(folder)) return false;
  for (int i = 0; i < count; ++i) {
    const QString p = QStringLiteral("%1/note %2.txt").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray(200 + i % 300, char('a' + i % 26)));
    paths->push_back(p);
  }
  return true;
}

// Runs the event loop until done() holds; the time it took in milliseconds.
double until(const std::function<void()>& start, const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  start();
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
  QTemporaryDir root(base + QStringLiteral("/zr-road-XXXXXX"));
  if (!root.isValid()) {
    std::fprintf(stderr, "cannot make a work folder in %s\n", qPrintable(base));
    return 2;
  }
  // The Bin and the settings of this run live in the work folder, on the files' own disk.
  qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data"));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
  QDir().mkpath(root.path() + "/data");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args(argv, argv + 1);
  static char test[] = "--test";
  args.push_back(test);
  int n = int(args.size());
  QApplication app(n, args.data());

  // The window first, so the pane (which owns its view) goes before it.
  QWidget window;
  Browser pane(Place::folder(QUrl::fromLocalFile(root.path() + "/pane")));
  pane.view()->setParent(&window);
  window.resize(1400, 900);
  pane.view()->resize(1400, 900);
  window.show();

  double bestBin = 1e18, bestUndo = 1e18, bestGio = 1e18;
  qint64 longest = 0;
  int back = count, binned = count;
  for (int run = 0; run < runs; ++run) {
    const QString ourFolder = QStringLiteral("%1/pane").arg(root.path());
    const QString gioFolder = QStringLiteral("%1/gio%2").arg(root.path()).arg(run);
    std::vector<QString> ours, theirs;
    if (!makeFiles(ourFolder + QStringLiteral("/run%1").arg(run), &ours) || !makeFiles(gioFolder, &theirs)) {
      std::fprintf(stderr, "cannot write the files\n");
      return 2;
    }
    until([&] { pane.go(Place::folder(QUrl::fromLocalFile(ourFolder + QStringLiteral("/run%1").arg(run))), false); },
          [&] { return pane.arrived(); });
    std::vector<Item> items;
    for (const QString& p : ours)
      if (auto i = Item::init(p)) items.push_back(*i);

    Stalls stalls;
    stalls.start();
    bestBin = std::min(bestBin, until([&] { pane.bin(items); }, [&] { return pane.busy() == 0; }));
    bestUndo = std::min(bestUndo,
                        until([&] { Commands::run(pane, Commands::Id::undoStep); }, [&] { return pane.busy() == 0; }));
    // The reload that follows belongs to the pane's work too.
    until([] {}, [&] { return pane.arrived(); });
    QCoreApplication::processEvents();
    stalls.stop();
    longest = std::max(longest, stalls.longest);
    int left = 0;
    for (const QString& p : ours) left += QFile::exists(p) ? 1 : 0;
    back = std::min(back, left);

    QStringList gioArgs{QStringLiteral("trash"), QStringLiteral("--")};
    for (const QString& p : theirs) gioArgs << p;
    QElapsedTimer g;
    g.start();
    QProcess gio;
    gio.start(QStringLiteral("/usr/bin/gio"), gioArgs);
    const bool ran = gio.waitForFinished(120000) && gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0;
    if (!ran) {
      std::printf("gio trash: did not run (%s)\n",
                  qPrintable(QString::fromLocal8Bit(gio.readAllStandardError()).trimmed()));
      return 1;
    }
    bestGio = std::min(bestGio, double(g.nsecsElapsed()) / 1e6);
    int gone = 0;
    for (const QString& p : theirs) gone += QFile::exists(p) ? 0 : 1;
    binned = std::min(binned, gone);
  }

  std::printf("pane: bin of %d files %.0f ms, undo %.0f ms (best of %d; %d of %d back each time)\n", count, bestBin,
              bestUndo, runs, back, count);
  std::printf("gio trash: %d files %.0f ms (best of %d; %d binned each time)\n", count, bestGio, runs, binned);
  std::printf("ratio pane / gio trash: %.2f (goal <= 1.2)\n", bestBin / bestGio);
  std::printf("longest main-thread stall while the pane worked: %.1f ms (goal <= 16 ms)\n", double(longest) / 1e6);
  return 0;
}
