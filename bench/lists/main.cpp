// The lists' speed goals: a folder column of 5,000 subfolders until every count is shown,
// beside find(1) walking the same two levels; and a click in a list of 5,000 rows until it
// has painted again, beside the same list with 50 rows (the cost must not grow with rows off
// screen): the list alone, clicked at its end, and a click in the pane's own file list.
#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../common/Stalls.h"
#include "../common/Timing.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "kit/Theme.h"
#include "platform/Fs.h"
#include "views/ListScroll.h"

namespace {

using Timing::median;

void click(QWidget* list, const QPointF& at) {
  QMouseEvent down(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, at, list->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list, &down);
  QApplication::sendEvent(list, &up);
}

std::vector<ListRow> fileRows(int n, int chosen) {
  std::vector<ListRow> rows;
  rows.reserve(size_t(n));
  const QPixmap icon = Theme::icon(QStringLiteral("doc.text"), 14);
  const QPixmap white = Theme::icon(QStringLiteral("doc.text"), 14, QColor(Qt::white));
  for (int i = 0; i < n; ++i)
    rows.push_back(ListRow{.id = QString("/bench/file %1.txt").arg(i),
                           .title = QString("file %1.txt").arg(i),
                           .style = i == chosen ? ListRow::Style::accent : ListRow::Style::plain,
                           .height = 27,
                           .icon = icon,
                           .iconOn = white});
  return rows;
}

// The median time of a click on a visible row until the list has painted again. The list is
// scrolled to its end, so the rows off screen lie above the clicked ones; the owner answers as
// the pane's file list does, restyling the row it chose before and the clicked one; the whole
// visible area is painted again, the scroller over it included.
double repaintAfterClick(int n) {
  ListScroll scroll;
  scroll.resize(260, 800);
  ListView* list = scroll.list();
  list->setRows(fileRows(n, -1));
  QString chosen;
  list->click = [&](ListRow row, std::optional<Qt::KeyboardModifiers>) {
    std::vector<std::pair<QString, ListRow::Style>> styles;
    if (!chosen.isEmpty()) styles.emplace_back(chosen, ListRow::Style::plain);
    styles.emplace_back(row.id, ListRow::Style::accent);
    chosen = row.id;
    if (!list->restyle(styles)) std::fprintf(stderr, "a clicked row was not found again\n");
  };
  scroll.show();
  QApplication::processEvents();
  scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
  QApplication::processEvents();
  std::vector<double> paints;
  for (int k = 0; k < 50; ++k) {
    const QPointF at = list->rect(n - 1 - k % 20).center();
    QElapsedTimer t;
    t.start();
    click(list, at);
    scroll.viewport()->repaint();
    paints.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  return median(paints);
}

// The median time of a click on a visible row of a pane's file list (a folder of n text files
// with the Pictures filter on, so every file is a row) until the pane has answered and the
// list has painted again.
double clickInFileList(int n, const QString& dir) {
  Browser pane(Place::folder(QUrl::fromLocalFile(dir)), false);
  pane.view()->resize(1200, 900);
  pane.view()->show();
  auto waitIdle = [&] {
    QElapsedTimer t;
    t.start();
    while (!pane.idle() && t.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 2);
  };
  waitIdle();
  Commands::run(pane, Commands::Id::showPictures);
  waitIdle();
  QApplication::processEvents();
  ListView* list = pane.files()->list();
  const int first = 2;  // after the rule and the header
  if (int(list->rows().size()) != n + first) {
    std::fprintf(stderr, "the file list shows %zu rows, not %d\n", list->rows().size(), n + first);
    return -1;
  }
  std::vector<double> wholes;
  for (int k = 0; k < 50; ++k) {
    const QPointF at = list->rect(first + k % 10).center();
    QElapsedTimer t;
    t.start();
    click(list, at);
    pane.files()->viewport()->repaint();
    wholes.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  return median(wholes);
}

// Time from showing one folder among 5,000 siblings of 10 entries each until the column
// shows every sibling's count; the longest main-thread turn after the pane is made goes into
// stall (ms).
double countsShown(const QString& shown, double* stall = nullptr) {
  QElapsedTimer t;
  t.start();
  Browser pane(Place::folder(QUrl::fromLocalFile(shown)), false);
  // From the first turn after the pane is made, which is what the read and the counts are left to.
  Stalls stalls;
  stalls.start();
  auto done = [&] {
    const auto& rows = pane.column().folders()->list()->rows();
    if (rows.size() < 5000) return false;
    for (const ListRow& r : rows)
      if (!r.count) return false;
    return true;
  };
  while (!done()) {
    if (t.elapsed() > 120000) return -1;
    QApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  const double took = double(t.nsecsElapsed()) / 1e6;
  stalls.stop();
  if (stall) *stall = double(stalls.longest) / 1e6;
  return took;
}

// find(1) over the same two levels, counting its lines with wc(1).
double findTwoLevels(const QString& dir, qint64* lines) {
  QElapsedTimer t;
  t.start();
  QProcess sh;
  // The folder is a positional parameter, never part of the command text.
  sh.start(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"), QStringLiteral("find \"$1\" -mindepth 1 -maxdepth 2 | wc -l"), QStringLiteral("sh"), dir});
  sh.waitForFinished(-1);
  *lines = sh.readAllStandardOutput().trimmed().toLongLong();
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Test mode, with settings in the scratch folder: the panes remember nothing of this run.
  QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + "/config"));
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  args.push_back(test);
  int count = int(args.size());
  QApplication app(count, args.data());

