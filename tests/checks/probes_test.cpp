// The probing steps over a small folder: what exists, what a folder lists, and the Bin and
// write probes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

#include "Launch.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

}  // namespace

TEST(ProbeSteps, ThereAndLsReportWhatIsOnDisk) {
  Home h;
  for (const char* name : {"/.DS_Store", "/b.txt", "/A.jpg", "/pics/_z.png", "/pics/Z.png"})
    touch(h.fx + QLatin1String(name));
  ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(h.fx + "/dangling").constData()), 0);
  struct Case {
    QString step;
    QString line;
  };
  const Case cases[] = {
      {"there " + h.fx + "/b.txt", "THERE " + h.fx + "/b.txt: true"},
      {"there " + h.fx + "/gone.txt", "THERE " + h.fx + "/gone.txt: false"},
      // The link itself is there, though what it names is not.
      {"there " + h.fx + "/dangling", "THERE " + h.fx + "/dangling: true"},
      // Names in character-code order, capitals first, dot names left out.
      {"ls", "LS : A.jpg, a, b.txt, dangling, pics"},
      {"ls pics", "LS pics: Z.png, _z.png"},
      {"ls nothing", "LS nothing: "},
  };
  QStringList script, expected;
  for (const Case& c : cases) {
    script << c.step;
    expected << c.line;
  }
  const Launch run = h.run(script.join(QStringLiteral("; ")) + QStringLiteral("; quit"));
  ASSERT_FALSE(run.lines.isEmpty());
  EXPECT_EQ(joined(run.lines.mid(1)), joined(expected));
}

TEST(ProbeSteps, MayWhatTriesEachWriteAndLeavesOnlyItsBinFile) {
  Home h;
  QDir().mkpath(h.bin());
  const QString missing = h.fx + QStringLiteral("/missing");
  const Launch run = h.run(QStringLiteral("maywhat %1; maywhat %2; quit").arg(h.fx, missing));
  const QString no = QStringLiteral("NO, No such file or directory");
  const QStringList expected = {
      "IN " + h.fx + ": lists 2",
      // Made, renamed, moved out to a scratch folder and back, and into the Bin folder; with
      // nothing left at B, nothing is deleted.
      "  make a file: yes", "  rename it: yes", "  move it out: yes", "  move it back in: yes",
      "  move it to the Bin folder: yes", "IN " + missing + ": lists -1", "  make a file: " + no, "  rename it: " + no,
      "  move it out: " + no, "  move it back in: " + no, "  move it to the Bin folder: " + no};
  ASSERT_FALSE(run.lines.isEmpty());
  EXPECT_EQ(joined(run.lines.mid(1)), joined(expected));
  EXPECT_EQ(QDir(h.fx).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({"a", "pics"}));
  const QStringList binned = QDir(h.bin()).entryList(QDir::Files);
  ASSERT_EQ(binned.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^vq-may-\\d+\\.txt$")).match(binned.front()).hasMatch());
}

TEST(ProbeSteps, BinWhyBinsTheNamedEntryAndSaysWhichRouteWorked) {
  Home h;
  QDir().mkpath(h.bin());
  touch(h.fx + QStringLiteral("/vq-one.txt"));
  touch(h.fx + QStringLiteral("/keep.txt"));
  const Launch run =
      h.run(QStringLiteral("binwhy %1/vq-one.txt; binwhy %1/vq-gone.txt; binwhy %1/keep.txt; quit").arg(h.fx));
  ASSERT_EQ(run.lines.size(), 10) << joined(run.lines);
  EXPECT_EQ(run.lines[1], QStringLiteral("BIN open for reading: 0"));
  EXPECT_EQ(run.lines[2], QStringLiteral("FOLDER may be written: true"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^BINNED by trashItem \\d+\\.\\d\\d s$")).match(run.lines[3]).hasMatch())
      << run.lines[3].toStdString();
  // A path with nothing there is refused at the first route, and no other is tried.
  EXPECT_EQ(run.lines[4], QStringLiteral("BIN open for reading: 1"));
  EXPECT_EQ(run.lines[5], QStringLiteral("FOLDER may be written: true"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^REFUSED trashItem \\d+\\.\\d\\d s .+$")).match(run.lines[6]).hasMatch())
      << run.lines[6].toStdString();
  // Any name: the probe goes to the Bin, where it can be put back.
  EXPECT_EQ(run.lines[7], QStringLiteral("BIN open for reading: 1"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^BINNED by trashItem \\d+\\.\\d\\d s$")).match(run.lines[9]).hasMatch())
      << run.lines[9].toStdString();
  EXPECT_FALSE(QFileInfo::exists(h.fx + QStringLiteral("/keep.txt")));
  EXPECT_FALSE(QFileInfo::exists(h.fx + QStringLiteral("/vq-one.txt")));
  EXPECT_EQ(QDir(h.bin()).entryList(QDir::Files), QStringList({"keep.txt", "vq-one.txt"}));
}
