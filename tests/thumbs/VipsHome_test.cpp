#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "thumbs/Pictures.h"

namespace {

std::vector<std::string> environment() {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace

// libvips starts on a worker, where a change to the environment races the getenv of every other
// thread. Only a process that has not started it yet shows whether it does, so the check runs
// in a child of its own.
TEST(VipsHome, StartingTheMediaLibrariesLeavesTheEnvironmentAsItIs) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=VipsHome.DISABLED_InAFreshProcess"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(VipsHome, DISABLED_InAFreshProcess) {
  QTemporaryDir dir;
  const QString path = dir.filePath("small.png");
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(path));
  char** const array = environ;
  const std::vector<std::string> before = environment();
  // Through the media module, as the app reads a picture.
  ASSERT_TRUE(Pictures::thumbnail(path, "png", 64));
  EXPECT_EQ(environ, array);
  EXPECT_EQ(environment(), before);
}
