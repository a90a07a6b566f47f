// The capture steps: the PNG they write, its size, and the lines they print.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Launch.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The window size of a "panes" line.
QString windowSize(const QString& panes) {
  // Both sides of the match matter: "PANES 2 window 900x700 " followed by more text gives
  // "900x700", while a line of another shape gives an empty string, not an error.
  static const QRegularExpression size(QStringLiteral("^PANES \\d+ window (\\d+x\\d+) "));
  return size.match(panes).captured(1);
}

// Uses the same "WIDTHxHEIGHT" form as windowSize, so a picture and a "panes" line can be compared
// as plain strings.
QString sizeOf(const QImage& image) { return QStringLiteral("%1x%2").arg(image.width()).arg(image.height()); }

}  // namespace

// The "panes" step supplies the expected size, so no window size is fixed here: the printed line
// and the PNG itself must both agree with it.
TEST(Captures, ShotWritesAPngOfTheWindowAtItsPixelSize) {
  Home h;
  const QString png = h.dir.path() + QStringLiteral("/pane.png");
  const QString nowhere = h.dir.path() + QStringLiteral("/missing/pane.png");
  const Launch run = h.run(QStringLiteral("panes; shot %1; shot %2; quit").arg(png, nowhere));
  // One line comes before the script's own, then one for each of "panes" and the two shots. The
  // lines are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(run.lines.size(), 4) << joined(run.lines);
  const QString size = windowSize(run.lines[1]);
  ASSERT_FALSE(size.isEmpty()) << run.lines[1].toStdString();
  EXPECT_EQ(run.lines[2], QStringLiteral("shot %1 %2").arg(png, size));
  const QImage written(png);
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(sizeOf(written), size);
  // A folder that does not exist still gets its line; nothing is written, and no scratch file
  // is left beside the picture either.
  EXPECT_EQ(run.lines[3], QStringLiteral("shot %1 %2").arg(nowhere, size));
  EXPECT_FALSE(QFileInfo::exists(nowhere));
  // QDir::Hidden is needed for a scratch name that starts with a dot to be found as well.
  EXPECT_EQ(QDir(h.dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST(Captures, AShotThatCannotBeWrittenLeavesNoOlderPictureBehind) {
  // The name is 240 + 4 = 244 bytes long; with the usual limit of 255 bytes for a file name, only
  // 11 are left for anything added to it.
  Home h;
  // A name so long that no scratch name beside it fits, where an older capture lies.
  const QString png = h.dir.path() + QLatin1Char('/') + QString(240, QLatin1Char('p')) + QStringLiteral(".png");
  {
    QImage old(4, 4, QImage::Format_RGB32);
    old.fill(Qt::red);
    ASSERT_TRUE(old.save(png, "PNG"));
  }
  const Launch run = h.run(QStringLiteral("shot %1; shot %2/again.png; quit").arg(png, h.dir.path()));
  ASSERT_EQ(run.lines.size(), 3) << joined(run.lines);
  // Only the start of the line is compared, since this script has no "panes" step to take the size
  // from.
  EXPECT_TRUE(run.lines[1].startsWith(QStringLiteral("shot ") + png + QLatin1Char(' ')));
  // The older picture must be gone, or a driver could take it for the result of this run.
  EXPECT_FALSE(QFileInfo::exists(png));
  // The same run writes where it can.
  EXPECT_FALSE(QImage(h.dir.path() + QStringLiteral("/again.png")).isNull());
}

TEST(Captures, ScreenListsOurWindowsAndSaysWhenThereIsNoScreenPicture) {
  Home h;
  const QString png = h.dir.path() + QStringLiteral("/screen.png");
  const Launch run = h.run(QStringLiteral("panes; screen %1; quit").arg(png));
  ASSERT_EQ(run.lines.size(), 4) << joined(run.lines);
  // The window list gives a width alone, so "900x700" is cut at the "x" to "900".
  const QString width = windowSize(run.lines[1]).section(QLatin1Char('x'), 0, 0);
  EXPECT_EQ(run.lines[2], QStringLiteral("OWN WINDOWS ON SCREEN layer 0 ") + width);
  // The offscreen platform has no screen to take a picture of.
  EXPECT_EQ(run.lines[3], QStringLiteral("no capture"));
  EXPECT_FALSE(QFileInfo::exists(png));
}

TEST(Captures, ScreenTakesTheAreaUnderTheWindowOnAnXServer) {
  if (!QFileInfo(QStringLiteral("/usr/bin/xvfb-run")).isExecutable()) GTEST_SKIP() << "no xvfb-run";
  Home h;
  const QString png = h.dir.path() + QStringLiteral("/screen.png");
  Launch::Options x;
  x.xvfb = true;
  const Launch run = h.run(QStringLiteral("panes; screen %1; quit").arg(png), x);
  // "screen" prints two lines, the window list and then its result, which with the first line and
  // "panes" makes four.
  ASSERT_EQ(run.lines.size(), 4) << joined(run.lines) << run.errors.toStdString();
  const QString size = windowSize(run.lines[1]);
  EXPECT_EQ(run.lines[2], QStringLiteral("OWN WINDOWS ON SCREEN layer 0 ") + size.section(QLatin1Char('x'), 0, 0));
  EXPECT_EQ(run.lines[3], QStringLiteral("screen %1 %2").arg(png, size));
  const QImage written(png);
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(sizeOf(written), size);
}

// Each target is checked twice: by the line its shot prints, and by what is on disk afterwards.
TEST(Captures, AShotNeverReplacesWhatIsNotARegularFile) {
  Home h;
  const QString fifo = h.dir.path() + QStringLiteral("/pipe.png");
  const QString folder = h.dir.path() + QStringLiteral("/folder.png");
  const QString target = h.dir.path() + QStringLiteral("/target.txt");
  const QString link = h.dir.path() + QStringLiteral("/link.png");
  // Opening a pipe for writing blocks while it has no reader, so a shot that tried it would hang
  // and the script would not reach its later lines.
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkdir(folder));
  {
    // The inner scope closes the file, so "mine" is on disk before the application starts.
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("mine");
  }
  ASSERT_TRUE(QFile::link(target, link));
  const Launch run = h.run(QStringLiteral("shot %1; shot %2; shot %3; quit").arg(fifo, folder, link));
  ASSERT_EQ(run.lines.size(), 4) << joined(run.lines);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(run.lines[i], QStringLiteral("capture failed")) << i;
  struct stat st {};
  // lstat looks at the name itself without following a link.
  ASSERT_EQ(::lstat(fifo.toUtf8().constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // A link can be lost in two ways, by being replaced or by being written through; this check
  // covers the first and the target's text below the second.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  QFile t(target);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  EXPECT_EQ(t.readAll(), QByteArray("mine"));
}
