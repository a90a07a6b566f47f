#pragma once
// The settings store, shared by the whole process, and the favourite folders.
#include <QSettings>
#include <QString>
#include <QStringList>

#include "platform/Hub.h"

namespace Prefs {

// The one settings store: $XDG_CONFIG_HOME/com.rediza.zaruruz/settings.json, or
// com.rediza.zaruruz.tests/settings.json when the arguments hold "--test". Values keep their
// types (a list of one stays a list, a bool a bool, a double a double). Usable from any
// thread (each thread has its own view of the one shared store; a value set on one thread is
// seen on all at once). Writes on the main thread are saved soon by themselves; a thread
// without an event loop saves when it ends, or at once with store().sync().
QSettings& store();

// The favourite folders in sidebar order; the starting list while none is stored.
QStringList favourites();
// Stores the list and posts Prefs::changed (also when it did not change).
void setFavourites(const QStringList& paths);

// The notification posted when the favourites change.
inline constexpr const char* changed = Hub::favourites;

// The built-in starting list, worked out afresh on each call.
QStringList starting();

// The JSON settings format, registered once (also used by the tests).
QSettings::Format format();

}  // namespace Prefs
