#pragma once
// File actions that never overwrite: placing, copying, moving, binning, renaming, new folders,
// groups, archives, child processes and scratch folders. Every operation is synchronous, keeps
// no state and runs on the caller's thread (the actions queue, or a conversion's thread).
//
// Single operations throw one of the three error types below; batch operations never throw
// and return an Outcome whose problem lines read "<shown name>: <sentence>".
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "actions/Outcome.h"

namespace FileActions {

// An error that already holds the sentence the user reads.
class Problem : public std::runtime_error {
public:
  explicit Problem(const QString& text) : std::runtime_error(text.toStdString()), text(text) {}
  QString text;
};

// A C file function failed (rename, mkdir, …); plain() words it by its errno.
class PosixError : public std::runtime_error {
public:
  explicit PosixError(int code);
  int code() const { return code_; }

private:
  int code_;
};

// The copy engine, the Bin or the process launcher failed. It keeps its own sentence, which
// plain() gives unchanged (its errno is never unwrapped into one of the short sentences).
class SystemError : public std::runtime_error {
public:
  SystemError(const QString& description, int code = 0)
      : std::runtime_error(description.toStdString()), description(description), code_(code) {}
  int code() const { return code_; }
  QString description;

private:
  int code_;
};

// One sentence for any error: fixed sentences for errno 1 and 13, 2, 17, 28 and 30, the C
// library's message for other errno values, a Problem's text, and otherwise the error's own
// description.
QString plain(const std::exception& error);
QString plain(const std::exception_ptr& error);
// "<shown name of the last path component>: <plain sentence>".
QString line(const QUrl& url, const std::exception_ptr& error);

// ---- Placing, copying and moving (never overwriting) ----

// Renames exclusively; where the file system cannot, links and unlinks (files only).
// Throws PosixError (EEXIST when the target exists, EXDEV across file systems).
void exclusiveMove(const QUrl& from, const QUrl& to);
// Moves the item into the folder under the first free form of name (default: its own name).
// Across file systems it copies fully, then bins the source.
Moved place(const QUrl& item, const QUrl& folder, const std::optional<QString>& name = std::nullopt);
// Copies the item into the folder under the first free form of name; returns the copy.
QUrl copy(const QUrl& item, const QUrl& folder, const std::optional<QString>& name = std::nullopt);
// Moves a finished file (from a scratch folder) into the folder under the first free form of
// name, copying across file systems; returns where it now is.
QUrl deliver(const QUrl& file, const QUrl& folder, const QString& name);
// A copy beside the item named "<base> copy<ext>", numbered when taken.
QUrl duplicate(const QUrl& item);

Outcome move(const QList<QUrl>& items, const QUrl& folder);  // fills moved
Outcome copy(const QList<QUrl>& items, const QUrl& folder);  // fills created
Outcome duplicate(const QList<QUrl>& items);                 // fills created

// ---- The Bin (the freedesktop Trash) ----

// Moves the item into the Bin and returns where it landed: the home Trash for items on the
// home folder's disk, else the Trash at the top of the item's disk; its .trashinfo is written
// so that the desktop's Trash can restore it. A refusal for want of permission is tried once
// more by hand (binByHand).
Moved bin(const QUrl& item);
Outcome bin(const QList<QUrl>& items);  // fills moved
// The Bin folder a refused item is moved into by hand: the home Trash's "files" folder.
QUrl handBin();
// Moves the item into the Bin folder itself after the system refused (refusal), trying the
// numbered names without reading the Bin. Same file system only; anything else rethrows the
// refusal.
Moved binByHand(const QUrl& item, const std::exception_ptr& refusal, const QUrl& binFolder = handBin());
// Undoes the moves, last first: every item goes back under its former name, or the next
// free one. Items coming out of the Bin lose their .trashinfo.
Outcome putBack(const std::vector<Moved>& moves);  // fills moved
// Nothing but ".DS_Store" inside; false when the folder cannot be listed.
bool isEmptyFolder(const QUrl& folder);

// ---- Names inside one folder ----

// Exactly the cleaned typed name, or a Problem; nothing when the name does not change.
std::optional<Moved> rename(const QUrl& item, const QString& typed);
// A folder (mode 0755) under the first free form of name.
QUrl newFolder(const QUrl& folder, const QString& name = QStringLiteral("New folder"));
// A new folder beside the items with the items moved into it. Throws when the folder cannot be
// made or when no item could be moved (the folder is then removed again).
std::pair<QUrl, Outcome> group(const QList<QUrl>& items, const QUrl& folder,
                               const QString& name = QStringLiteral("New folder with items"));

// ---- Child processes, scratch folders, archives ----

inline constexpr std::chrono::milliseconds runTimeout{std::chrono::minutes(2)};

// Runs the program (an absolute path; no shell, no PATH look-up) with the arguments, standard
// output to /dev/null, standard error captured and standard input from input when given.
// Status 0 succeeds; another status throws a Problem with the first non-empty line of the
// error output, or "It did not work.". A child still running at the time-out is killed
// (with its process group) and the run fails with "It took too long and was stopped.".
void run(const QString& program, const QStringList& arguments, const std::optional<QUrl>& input = std::nullopt,
         std::chrono::milliseconds timeout = runTimeout);

// A fresh scratch folder "redave-rodaza-<UUID>" (mode 0700) in the temporary folder.
QUrl makeTemp();
// Removes a scratch folder and everything in it; failures are ignored.
void removeTemp(const QUrl& folder) noexcept;

// Runs body with a fresh scratch folder that is removed afterwards, whether body returns or
// throws; body's result or error passes through unchanged.
template <typename F>
auto withTemp(F&& body) -> std::invoke_result_t<F&, const QUrl&> {
  struct Scratch {
    QUrl folder = makeTemp();
    ~Scratch() { removeTemp(folder); }
  } scratch;
  return body(scratch.folder);
}

// One zip archive of the items delivered into the folder: "<base>.zip" for one item (the item
// is the archive's top entry), "Archive.zip" for several (items at the top, equal names
// numbered). Throws Problem("Nothing to compress.") for an empty list.
QUrl compress(const QList<QUrl>& items, const QUrl& folder);

}  // namespace FileActions
