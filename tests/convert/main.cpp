// Conversion tests draw PDF pages and vector pictures, which need a GUI application, and get
// a temporary folder of their own so that left-behind scratch folders can be counted.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir tmp;
  qputenv("TMPDIR", tmp.path().toUtf8());
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
