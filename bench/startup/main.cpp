// Time from process start to the first window shown: Zaruruz restoring a two-pane kept layout,
// beside a bare Qt program that shows one empty window, both under the offscreen platform,
// median of 10 launches each, interleaved in the same run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../common/Timing.h"
#include "app/Group.h"
#include "app/Handover.h"
#include "app/Panes.h"
#include "files/Prefs.h"

namespace {

using Timing::median;

constexpr int runs = 10;

// Launches the program and waits for its first-window line; the milliseconds from the start,
// or a negative number when it never came.
double launch(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer t;
  t.start();
  p.setReadChannel(QProcess::StandardError);
  p.start(program, args);
  double ms = -1;
  QByteArray seen;
  while (t.elapsed() < 20000) {
    if (!p.waitForReadyRead(20000 - int(t.elapsed()))) break;
    seen += p.readAll();
    if (seen.contains("first window shown")) {
      ms = double(t.nsecsElapsed()) / 1e6;
      break;
    }
  }
  p.kill();
  p.waitForFinished(5000);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const QString zaruruz = QStringLiteral(ZR_ZARURUZ);
  const QString bareQt = QStringLiteral(ZR_BARE);
  for (const QString& program : {zaruruz, bareQt})
    if (!QFileInfo(program).isExecutable()) {
      std::fprintf(stderr, "No %s: build it first.\n", qPrintable(program));
      return 1;
    }
  QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path()));
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  args.push_back(test);
  int count = int(args.size());
  QCoreApplication app(count, args.data());

  // The kept layout: two panes side by side on two folders.
  QDir().mkpath(scratch.path() + "/left");
  QDir().mkpath(scratch.path() + "/right");
  Panes layout(1);
  layout.add(2, 1, true);
  Group::Kept kept{layout, {{"1", scratch.path() + "/left"}, {"2", scratch.path() + "/right"}}};
  Prefs::store().setValue("panes", kept.json());
  Prefs::store().sync();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", scratch.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // Each launch is a first copy: no earlier one is left listening.
  std::vector<double> ours, bare;
  for (int i = 0; i < runs; ++i) {
    const double z = launch(zaruruz, {"--test", "--quiet", "--timing"}, env);
    const double b = launch(bareQt, {}, env);
    if (z < 0 || b < 0) {
      std::fprintf(stderr, "A launch showed no window.\n");
      return 1;
    }
    ours.push_back(z);
    bare.push_back(b);
  }
  // The last copy was killed and left its socket file.
  QFile::remove(Handover::name({"--test"}, scratch.path()));
  const double z = median(ours), b = median(bare);
  std::printf("start-up to the first window, median of %d launches (offscreen):\n", runs);
  std::printf("  Zaruruz, two-pane kept layout: %8.1f ms\n", z);
  std::printf("  bare Qt, one empty window:     %8.1f ms\n", b);
  std::printf("  ratio: %.2f (goal: at most 2)\n", z / b);
  return 0;
}
