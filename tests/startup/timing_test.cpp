// The pane's timing lines: one per arrived listing under "--timing", none without it.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString binary = QStringLiteral(ZR_BINARY_DIR) + "/src/Zaruruz";

// Runs a copy on the folder until its first listing is in (the script's one step waits for
// that) and it has quit, and gives what it wrote on standard error.
QStringList errorLines(const QString& config, const QString& folder, bool timed) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  QStringList args = {"--test", "--quiet", "--open", folder, "--tests", "quit"};
  if (timed) args << "--timing";
  p.start(binary, args);
  if (!p.waitForStarted()) return {"not started"};
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {"did not quit"};
  }
  QStringList out;
  for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
    if (line.startsWith("TIMING")) out << line;
  return out;
}

}  // namespace

TEST(Timing, EachArrivedListingWritesOneLineOnlyUnderTheTimingFlag) {
  QTemporaryDir config;
  QTemporaryDir folder;
  QDir().mkpath(folder.filePath("sub"));
  const QStringList timed = errorLines(config.path(), folder.path(), true);
  const QRegularExpression read("^TIMING [ 0-9]{5}[0-9] ms  folder read$");
  EXPECT_EQ(timed.filter(read).size(), 1) << timed.join('|').toStdString();
  EXPECT_TRUE(errorLines(config.path(), folder.path(), false).isEmpty());
}
