#pragma once
// Set-up shared by the widget test programs: settings in a scratch folder and the offscreen
// platform with one screen of a known size, so window sizes and placements are repeatable.
#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace OffscreenSession {

// Call before the QApplication is made. `quiet` lists messages the offscreen platform prints
// about what it cannot do, which would only clutter the test output.
inline void prepare(int width, int height, const QStringList& quiet) {
  static QStringList muted;
  muted = quiet;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    for (const QString& m : muted)
      if (text.contains(m)) return;
    fprintf(stderr, "%s\n", qPrintable(text));
  });
  static QTemporaryDir scratch;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + "/config"));
  const QString screens = scratch.path() + "/screens.json";
  QFile f(screens);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QStringLiteral(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
    "screens": [{"name": "one", "x": 0, "y": 0, "width": %1, "height": %2,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(width)
                .arg(height)
                .toUtf8());
    f.close();
  }
  qputenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + screens));
}

// The whole main() of a widget test program: prepares the session, makes the QApplication
// (with "--test" on its command line when `test`) and runs every test.
inline int run(int argc, char** argv, int width, int height, const QStringList& quiet, bool test = true) {
  testing::InitGoogleTest(&argc, argv);
  prepare(width, height, quiet);
  std::vector<char*> args(argv, argv + argc);
  static char flag[] = "--test";
  if (test) args.push_back(flag);
  int count = int(args.size());
  QApplication app(count, args.data());
  return RUN_ALL_TESTS();
}

}  // namespace OffscreenSession