  // 5,000 folders of 10 entries each (8 files, 2 folders).
  const QString top = scratch.path() + "/shoots";
  const QByteArray root = Fs::encodeName(top);
  ::mkdir(root.constData(), 0755);
  for (int i = 0; i < 5000; ++i) {
    const QByteArray d = root + '/' + Fs::encodeName(QString("Shoot %1").arg(i, 4, 10, QChar('0')));
    ::mkdir(d.constData(), 0755);
    for (int k = 0; k < 8; ++k) {
      const int fd = ::open((d + "/IMG_" + QByteArray::number(k) + ".jpg").constData(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) ::close(fd);
    }
    ::mkdir((d + "/raw").constData(), 0755);
    ::mkdir((d + "/edits").constData(), 0755);
  }
  const QString shown = top + "/Shoot 0000";

  qint64 lines = 0;
  findTwoLevels(top, &lines);  // warm the caches for both
  countsShown(shown);
  std::vector<double> ours, peer, stalls;
  for (int k = 0; k < 5; ++k) {
    double stall = 0;
    ours.push_back(countsShown(shown, &stall));
    stalls.push_back(stall);
    peer.push_back(findTwoLevels(top, &lines));
  }
  const double a = median(ours), b = median(peer);
  std::printf(
      "every count shown for 5000 folders: %.1f ms; find -mindepth 1 -maxdepth 2 | wc -l (%lld lines): %.1f ms; "
      "ratio %.2f (goal <= 1.5)\n",
      a, (long long)lines, b, a / b);
  std::printf("longest main-thread turn while the column read and counted (the most of 5): %.1f ms (goal <= 16 ms)\n",
              *std::max_element(stalls.begin(), stalls.end()));

  repaintAfterClick(5000);  // warm fonts, icons and the allocator
  repaintAfterClick(50);
  const double big = repaintAfterClick(5000);
  const double small = repaintAfterClick(50);
  std::printf("click to repainted at the end of a list (median of 50): 5000 rows %.3f ms, 50 rows %.3f ms, ratio %.2f "
              "(goal <= 1.2)\n",
              big, small, big / small);

  // Folders of 5,000 and 50 text files.
  auto textFiles = [&](int n) {
    const QString dir = scratch.path() + QString("/text %1").arg(n);
    const QByteArray d = Fs::encodeName(dir);
    ::mkdir(d.constData(), 0755);
    for (int i = 0; i < n; ++i) {
      const int fd = ::open((d + "/note " + QByteArray::number(i) + ".txt").constData(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) ::close(fd);
    }
    return dir;
  };
  const QString many = textFiles(5000), few = textFiles(50);
  clickInFileList(5000, many);  // warm
  const double paneBig = clickInFileList(5000, many);
  const double paneSmall = clickInFileList(50, few);
  std::printf("click to painted in the pane's file list (median of 50): 5000 rows %.3f ms, 50 rows %.3f ms, "
              "ratio %.2f (goal <= 1.2)\n",
              paneBig, paneSmall, paneBig / paneSmall);
  return 0;
}
