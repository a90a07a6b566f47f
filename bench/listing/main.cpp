// Folder reading against find(1) on a folder of 50,000 entries, and the Finder order of
// 100,000 names.
#include "../common/Timing.h"
#include "files/Listing.h"
#include "platform/Collation.h"
#include "platform/Fs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Timing::medianMs;

// The markers are filled one after another, so an empty ext simply ends the name at the number:
// "Shoot", 12 and "" give "Shoot 12". A stem must hold no % marker of its own, or a later arg
// would fill it.
QString name(int i, const char* stem, const char* ext) {
  return QString("%1 %2%3").arg(QLatin1String(stem)).arg(i).arg(QLatin1String(ext));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch;
  const QString dir = scratch.path() + "/folder";
  const QByteArray root = Fs::encodeName(dir);
  ::mkdir(root.constData(), 0755);
  // O_EXCL makes a repeated name fail instead of reopening the file, and a failed creation is
  // skipped without a word; it shows only as a printed entry count below 50000.
  auto makeFile = [&](const QString& n) {
    int fd = ::open((root + '/' + Fs::encodeName(n)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) ::close(fd);
  };
  for (int i = 0; i < 40000; ++i) makeFile(name(i, "IMG", ".jpg"));
  for (int i = 0; i < 5000; ++i) ::mkdir((root + '/' + Fs::encodeName(name(i, "Shoot", ""))).constData(), 0755);
  for (int i = 0; i < 5000; ++i) makeFile(name(i, "notes", ".txt"));

  Listing::Result result = Listing::read(dir);  // warm the caches
  const double listing = medianMs(5, [&] { result = Listing::read(dir); });
  const std::size_t listed = result.folders.size() + result.media.size() + result.files.size();

  // Printing %s and %T@ makes find look up each entry's size and time, not just its name. The
  // output is discarded so that no reading of it is timed, and -1 lifts QProcess's default limit
  // of 30 s.
  auto runFind = [&] {
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start("find", {dir, "-mindepth", "1", "-maxdepth", "1", "-printf", "%y %s %T@ %f\n"});
    find.waitForFinished(-1);
  };
  runFind();
  const double found = medianMs(5, runFind);

  std::printf("folder of %zu entries (40000 .jpg, 5000 folders, 5000 other files)\n", listed);
  std::printf("Listing::read   %8.1f ms  (warm, median of 5)\n", listing);
  std::printf("find            %8.1f ms  (warm, median of 5)\n", found);
  // Below 1 the listing is the faster: 35 ms against 50 ms gives 0.70, just within the goal.
  std::printf("ratio           %8.2f    (goal <= 0.70)\n", listing / found);

  // 100,000 names in mixed case with numbers, as a big search result would hold.
  std::vector<QString> names;
  std::vector<QByteArray> paths;
  auto* random = QRandomGenerator::global();
  const char* stems[] = {"IMG", "img", "Shot", "DSC", "Holiday", "café", "Ölberg", "Client Brief"};
  for (int i = 0; i < 100000; ++i) {
    // Eight stems and 20000 numbers allow 160000 names, so 100000 draws are bound to repeat some
    // and the ordering meets ties.
    names.push_back(QString("%1 %2.jpg").arg(QString::fromUtf8(stems[random->bounded(8)])).arg(random->bounded(20000)));
    // paths[i] must stay the path of names[i]; the folder cycles through 97, so i = 100 lands in
    // /p3/.
    paths.push_back(Fs::encodeName(QString("/p%1/").arg(i % 97) + names.back()));
  }
  std::vector<std::size_t> order;
  const double ordering = medianMs(5, [&] { order = Collation::order(names, paths); });
  std::printf("Finder order of 100000 names %6.1f ms  (median of 5; goal < 150 ms)\n", ordering);
  return order.size() == names.size() ? 0 : 1;
}
