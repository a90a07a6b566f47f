// The first screen from launch: Zaruruz started with --open on a folder of 300 photographs of
// 4000 x 3000 pixels, none of them in the page cache and no thumbnail cache, until every
// visible picture is drawn; against vipsthumbnail --size 520 of just the visible files, split
// over the cores this bench may use, the files dropped from the page cache again. Both on one
// virtual screen of 2560 x 1440 (Xvfb). One untimed launch of each first, so that neither pays
// for loading its program and libraries cold; then three rounds, interleaved. The pictures are
// made once and kept in $ZR_FIRSTSCREEN (default /tmp/zaruruz-firstscreen) for later runs; a
// lock beside them keeps two of these benches from reading them at once.
#include <vips/vips.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "../common/Timing.h"
#include "media/Vips.h"

namespace {

constexpr int count = 300, width = 4000, height = 3000, rounds = 3;

QString name(int i) { return QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QChar('0')); }

// A photograph-like picture: soft gradients under fine noise, which JPEG cannot squeeze much
// (about the size a camera writes).
void photo(const QString& path, int seed) {
  VipsImage *xy = nullptr, *scaled = nullptr, *noise = nullptr, *all = nullptr, *rgb = nullptr;
  const double scale[] = {255.0 / width, 255.0 / height};
  const double offset[] = {double(seed * 7 % 255), 0};
  if (vips_xyz(&xy, width, height, nullptr) != 0 || vips_linear(xy, &scaled, scale, offset, 2, nullptr) != 0 ||
      vips_gaussnoise(&noise, width, height, "mean", 128.0, "sigma", 18.0, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  VipsImage* bands[] = {scaled, noise};
  if (vips_bandjoin(bands, &all, 2, nullptr) != 0 || vips_cast_uchar(all, &rgb, nullptr) != 0)
    qFatal("photo: %s", vips_error_buffer());
  const QString part = path + ".part";
  if (vips_jpegsave(rgb, QFile::encodeName(part).constData(), "Q", 90, nullptr) != 0)
    qFatal("save: %s", vips_error_buffer());
  for (VipsImage* i : {xy, scaled, noise, all, rgb}) g_object_unref(i);
  // Written through to the disk, or the page cache could not let go of it.
  const int fd = ::open(QFile::encodeName(part).constData(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) qFatal("fsync %s", qPrintable(part));
  ::close(fd);
  if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
    qFatal("rename %s", qPrintable(path));
}

void makePhotos(const QString& dir) {
  QDir().mkpath(dir);
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency() / 2); ++t)
    workers.emplace_back([&] {
      for (int i; (i = next++) < count;)
        if (!QFile::exists(dir + '/' + name(i))) photo(dir + '/' + name(i), i);
    });
  for (auto& w : workers) w.join();
  // One modification time for all: the gallery shows the newest first and breaks ties by name,
  // so the pictures on its first screen are the first by name, the ones the peer is given.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1767268800, 0}};
  for (int i = 0; i < count; ++i)
    if (::utimensat(AT_FDCWD, QFile::encodeName(dir + '/' + name(i)).constData(), times, 0) != 0)
      qFatal("utimensat %s", qPrintable(name(i)));
}

// The cores this process may run on (the bench slot's), which the peer is spread over as
// Zaruruz spreads its own work; hardware_concurrency() counts every core of the machine.
int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return int(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, CPU_COUNT(&set));
}

// Kilobytes of the pictures in the page cache (mincore of a mapping reads nothing in).
qint64 residentKb(const QString& dir) {
  const long page = ::sysconf(_SC_PAGESIZE);
  qint64 pages = 0;
  for (int i = 0; i < count; ++i) {
    const int fd = ::open(QFile::encodeName(dir + '/' + name(i)).constData(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) qFatal("open %s", qPrintable(name(i)));
    const size_t size = size_t(st.st_size);
    void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
      std::vector<unsigned char> in((size + size_t(page) - 1) / size_t(page));
      if (::mincore(map, size, in.data()) == 0)
        for (unsigned char c : in) pages += c & 1;
      ::munmap(map, size);
    }
    ::close(fd);
  }
  return pages * page / 1024;
}

