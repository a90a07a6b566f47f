// Converting camera-sized JPEGs to JPEG at most 2000 pixels wide, quality 0.85: Convert against
// vipsthumbnail doing the same work with the same number of workers, in the same run.
//
//   bench_convert [--workers N] [--count N] [--folder PATH]
//
// The pictures (6000 × 4000) are generated once into the folder (default: a temporary one,
// removed at the end). Each side runs twice, alternately; the better time of each counts.
#include <vips/vips.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "actions/Convert.h"
#include "actions/FileActions.h"
#include "files/Item.h"
#include "media/Vips.h"

namespace {

// A photograph-like picture: smooth colour gradients with fine grain, so that the JPEG decoder
// and encoder do real work.
bool generate(const QString& path, int seed) {
  // Libvips works lazily: the calls up to vips_copy only link a pipeline, and the pixels are
  // computed while vips_jpegsave pulls them through. The references are therefore dropped after
  // the save.
  VipsImage *xyz = nullptr, *grain = nullptr, *sum = nullptr, *out = nullptr;
  const int w = 6000, h = 4000;
  if (vips_xyz(&xyz, w, h, nullptr)) return false;
  VipsImage* x = nullptr;
  VipsImage* y = nullptr;
  vips_extract_band(xyz, &x, 0, nullptr);
  vips_extract_band(xyz, &y, 1, nullptr);
  VipsImage* bands[3] = {x, y, x};
  VipsImage* joined = nullptr;
  vips_bandjoin(bands, &joined, 3, nullptr);
  // Each band becomes a * in + b over x, y and x: red rises to the right, green downwards, and
  // blue falls from 255. For seed 45 the red offset is 45 % 40 = 5, so at x = 3000 red is 127.5 +
  // 5 = 132.5 and blue is 255 - 127.5 = 127.5, before the grain.
  double a[3] = {255.0 / w, 255.0 / h, -255.0 / w}, b[3] = {double(seed % 40), 20, 255};
  VipsImage* ramp = nullptr;
  vips_linear(joined, &ramp, a, b, 3, nullptr);
  // The grain has one band, which vips_add applies to all three; sums outside 0 to 255 are clipped
  // by the cast.
  vips_gaussnoise(&grain, w, h, "sigma", 12.0, "mean", 0.0, "seed", seed, nullptr);
  vips_add(ramp, grain, &sum, nullptr);
  vips_cast_uchar(sum, &out, nullptr);
  VipsImage* rgb = nullptr;
  vips_copy(out, &rgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  const int rc = vips_jpegsave(rgb, QFile::encodeName(path).constData(), "Q", 92, nullptr);
  for (VipsImage* i : {xyz, x, y, joined, ramp, grain, sum, out, rgb})
    if (i) g_object_unref(i);
  return rc == 0;
}

// Sources are named like photo01.jpg, with no space and no .out, so neither pattern touches them.
// A change to the source names must keep that true.
void removeOutputs(const QString& folder) {
  QDir dir(folder);
  for (const QString& name : dir.entryList({"* *.jpg", "*.out.jpg"}, QDir::Files)) dir.remove(name);
}

double runConvert(const std::vector<QString>& files, int workers) {
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  QElapsedTimer timer;
  timer.start();
  std::vector<std::thread> threads;
  for (int t = 0; t < workers; ++t)
    threads.emplace_back([&] {
      // The shared counter hands each index to one thread, so a free worker takes the next file.
      // With 50 files and 4 workers it ends at 54, as each thread draws one index past the end
      // before it stops.
      for (size_t i; (i = next++) < files.size();) {
        // An exception leaving a thread's function would end the program, so a Problem is reported
        // and counted here and the thread goes on to its next file.
        try {
          const auto item = Item::init(files[i]);
          Convert::convert(*item, Convert::Format::jpeg, 0.85, 2000, std::nullopt);
        } catch (const FileActions::Problem& p) {
          std::fprintf(stderr, "%s: %s\n", qPrintable(files[i]), qPrintable(p.text));
          ++failures;
        }
      }
    });
  for (auto& t : threads) t.join();
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  return failures ? -1 : ms;
}

// The files are dealt out before the start, child t getting t, t + workers and so on: 50 files
// over 4 workers make shares of 13, 13, 12 and 12. The time runs until the last child ends.
double runVipsthumbnail(const std::vector<QString>& files, int workers) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VIPS_CONCURRENCY", "1");  // as in the application: parallelism comes from workers
  QElapsedTimer timer;
  timer.start();
  std::vector<std::unique_ptr<QProcess>> children;
  for (int t = 0; t < workers; ++t) {
    // "2000x" bounds the width only. The relative output pattern puts photo01.out.jpg beside
    // photo01.jpg, where removeOutputs finds it.
    QStringList args{"--size", "2000x", "-o", "%s.out.jpg[Q=85]"};
    for (size_t i = size_t(t); i < files.size(); i += size_t(workers)) args << files[i];
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start("/usr/bin/vipsthumbnail", args);
    // The QProcess objects must outlive the loop, because destroying one kills its running child.
    children.push_back(std::move(p));
  }
  bool ok = true;
  for (auto& p : children) {
    p->waitForFinished(-1);
    ok = ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
  }
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int workers = 4, count = 50;
  QString folder;
  const QStringList args = app.arguments();
  // A flag is read only when a value follows it. toInt gives 0 for text that is no number, which
  // max raises to 1.
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--workers") workers = std::max(1, args[i + 1].toInt());
    if (args[i] == "--count") count = std::max(1, args[i + 1].toInt());
    if (args[i] == "--folder") folder = args[i + 1];
  }
  Vips::start();
  QTemporaryDir temp;
  if (folder.isEmpty()) folder = temp.path();
  QDir().mkpath(folder);

