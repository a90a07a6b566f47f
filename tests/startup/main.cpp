// The start-up tests run in a QApplication on the offscreen platform with one 1600 × 1000
// screen, in test mode, with settings in a scratch folder.
#include <QApplication>

#include <gtest/gtest.h>

#include "common/OffscreenSession.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OffscreenSession::prepare(1600, 1000, {QStringLiteral("propagateSizeHints"), QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("does not support raise")});
  std::vector<char*> args(argv, argv + argc);
  static char test[] = "--test";
  args.push_back(test);
  int count = int(args.size());
  QApplication app(count, args.data());
  return RUN_ALL_TESTS();
}
