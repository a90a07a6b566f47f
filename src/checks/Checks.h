#pragma once
// The self-check harness: drives one pane through a script of steps given on the command line.
#include <QString>

class Browser;

namespace Checks {

// Prints "window <number of the pane's window>", splits the script at ";" into trimmed steps
// and runs them one at a time on later turns of the event loop; returns at once.
void run(Browser* pane, const QString& script);

}  // namespace Checks
