// The folder watcher on a tree three levels deep: how soon a file made at the bottom is
// reported, and how many reports a burst of 1,000 new files gives.
#include "files/FolderWatcher.h"
#include "platform/Fs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void touch(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// Runs the event loop for ms milliseconds, or until stop() is called.
struct Loop {
  QEventLoop loop;
  void run(int ms) {
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
  void stop() { loop.quit(); }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch;
  const QString root = scratch.path() + "/Work";
  const QByteArray bytes = Fs::encodeName(root);
  // Three levels below the watched folder, with neighbours at every level.
  for (const char* dir : {"", "/A", "/B", "/A/2026", "/A/2025", "/A/2026/Shoot", "/A/2026/Other"})
    ::mkdir((bytes + dir).constData(), 0755);
  const QByteArray bottom = bytes + "/A/2026/Shoot";

  QElapsedTimer clock;
  std::vector<double> latencies;
  int calls = 0;
  bool sawBottom = false;
  Loop* current = nullptr;
  FolderWatcher watcher({root}, [&](const QStringList& paths) {
    ++calls;
    if (paths.contains(Fs::decodeName(bottom)) && !sawBottom) {
      sawBottom = true;
      latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
      if (current) current->stop();
    }
  });
  Loop settle;
  settle.run(200);

  // One new file at the bottom, ten times over.
  for (int i = 0; i < 10; ++i) {
    Loop wait;
    current = &wait;
    sawBottom = false;
    clock.start();
    touch(bottom + "/one-" + QByteArray::number(i) + ".jpg");
    wait.run(3000);
    current = nullptr;
    Loop quiet;
    quiet.run(400);
  }
  std::sort(latencies.begin(), latencies.end());
  const double latency = latencies.empty() ? -1 : latencies[latencies.size() / 2];

  // 1,000 files at once, then the reports until two seconds pass without one.
  calls = 0;
  for (int i = 0; i < 1000; ++i) touch(bottom + "/burst-" + QByteArray::number(i) + ".jpg");
  Loop burst;
  burst.run(2000);
  const int burstCalls = calls;

  std::printf("watched tree 3 levels deep, %d folders watched\n", watcher.folders());
  std::printf(
      "new file at the bottom reported after %6.1f ms  (median of %zu; goal <= 500 ms; ratio to the goal %.2f)\n",
      latency, latencies.size(), latency / 500.0);
  std::printf("1000 files created at once: %d reports  (goal <= 5; ratio to the goal %.2f)\n", burstCalls,
              burstCalls / 5.0);
  return latencies.size() == 10 ? 0 : 1;
}
