// The searches and the watcher need an event loop, and must never look at the real home
// folder: every run gets a home of its own.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zr-search-home-XXXXXX"));
  if (!home.isValid()) return 2;
  setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
  setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")).constData(), 1);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
