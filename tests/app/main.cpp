// The window tests run in a QApplication on the offscreen platform with one 2560 × 1415 screen,
// in test mode, with settings in a scratch folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  // The offscreen platform cannot pass size limits on to a window manager, and says so.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (!text.contains(QLatin1String("propagateSizeHints")) &&
        !text.contains(QLatin1String("XDG_RUNTIME_DIR")))
      fprintf(stderr, "%s\n", qPrintable(text));
  });
  testing::InitGoogleTest(&argc, argv);
  static QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + "/config"));
  const QString screens = scratch.path() + "/screens.json";
  QFile f(screens);
  f.open(QIODevice::WriteOnly);
  f.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
    "screens": [{"name": "one", "x": 0, "y": 0, "width": 2560, "height": 1415,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  f.close();
  qputenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + screens));
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  // The live-mode tests run in a child without it (see live_test.cpp).
  if (!qEnvironmentVariableIsSet("ZR_WINDOW_LIVE")) args.push_back(test);
  int count = int(args.size());
  QApplication app(count, args.data());
  return RUN_ALL_TESTS();
}
