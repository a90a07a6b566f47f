// Copy speed of FileActions against cp -a, in one run: a 1 GiB file and a tree of 10,000 small
// files, within one file system and onto another (a tmpfs mounted for the run when we are root,
// else /dev/shm). The two take turns, five runs each; prints the best run of each and the ratio
// ours / cp.
//
//   bench_copy [work folder]     (default: the temporary folder)
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "actions/FileActions.h"
#include "platform/Copy.h"

extern char** environ;

namespace {

constexpr qint64 bigSize = qint64(1) << 30;
constexpr int smallFiles = 10000;
constexpr int runs = 5;

bool makeBig(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray block(1 << 20, 0);
  for (qint64 i = 0; i < bigSize / block.size(); ++i) {
    for (int j = 0; j < block.size(); j += 4096)  // no two blocks alike, nothing sparse
      std::snprintf(block.data() + j, 32, "%lld:%d", static_cast<long long>(i), j);
    if (f.write(block) != block.size()) return false;
  }
  return f.flush();
}

bool makeTree(const QString& root) {
  for (int i = 0; i < smallFiles; ++i) {
    const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i / 1000).arg((i / 100) % 10);
    if (i % 100 == 0 && !QDir().mkpath(folder)) return false;
    QFile f(QStringLiteral("%1/f%2.jpg").arg(folder).arg(i));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray(512 + (i * 37) % 7680, char('a' + i % 26)));
  }
  return true;
}

bool cpA(const QString& from, const QString& to) {
  const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
  char* argv[] = {const_cast<char*>("/bin/cp"),     const_cast<char*>("-a"),          const_cast<char*>("--"),
                  const_cast<char*>(a.constData()), const_cast<char*>(b.constData()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/cp", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One timed copy into folder/copy (settled with sync first, removed afterwards untimed);
// -1 when it failed.
double once(const std::function<bool(const QString&, const QString&)>& copy, const QString& from,
            const QString& folder) {
  const QString to = folder + QStringLiteral("/copy");
  ::sync();
  QElapsedTimer t;
  t.start();
  const bool ok = copy(from, to);
  const double ms = double(t.nsecsElapsed()) / 1e6;
  Copy::removeTree(QFile::encodeName(to));
  if (!ok) std::fprintf(stderr, "copy of %s failed\n", qPrintable(from));
  return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
  QTemporaryDir work(base + QStringLiteral("/bench-copy-XXXXXX"));
  if (!work.isValid()) {
    std::fprintf(stderr, "cannot make a work folder in %s\n", qPrintable(base));
    return 1;
  }
  const QString src = work.path() + QStringLiteral("/src");
  QDir().mkpath(src);
  std::printf("making a 1 GiB file and %d small files in %s…\n", smallFiles, qPrintable(work.path()));
  std::fflush(stdout);
  if (!makeBig(src + QStringLiteral("/big.bin")) || !makeTree(src + QStringLiteral("/tree"))) {
    std::fprintf(stderr, "cannot make the sources\n");
    return 1;
  }

  // The other file system: a tmpfs of our own when we may mount, else /dev/shm.
  QString other = work.path() + QStringLiteral("/other");
  QDir().mkpath(other);
  bool mounted = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(other).constData(), "tmpfs", 0, "size=3g") == 0;
  QTemporaryDir shm(QStringLiteral("/dev/shm/bench-copy-XXXXXX"));
  if (!mounted) {
    if (!shm.isValid()) {
      std::fprintf(stderr, "no second file system: not root, and /dev/shm is not there\n");
      return 1;
    }
    other = shm.path();
  }
  const QString same = work.path() + QStringLiteral("/same");
  QDir().mkpath(same);

  auto ours = [](const QString& from, const QString& to) {
    try {
      const QUrl made = FileActions::copy(QUrl::fromLocalFile(from), QUrl::fromLocalFile(QFileInfo(to).path()),
                                          QFileInfo(to).fileName());
      return made.toLocalFile() == to;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", qPrintable(FileActions::plain(e)));
      return false;
    }
  };

  struct Row {
    const char* what;
    QString from;
    const char* where;
    QString folder;
  };
  const Row rows[] = {
      {"1 GiB file", src + QStringLiteral("/big.bin"), "same file system", same},
      {"10,000 files", src + QStringLiteral("/tree"), "same file system", same},
      {"1 GiB file", src + QStringLiteral("/big.bin"), "other file system", other},
      {"10,000 files", src + QStringLiteral("/tree"), "other file system", other},
  };
  std::printf("\n%-14s %-18s %14s %14s %8s\n", "what", "where", "FileActions ms", "cp -a ms", "ratio");
  bool allWithin = true;
  for (const Row& row : rows) {
    double theirs = 1e18, mine = 1e18;
    for (int r = 0; r < runs; ++r) {
      // Who goes first changes every run, so neither always meets a fresher cache.
      double a, b;
      if (r % 2) {
        b = once(ours, row.from, row.folder);
        a = once(cpA, row.from, row.folder);
      } else {
        a = once(cpA, row.from, row.folder);
        b = once(ours, row.from, row.folder);
      }
      if (a < 0 || b < 0) return 1;
      theirs = std::min(theirs, a);
      mine = std::min(mine, b);
    }
    const double ratio = mine / theirs;
    allWithin = allWithin && ratio <= 1.05;
    std::printf("%-14s %-18s %14.1f %14.1f %8.3f\n", row.what, row.where, mine, theirs, ratio);
    std::fflush(stdout);
  }
  std::printf("\ngoal: every ratio <= 1.05: %s\n", allWithin ? "met" : "not met");
  if (mounted) ::umount2(QFile::encodeName(other).constData(), MNT_DETACH);
  return 0;
}
