#pragma once
// Self-install and update: what the shell calls at launch, from the main menu and from the
// update button of the top bars.
#include <QString>
#include <QUrl>

#include <optional>

#include "platform/Hub.h"

namespace Updater {

// Called once at launch before anything else; true when this process must quit at once.
bool install();
// Starts the periodic checks for a new version (nothing in test mode without "--released").
void start();
// Starts a check for a newer release copy and returns at once; with byHand the user also
// hears when there is nothing new.
void look(bool byHand);
// The release copy that is ready to be swapped in, if any. Main thread only.
const std::optional<QUrl>& waiting();
// Sets it; a different value posts `changed`.
void setWaiting(const std::optional<QUrl>& copy);
// The update button: looks by hand while nothing waits, else swaps the waiting copy in.
void pressed();

inline constexpr const char* changed = Hub::update;

}  // namespace Updater
