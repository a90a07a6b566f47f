// How much time the self-check runner adds to a script: Zaruruz runs a script of 100 steps
// offscreen, and the time from its first line to the last step's line is set beside the sum of
// the steps' own delays (plus the 0.2 s before the first step), which is what the script would
// take with a runner that cost nothing. Median of 5 runs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int runs = 5;

struct Script {
  QString text;
  double delays = 0;  // seconds from the first line to the last step's line, if steps cost nothing
};

// 99 steps of the kinds a script is made of (reports, menu listings, captures, waits and
// mistakes), then "where", whose line ends the timing, then "quit".
Script script(const QString& shot) {
  struct Kind {
    QString step;
    double delay;
  };
  const std::vector<Kind> kinds = {{"where", 0.15},           {"panes", 0.15},       {"wait 0.05", 0.05},
                                   {"plusmenu", 0.15},        {"bogus x", 0.15},     {"shot " + shot, 0.15},
                                   {"pointer 100 100", 0.15}, {"grab 5 5 9 9", 0.15}};
  Script s;
  s.delays = 0.2;
  QStringList steps;
  for (int i = 0; i < 99; ++i) {
    const Kind& k = kinds[size_t(i) % kinds.size()];
    steps << k.step;
    s.delays += k.delay;
  }
  steps << QStringLiteral("where") << QStringLiteral("quit");
  s.text = steps.join(QStringLiteral("; "));
  return s;
}

// Seconds from the "window" line to the 100th step's line, or a negative number on failure.
double once(const QString& program, const QString& folder, const QString& scratch, const QString& text) {
  QTemporaryDir config(scratch + QStringLiteral("/config-XXXXXX"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, {QStringLiteral("--test"), QStringLiteral("--quiet"), QStringLiteral("--demohome"), folder,
                    QStringLiteral("--open"), folder, QStringLiteral("--tests"), text});
  QElapsedTimer clock;
  clock.start();
  QByteArray seen;
  double first = -1, last = -1;
  int wheres = 0;
  const int expected = 1 + 99 / 8 + (99 % 8 > 0 ? 1 : 0);  // every eighth step, and the last
  while (clock.elapsed() < 120000 && last < 0) {
    if (!p.waitForReadyRead(1000)) {
      if (p.state() == QProcess::NotRunning) break;
      continue;
    }
    seen += p.readAllStandardOutput();
    qsizetype end;
    while ((end = seen.indexOf('\n')) >= 0) {
      const QByteArray line = seen.left(end);
      seen.remove(0, end + 1);
      const double now = double(clock.nsecsElapsed()) / 1e9;
      if (line.startsWith("window ")) first = now;
      if (line.startsWith("WHERE ") && ++wheres == expected) last = now;
    }
  }
  p.waitForFinished(10000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
  }
  return first >= 0 && last >= 0 ? last - first : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString program = QStringLiteral(ZR_ZARURUZ);
  if (!QFileInfo(program).isExecutable()) {
    std::fprintf(stderr, "No %s: build it first.\n", qPrintable(program));
    return 1;
  }
  QTemporaryDir scratch;
  const QString folder = scratch.path() + QStringLiteral("/home");
  for (const char* sub : {"/Desktop", "/Downloads", "/a", "/b"}) QDir().mkpath(folder + QLatin1String(sub));
  const Script s = script(scratch.path() + QStringLiteral("/shot.png"));

  std::vector<double> took;
  for (int i = 0; i < runs; ++i) {
    const double t = once(program, folder, scratch.path(), s.text);
    if (t < 0) {
      std::fprintf(stderr, "run %d: the script did not finish\n", i + 1);
      return 1;
    }
    took.push_back(t);
  }
  std::sort(took.begin(), took.end());
  const double median = took[took.size() / 2];
  std::printf("harness: 100 steps took %.3f s (median of %d), their delays sum to %.3f s\n", median, runs, s.delays);
  std::printf("ratio %.3f (goal: at most 1.1)\n", median / s.delays);
  return 0;
}
