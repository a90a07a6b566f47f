// The file-model tests run with a QCoreApplication (the notification hub delivers on its
// thread) and with the settings and home folders pointed at a scratch folder.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir scratch;
  if (!std::getenv("ZR_KEEP_ENV")) {
    QDir().mkpath(scratch.path() + "/config");
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
  }
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
