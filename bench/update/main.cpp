// Update speed, in one run on one bundle of 50 MB in 300 files (the test-key application and its
// checking program as the bundle script strips them, and resources of random bytes), made and signed by scripts/bundle
// with the test-only key:
//   - checking the bundle (seal, every file's hash, nothing added) beside `sha256sum -c` of the
//     same files' hashes;
//   - the whole swap script under /bin/sh (copy, check by the installed executable, one
//     exchange, removal of the old copy) beside `cp -a` of the bundle.
// The two of each pair take turns, seven runs each after one to warm the cache; prints the
// median of each and the ratio ours / peer.
//
//   bench_update [work folder]     (default: the temporary folder)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <random>
#include <vector>

#include "../common/Timing.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "update/Seal.h"
#include "update/Updater.h"

namespace {

using Timing::median;

constexpr qint64 bundleBytes = 50'000'000;
constexpr int files = 300;
constexpr int runs = 7;
const QByteArray testKey = QByteArray::fromHex("b2f8a63fadf52cc81f645703058e3e0d7943ee849b1dd4019a9ee7a66ea42323");

bool runs_ok(const QString& program, const QStringList& args, const QString& cwd = QString()) {
  QProcess p;
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double timed(const std::function<bool()>& work) {
  QElapsedTimer t;
  t.start();
  if (!work()) {
    std::fprintf(stderr, "bench_update: a run failed\n");
    std::exit(1);
  }
  return double(t.nsecsElapsed()) / 1e6;
}

// Resources of random bytes that fill the bundle up to its size beside the executable.
bool makeResources(const QString& folder, qint64 bytes, int count) {
  std::mt19937_64 random(42);
  std::vector<qint64> sizes(static_cast<std::size_t>(count));
  qint64 total = 0;
  for (auto& s : sizes) total += (s = 1 + qint64(random() % 1000));
  for (int i = 0; i < count; ++i) {
    const qint64 size = std::max<qint64>(1, sizes[std::size_t(i)] * bytes / total);
    const QString path = QStringLiteral("%1/set%2/file%3.bin").arg(folder).arg(i / 50).arg(i);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 j = 0; j + 8 <= size; j += 8) {
      const quint64 r = random();
      std::memcpy(data.data() + j, &r, 8);
    }
    if (f.write(data) != size) return false;
  }
  return true;
}

qint64 treeBytes(const QString& path, int& count) {
  qint64 total = 0;
  for (const QFileInfo& i : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (i.isDir())
      total += treeBytes(i.filePath(), count);
    else {
      total += i.size();
      ++count;
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString source = QStringLiteral(ZR_SOURCE_DIR);
  const QString exe = QStringLiteral(ZR_BINARY_DIR "/tests/update/zaruruz_testkey");
  if (!QFile::exists(exe)) {
    std::fprintf(stderr, "bench_update: build zaruruz_testkey first (%s)\n", qPrintable(exe));
    return 1;
  }
  QTemporaryDir work(QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath())
                         .filePath(QStringLiteral("bench-update-XXXXXX")));
  const QString w = work.path();
  auto bundle = [&](const QString& out, qint64 version, const QString& resources) {
    return runs_ok(QStringLiteral("/bin/bash"),
                   {source + QStringLiteral("/scripts/bundle"), QStringLiteral("--key"),
                    source + QStringLiteral("/tests/update/keys/test-only-signing.pem"), QStringLiteral("--exe"), exe,
                    QStringLiteral("--verifier"), QStringLiteral(ZR_BINARY_DIR "/tests/update/zaruruz-verify_testkey"),
                    QStringLiteral("--version"), QString::number(version), QStringLiteral("--resources"), resources,
                    QStringLiteral("--out"), out});
  };
  // What the bundle holds besides its resources (five files), and resources that fill it up.
  QDir().mkpath(w + QStringLiteral("/none"));
  if (!bundle(w + QStringLiteral("/probe"), 1, w + QStringLiteral("/none"))) return 1;
  int baseFiles = 0;
  const qint64 base = treeBytes(w + QStringLiteral("/probe/Zaruruz!.app"), baseFiles);
  if (!makeResources(w + QStringLiteral("/res"), bundleBytes - base, files - baseFiles)) return 1;
  if (!bundle(w + QStringLiteral("/old"), 202612260900, w + QStringLiteral("/res")) ||
      !bundle(w + QStringLiteral("/new"), 202612261400, w + QStringLiteral("/res")))
    return 1;
  const QString old = w + QStringLiteral("/old/Zaruruz!.app");
  const QString fresh = w + QStringLiteral("/new/Zaruruz!.app");
  int count = 0;
  const qint64 bytes = treeBytes(fresh, count);
  std::printf("bundle: %d files, %.1f MB\n", count, double(bytes) / 1e6);

  // The peer's list: the same files' hashes in sha256sum's own format.
  {
    const auto entries = Seal::entries([&] {
      QFile m(fresh + QStringLiteral("/Contents/_CodeSignature/CodeResources"));
      m.open(QIODevice::ReadOnly);
      return m.readAll();
    }());
    QFile list(w + QStringLiteral("/sums"));
    if (!entries || !list.open(QIODevice::WriteOnly)) return 1;
    for (const Seal::Entry& e : *entries) list.write(e.hash.toHex() + "  " + Fs::encodeName(e.path) + "\n");
  }

  const QString id = QLatin1String(Updater::identifier);
  auto ours = [&] { return !Seal::check(fresh, testKey, id); };
  auto sums = [&] {
    return runs_ok(QStringLiteral("sha256sum"),
                   {QStringLiteral("-c"), QStringLiteral("--quiet"), w + QStringLiteral("/sums")},
                   fresh + QStringLiteral("/Contents"));
  };
  ours();
  sums();
  std::vector<double> oursMs, sumsMs;
  for (int i = 0; i < runs; ++i) {
    oursMs.push_back(timed(ours));
    sumsMs.push_back(timed(sums));
  }
  const double o = median(oursMs), s = median(sumsMs);
  std::printf("verify: ours %.1f ms, sha256sum -c %.1f ms, ratio %.2f (goal <= 1.5)\n", o, s, o / s);

  // The swap, on an installed copy put back before every run, with the bundle's own
  // executable checking the staged copy.
  const QString apps = w + QStringLiteral("/apps");
  QDir().mkpath(apps);
  const QString own = apps + QStringLiteral("/Zaruruz!.app");
  auto reset = [&] {
    Copy::removeTree(Fs::encodeName(own));
    Copy::removeTree(Fs::encodeName(own + QStringLiteral(".done")));
    return bool(Copy::item(Fs::encodeName(old), Fs::encodeName(own)));
  };
  auto swap = [&] {
    if (!runs_ok(QStringLiteral("/bin/sh"),
                 QStringList{QStringLiteral("-c"), Updater::swapScript(), QStringLiteral("sh")} +
                     Updater::swapArguments(own, fresh, true)))
      return false;
    return Updater::version(QUrl::fromLocalFile(own)) == 202612261400 && !QFile::exists(Updater::notePath(own));
  };
  const QString copied = w + QStringLiteral("/copied");
  auto cp = [&] { return runs_ok(QStringLiteral("cp"), {QStringLiteral("-a"), fresh, copied}); };
  std::vector<double> swapMs, cpMs;
  for (int i = 0; i <= runs; ++i) {
    if (!reset()) return 1;
    Copy::removeTree(Fs::encodeName(copied));
    const double a = timed(swap);
    const double b = timed(cp);
    if (i == 0) continue;  // warming
    swapMs.push_back(a);
    cpMs.push_back(b);
  }
  const double sw = median(swapMs), c = median(cpMs);
  std::printf("swap: script %.1f ms, cp -a %.1f ms, ratio %.2f (goal <= 2)\n", sw, c, sw / c);
  return 0;
}
