#pragma once
// What the pane's follow-ups share beyond the pane itself.
#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

#include "actions/Outcome.h"

class Browser;

namespace RoadSteps {

// Rewrites the favourites that were moved folders or lay inside them (every sidebar redraws).
// Runs for a closed pane too: the moves happened whoever asked for them.
void followMoves(const std::vector<Moved>& moves);
// For a tag or Recents place: drops the kept scans of the folders the items left and entered,
// and lists again, so moved or binned items leave the gallery. Nothing for a folder place,
// which the road reloads itself.
void leaveSearch(Browser& pane, const std::vector<Moved>& moves);

}  // namespace RoadSteps
