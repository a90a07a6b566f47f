// The actions tests run with a home, data folder (the Bin) and temporary folder of their own,
// so that binning and scratch folders never touch the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv) {
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zr-actions-XXXXXX"));
  if (!root.isValid()) return 2;
  const QByteArray r = root.path().toLocal8Bit();
  QDir(root.path()).mkpath(QStringLiteral("home/.local/share"));
  QDir(root.path()).mkpath(QStringLiteral("tmp"));
  ::setenv("HOME", (r + "/home").constData(), 1);
  ::setenv("XDG_DATA_HOME", (r + "/home/.local/share").constData(), 1);
  ::setenv("TMPDIR", (r + "/tmp").constData(), 1);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
