// The start-up tests run in a QApplication on the offscreen platform with one 1600 × 1000
// screen, in test mode, with settings in a scratch folder.
#include "common/OffscreenSession.h"

int main(int argc, char** argv) {
  return OffscreenSession::run(argc, argv, 1600, 1000,
                               {QStringLiteral("propagateSizeHints"), QStringLiteral("XDG_RUNTIME_DIR"),
                                QStringLiteral("does not support raise")});
}