  std::vector<QString> files;
  for (int i = 0; i < count; ++i)
    files.push_back(QDir(folder).filePath(QString("photo%1.jpg").arg(i + 1, 2, 10, QChar('0'))));
  {
    QElapsedTimer made;
    made.start();
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, QThread::idealThreadCount()); ++t)
      threads.emplace_back([&] {
        for (int i; (i = next++) < count;)
          if (!QFile::exists(files[size_t(i)]) && !generate(files[size_t(i)], i)) ok = false;
      });
    for (auto& t : threads) t.join();
    if (!ok) {
      std::fprintf(stderr, "could not generate the pictures: %s\n", vips_error_buffer());
      return 1;
    }
    std::printf("%d pictures of 6000 x 4000 ready in %s (%.1f s)\n", count, qPrintable(folder),
                double(made.elapsed()) / 1000);
  }
  // Clears what an earlier run may have left in a kept folder, so the first round starts like the
  // later ones, with sources only.
  removeOutputs(folder);

  double best[2] = {1e300, 1e300};
  for (int round = 0; round < 2; ++round) {
    const double peer = runVipsthumbnail(files, workers);
    removeOutputs(folder);
    const double ours = runConvert(files, workers);
    removeOutputs(folder);
    // Both runners return -1 for a failure; it must be caught here, or min would take it as the
    // best time.
    if (peer < 0 || ours < 0) {
      std::fprintf(stderr, "a run failed\n");
      return 1;
    }
    std::printf("round %d: vipsthumbnail %.0f ms, Convert %.0f ms\n", round + 1, peer, ours);
    best[0] = std::min(best[0], peer);
    best[1] = std::min(best[1], ours);
  }
  std::printf("workers: %d, pictures: %d\n", workers, count);
  std::printf("vipsthumbnail: %.0f ms\n", best[0]);
  std::printf("Convert:       %.0f ms\n", best[1]);
  std::printf("ratio (Convert / vipsthumbnail): %.2f (goal <= 1.2)\n", best[1] / best[0]);
  return 0;
}
