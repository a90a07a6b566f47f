// The window tests run in a QApplication on the offscreen platform with one 2560 × 1415 screen,
// in test mode, with settings in a scratch folder.
#include <QtGlobal>

#include "common/OffscreenSession.h"

int main(int argc, char** argv) {
  // The offscreen platform cannot pass size limits on to a window manager, and says so. The
  // live-mode tests run in a child without test mode (see live_test.cpp).
  return OffscreenSession::run(argc, argv, 2560, 1415,
                               {QStringLiteral("propagateSizeHints"), QStringLiteral("XDG_RUNTIME_DIR")},
                               !qEnvironmentVariableIsSet("ZR_WINDOW_LIVE"));
}
