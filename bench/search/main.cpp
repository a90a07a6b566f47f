// The gallery's name search and newest-media search on a tree of 100,000 files, against
// find(1) answering the same question. Each round starts without kept scans.
#include "../common/Timing.h"
#include "files/Spotlight.h"
#include "platform/Fs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a fixed shell text with the tree's root as $1; gives the number of lines it printed.
int shell(const QString& text, const QString& root) {
  QProcess p;
  p.start("/bin/sh", {"-c", text, "sh", root});
  p.waitForFinished(-1);
  return int(p.readAllStandardOutput().count('\n'));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch;
  const QString root = scratch.path() + "/Work";
  const QByteArray rootBytes = Fs::encodeName(root);
  ::mkdir(rootBytes.constData(), 0755);

  // 20 clients × 4 years × 5 shoots = 400 folders three deep (plus their 100 parents), 250
  // files each: pictures, videos and documents, changed over the last year.
  std::mt19937 random(7);
  const char* kinds[] = {".jpg", ".jpg", ".jpg", ".png", ".heic", ".mov", ".mp4", ".pdf", ".docx", ".txt"};
  const char* words[] = {"Portrait", "Studio", "Beach", "Summer Holiday", "Client", "Retouch", "Draft", "Final"};
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  int files = 0;
  std::vector<std::pair<qint64, bool>> stamps;  // (modification time, is media)
  for (int c = 0; c < 20; ++c) {
    const QByteArray client = rootBytes + "/Client " + QByteArray::number(c);
    ::mkdir(client.constData(), 0755);
    for (int y = 0; y < 4; ++y) {
      const QByteArray year = client + "/" + QByteArray::number(2023 + y);
      ::mkdir(year.constData(), 0755);
      for (int s = 0; s < 5; ++s) {
        const QByteArray shoot = year + "/Shoot " + QByteArray::number(s);
        ::mkdir(shoot.constData(), 0755);
        for (int f = 0; f < 250; ++f) {
          const char* ext = kinds[random() % 10];
          const QByteArray name = shoot + "/" + words[random() % 8] + " " + QByteArray::number(f) + ext;
          const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
          if (fd >= 0) ::close(fd);
          const qint64 when = now - qint64(random() % (365 * 86400));
          const struct timespec times[2] = {{when, 0}, {when, 0}};
          ::utimensat(AT_FDCWD, name.constData(), times, 0);
          const bool media = strcmp(ext, ".pdf") && strcmp(ext, ".docx") && strcmp(ext, ".txt");
          stamps.push_back({when, media});
          ++files;
        }
      }
    }
  }

  // The query's own timing lines, to see what part of each search the scan and match take.
  QStringList timings;
  Spotlight::setLog([&timings](const QString& line) { timings << line; });

  // --- a two-word name ---
  std::size_t named = 0;
  const double ours = Timing::medianMs(
      5, [&] { named = Spotlight::named("summer holiday", root).size(); }, [] { Spotlight::forgetScans(); });
  const QString namedQuery = timings.isEmpty() ? QString() : timings.last();
  int foundNamed = 0;
  const double theirs =
      Timing::medianMs(5, [&] { foundNamed = shell("find \"$1\" -iname '*summer*' -iname '*holiday*'", root); });

  // --- the newest 150 media ---
  std::vector<qint64> media;
  for (const auto& [when, isMedia] : stamps)
    if (isMedia) media.push_back(when);
  std::sort(media.rbegin(), media.rend());
  const qint64 since = media[149] - 1;  // just before the 150th newest
  std::size_t newest = 0;
  const double oursNewest = Timing::medianMs(
      5, [&] { newest = Spotlight::newestMedia(root, 150).size(); }, [] { Spotlight::forgetScans(); });
  const QString newestQuery = timings.isEmpty() ? QString() : timings.last();
  int foundNewest = 0;
  const QString pipeline =
      QString("find \"$1\" -type f \\( -iname '*.jpg' -o -iname '*.png' -o -iname '*.heic' -o -iname '*.mov'"
              " -o -iname '*.mp4' \\) -newermt @%1 -printf '%T@ %p\\n' | sort -rn | head -150")
          .arg(since);
  const double theirsNewest = Timing::medianMs(5, [&] { foundNewest = shell(pipeline, root); });

  std::printf("tree of %d files in 500 folders, changed over a year\n", files);
  std::printf("Spotlight::named \"summer holiday\"  %8.1f ms  (%zu hits, median of 5)\n", ours, named);
  std::printf("  of which the last query            (%s)\n", qPrintable(namedQuery));
  std::printf("find -iname                        %8.1f ms  (%d hits, median of 5)\n", theirs, foundNamed);
  std::printf("ratio                              %8.2f     (goal <= 1.0)\n", ours / theirs);
  std::printf("Spotlight::newestMedia 150         %8.1f ms  (%zu items, median of 5)\n", oursNewest, newest);
  std::printf("  of which the last query            (%s)\n", qPrintable(newestQuery));
  std::printf("find -newermt | sort | head        %8.1f ms  (%d lines, median of 5)\n", theirsNewest, foundNewest);
  std::printf("ratio                              %8.2f     (goal <= 1.5)\n", oursNewest / theirsNewest);
  return named > 0 && newest == 150 ? 0 : 1;
}
