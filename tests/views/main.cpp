// The views tests run in a QApplication on the offscreen platform with one 2560 × 1415 screen,
// in test mode, with settings in a scratch folder.
#include <QApplication>

#include <gtest/gtest.h>

#include "common/OffscreenSession.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The offscreen platform cannot pass size limits on to a window manager, and says so.
  OffscreenSession::prepare(2560, 1415, {QStringLiteral("propagateSizeHints"), QStringLiteral("XDG_RUNTIME_DIR")});
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  // The live-mode tests run in a child without it (see live_test.cpp).
  if (!qEnvironmentVariableIsSet("ZR_WINDOW_LIVE")) args.push_back(test);
  int count = int(args.size());
  QApplication app(count, args.data());
  return RUN_ALL_TESTS();
}
