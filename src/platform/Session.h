#pragma once
// Facts of this run of the program that the command line fixes once.
#include <QString>
#include <QStringList>

#include <optional>

namespace Session {

// The process's own arguments: the kernel's copy until the application object exists, then
// the application's, read once. Main thread only.
const QStringList& arguments();
// Whether the program runs in test mode ("--test"): a settings file of its own, no stored
// window frames, a home folder that "--demohome" may name.
bool test();
// The argument after `flag`, if the flag is there with one.
std::optional<QString> value(const QString& flag);
// Whether the switch `flag` ("--timing", "--demo") is on the command line.
bool has(const QString& flag);

// The same read from other arguments (another copy's, a test's).
bool test(const QStringList& arguments);
std::optional<QString> value(const QStringList& arguments, const QString& flag);
// The argument after `flag` in test mode only: switches that must never steer a user's copy.
std::optional<QString> testValue(const QStringList& arguments, const QString& flag);

}  // namespace Session
