#pragma once
// Self-install and update: what the shell calls at launch, from the main menu and from the
// update button of the top bars, and the facts about application copies both use.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "platform/Hub.h"
#include "platform/Session.h"

namespace Updater {

struct Alert;
struct Services;

inline constexpr const char* changed = Hub::update;
inline constexpr const char* bundleName = "Zaruruz!.app";
inline constexpr const char* identifier = "com.rediza.zaruruz";
// A copy whose path holds this runs from a release folder.
inline constexpr const char* releaseMark = "/02 Apps/";

// ---- Self-install ----

// Called once at launch before anything else; true when this process must quit at once.
bool install(const Services& services);

// The running application's bundle: the folder three levels above an executable that sits in
// "Contents/MacOS", else the executable's own folder.
QUrl running();
// The copy's "CFBundleVersion" as a whole number; 0 when it cannot be read.
qint64 version(const QUrl& app);
// The same read from the bytes of an "Info.plist".
qint64 versionIn(const QByteArray& info);
// The version text read as the number it must be: digits with an optional sign, nothing else,
// within 64 bits.
std::optional<qint64> versionFrom(const QString& text);
// Whether every file the copy's manifest requires is there and not empty (a copy that is
// still being downloaded is not).
bool whole(const QUrl& app);
// The folder installed copies go to when "--into" does not say: ~/Applications.
QString appsFolder();
// Where the copy's desktop entry goes, and its text for an executable.
QString entryPath();
QString entryText(const QString& executable);

// ---- The update check and the swap ----

// Starts the periodic checks for a new version (nothing in test mode without "--released").
void start(const Services& services);
// Starts a check for a newer release copy and returns at once; with byHand the user also
// hears when there is nothing new, and a version already offered is offered again.
void look(bool byHand, const Services& services);
// The release copy that is ready to be swapped in, if any. Main thread only.
const std::optional<QUrl>& waiting();
// Sets it; a different value posts `changed`.
void setWaiting(const std::optional<QUrl>& copy);
// The version last offered.
qint64 asked();
// The update button: looks by hand while nothing waits, else swaps the waiting copy in.
void pressed(const Services& services);
// Starts the swap of the waiting copy and quits.
void update(const Services& services);
// The release copy's place, if there is a release folder.
std::optional<QUrl> released(const Services& services);
// A release copy newer than this one, whole and signed by the trusted key.
std::optional<QUrl> newer(const Services& services);
// Whether the copy carries a good seal from the trusted key and is ours.
bool ours(const QUrl& app);
// Why the copy is refused; none when it is accepted.
std::optional<QString> refusal(const QUrl& app);
// The running build's date, for the alert that says there is nothing new: the version of its
// bundle `own`, or the date the build was made when it runs outside a bundle.
QString made(const QUrl& own);
// The date this build was made, as a yyyyMMddHHmm number.
qint64 built();
QString madeFrom(qint64 version);

// The swap script: a fixed text for "/bin/sh -c" that takes every path as a positional
// parameter (own, stage, old, new, tail, note), and those parameters for a swap of `fresh` in
// for `ownPath`. Each run stages at stage + "-" + its process id; old is where an earlier kind
// of swap, or a file system without exchange, left the previous copy aside. tail "open" reopens
// the swapped copy; "done" (test mode) writes "updated" to own + ".done" instead. A swap that
// fails leaves its reason in the note for the next start.
QString swapScript();
QStringList swapArguments(const QString& ownPath, const QString& fresh, bool testMode);
QString notePath(const QString& ownPath);

// The trusted Ed25519 public key (32 raw bytes), a setting of the build; empty when unset.
QByteArray trustedKey();

// The command of the installed copy's checking program that the swap script runs:
// "<program> <new copy> <stage> <installed copy>" copies the new copy to the stage (which must
// not exist), checking its seal with the key built into the program on the way, and exits 0
// only when the copy is accepted and newer than the installed one; otherwise it says why on
// standard error, leaves no stage and exits 1 (2 for a wrong command line).
// "<program> --exchange <stage> <installed copy> <aside>" puts the stage in the installed
// copy's place (putInPlace) and exits 0, or says why on standard error and exits 1.
int stageCommand(const QStringList& arguments);

// Puts the folder `stage` at `target` in one step: the two change places, so that the previous
// copy, if any, is then at `stage`. Where the file system cannot exchange two entries, the
// previous copy goes to `aside` first and comes back when the new one cannot go in. 0 or the
// errno.
int putInPlace(const QString& stage, const QString& target, const QString& aside);

// A modal alert: the message, the informative text and the buttons (the first is the default;
// none means one "OK"). `alert` waits for the answer (at launch, before anything else runs) and
// gives the index of the button chosen; `ask` shows it and returns at once, and `then` gets the
// answer.
struct Alert {
  QString message;
  QString informative;
  QStringList buttons;
};

// What the updater needs of the application, handed to every call that may use it. A value made
// with {} reads this process's arguments and bundle, has nothing to hand over, is never busy,
// shows real alerts and quits the application.
struct Services {
  // The command line that steers it (test mode and its switches) and the copy that runs;
  // values, so that work on another thread reads its own.
  QStringList arguments = Session::arguments();
  QUrl own = running();
  // Gives up (false) or takes back (true) the single-copy socket, so that the copy this one
  // opens can take it.
  std::function<void(bool listen)> handover = [](bool) {};
  // The socket a copy started with these arguments listens on: answering is its sign of life.
  std::function<QString(const QStringList& arguments)> socketOf = [](const QStringList&) { return QString(); };
  // Whether any pane is running file actions.
  std::function<bool()> busy = [] { return false; };
  // Shows an alert and gives the answer; none shows the real box (tests answer in its place).
  std::function<int(const Alert&)> shown;
  // Ends the process after the swap script has started.
  std::function<void()> quit = [] { QCoreApplication::quit(); };
};

int alert(const Alert& a, const Services& services);
void ask(const Alert& a, const Services& services, std::function<void(int)> then = {});

}  // namespace Updater
