// zaruruz-verify <new copy> <stage> <installed copy>: what the swap script runs to bring a
// new copy beside the installed one. It copies the new copy to the stage, checking its seal
// with the key built into this program as it goes, and exits 0 only when the copy is accepted
// and newer. A program of its own, linked with the core library only, so that it starts at
// once.
#include <QStringList>

#include "platform/Fs.h"
#include "update/Updater.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << Fs::decodeName(argv[i]);
  return Updater::stageCommand(args);
}
