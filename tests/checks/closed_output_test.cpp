// A driver that stops reading the application's output must not take the application down.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(ClosedOutput, AScriptWhoseReaderWentAwayRunsToItsEnd) {
  int ends[2];
  // O_CLOEXEC keeps both ends from leaking into the started program; the copy dup2 makes below
  // does not carry the flag, so its standard output stays open.
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);  // nobody will ever read what it prints
  const int writeEnd = ends[1];
  QTemporaryDir config, home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  QProcess p;
  p.setProcessEnvironment(env);
  // Runs in the child just before the program starts, after QProcess has set up its own channels,
  // so the broken pipe takes the place of the one QProcess would read.
  p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
  p.start(QStringLiteral(ZR_BINARY_DIR "/src/Zaruruz"),
          {QStringLiteral("--test"), QStringLiteral("--quiet"), QStringLiteral("--demohome"), home.path(),
           QStringLiteral("--open"), home.path(), QStringLiteral("--tests"),
           QStringLiteral("panes; wait 0.2; panes; quit")});
  ::close(writeEnd);
  ASSERT_TRUE(p.waitForFinished(30000));
  // Death by SIGPIPE, the default result of writing to a pipe without a reader, would show here as
  // a crash exit.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal " << p.exitCode();
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
