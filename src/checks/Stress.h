#pragma once
// The stress run of the step "stress": random moves on the current pane until a deadline.
#include <QDateTime>
#include <QStringList>

#include <memory>

class Browser;
class Run;

namespace Stress {

// One move, chosen by r from 0 to 9: 0 and 1 go to a random one of the folders, 2 sets a
// random row height, 3 reloads in place, 4 picks a random filter, 5 goes back, 6 to 9 reveal a
// random gallery item. A move with nothing to act on does nothing.
void move(Browser* pane, const QStringList& folders, int r);
// Makes one move and schedules the next after 2 to 120 ms, or, once the deadline has come,
// prints "STRESS survived <n> moves" and resumes the script 1 s later. The pane is read from
// the run at every move.
void kick(const QDateTime& deadline, const std::shared_ptr<int>& moves, const std::shared_ptr<Run>& run,
          const QStringList& folders);
// The folder paths in the environment variable, split at every "|" (empty parts kept); none
// without the variable.
QStringList folders(const char* variable);

}  // namespace Stress