// Drops the files from the page cache and checks that none of them is left there.
void drop(const QString& dir) {
  for (int i = 0; i < count; ++i) {
    const int fd = ::open(QFile::encodeName(dir + '/' + name(i)).constData(), O_RDONLY);
    if (fd < 0) qFatal("open %s", qPrintable(name(i)));
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  if (const qint64 kb = residentKb(dir); kb > 0) qFatal("%lld KB of the pictures stay in the page cache", kb);
}

struct Launch {
  double window = -1;  // first window shown
  double drawn = -1;   // every visible picture drawn
  int visible = 0;
};

// Zaruruz from launch to its "every visible picture drawn" line, settings and caches fresh.
Launch zaruruz(const QString& dir, const QString& display) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_CACHE_HOME", home.filePath("cache"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", display);
  QProcess p;
  p.setProcessEnvironment(env);
  p.setReadChannel(QProcess::StandardError);
  QElapsedTimer t;
  t.start();
  p.start(QStringLiteral(ZR_ZARURUZ), {"--test", "--quiet", "--timing", "--open", dir});
  Launch out;
  QByteArray seen;
  static const QRegularExpression drawn(QStringLiteral("every visible picture drawn \\((\\d+) on screen\\)"));
  while (t.elapsed() < 120000 && out.drawn < 0) {
    if (!p.waitForReadyRead(1000)) {
      if (p.state() == QProcess::NotRunning) break;
      continue;
    }
    const double now = Timing::ms(t);
    seen += p.readAllStandardError();
    if (out.window < 0 && seen.contains("first window shown")) out.window = now;
    if (const auto m = drawn.match(QString::fromUtf8(seen)); m.hasMatch()) {
      out.drawn = now;
      out.visible = m.captured(1).toInt();
    }
  }
  p.kill();
  p.waitForFinished(5000);
  if (out.drawn < 0) qFatal("Zaruruz never drew its first screen:\n%s", seen.constData());
  return out;
}

// vipsthumbnail of the first `visible` files, one process per core, until the last ends.
double peer(const QString& dir, int visible) {
  QTemporaryDir out;
  std::vector<QStringList> shares(size_t(std::min(cores(), visible)));
  for (int i = 0; i < visible; ++i) shares[size_t(i) % shares.size()] << dir + '/' + name(i);
  std::vector<std::unique_ptr<QProcess>> running;
  QElapsedTimer t;
  t.start();
  for (const QStringList& files : shares) {
    auto p = std::make_unique<QProcess>();
    p->start("/usr/bin/vipsthumbnail", QStringList{"--size", "520", "-o", out.filePath("%s.jpg")} + files);
    running.push_back(std::move(p));
  }
  for (auto& p : running)
    if (!p->waitForFinished(120000) || p->exitCode() != 0)
      qFatal("vipsthumbnail failed: %s", p->readAllStandardError().constData());
  return Timing::ms(t);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Vips::start();
  vips_concurrency_set(1);
  const QString dir = qEnvironmentVariableIsSet("ZR_FIRSTSCREEN") ? qEnvironmentVariable("ZR_FIRSTSCREEN")
                                                                  : QStringLiteral("/tmp/zaruruz-firstscreen");
  // Another of these benches reading or dropping the same pictures would warm or chill them.
  const int lock = ::open(QFile::encodeName(dir + ".lock").constData(), O_RDWR | O_CREAT, 0644);
  if (lock < 0) qFatal("cannot open the lock beside %s", qPrintable(dir));
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "waiting for another first-screen bench to finish\n");
    if (::flock(lock, LOCK_EX) != 0) qFatal("cannot lock %s", qPrintable(dir));
  }
  makePhotos(dir);

  // One virtual screen for every launch, so that no launch waits for a server to start.
  QProcess xvfb;
  xvfb.start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "2560x1440x24", "-nolisten", "tcp"});
  if (!xvfb.waitForReadyRead(10000)) qFatal("Xvfb did not start");
  const QString display = ":" + QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();

  // Both programs and their libraries in memory before anything is timed; only the pictures
  // are cold in the rounds.
  peer(dir, zaruruz(dir, display).visible);

  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    drop(dir);
    const Launch ours = zaruruz(dir, display);
    drop(dir);
    const double theirs = peer(dir, ours.visible);
    ratios.push_back(ours.drawn / theirs);
    std::printf("round %d: Zaruruz %7.1f ms to every visible picture drawn (%d on screen; window at %.1f ms),"
                " vipsthumbnail of those on %d cores %7.1f ms: ratio %.2f\n",
                r + 1, ours.drawn, ours.visible, ours.window, cores(), theirs, ours.drawn / theirs);
    std::fflush(stdout);
  }
  std::printf("first screen from launch, cold: median ratio %.2f (goal: at most 1.2)\n", Timing::median(ratios));
  xvfb.terminate();
  xvfb.waitForFinished(5000);
  return 0;
}
