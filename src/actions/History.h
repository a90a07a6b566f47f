#pragma once
// The undo history shared by every pane: titled steps on an undo and a redo stack, at most 200.
//
// Safe to use from several threads at once: the pane records steps and reads titles on the
// main thread while undo and redo run on the actions queue. The stacks are guarded by a lock
// that is never held during file work, and undo and redo run one at a time.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "actions/Step.h"

class History {
public:
  static constexpr std::size_t limit = 200;

  struct Entry {
    QString title;
    Step step;
    std::uint64_t id = 0;  // unique in this history; changes when the entry is turned
  };
  // What an Undo or Redo menu item shows, and which entry it stands for.
  struct Ticket {
    QString title;
    std::uint64_t id = 0;
  };

  History() = default;
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Records a step on the undo stack and empties the redo stack.
  void did(const QString& title, Step step);

  // Takes the newest entry, performs its inverse and puts that on the other stack under the
  // same title; an inverse that achieved nothing leaves no entry. Returns the problem lines.
  QStringList undo();
  QStringList redo();
  // The same for exactly the entry the ticket names, wherever it now is on its stack, so that
  // a step recorded between reading the title and running the undo is not undone in its place.
  // An entry that has left the stack meanwhile is not turned: one line says so. When done is
  // given, it receives the inverse entry under the same title (nothing when the inverse achieved
  // nothing), which is what the pane selects from.
  QStringList undo(const Ticket& ticket, std::optional<Entry>* done = nullptr);
  QStringList redo(const Ticket& ticket, std::optional<Entry>* done = nullptr);

  std::optional<QString> undoTitle() const;
  std::optional<QString> redoTitle() const;
  std::optional<Ticket> nextUndo() const;
  std::optional<Ticket> nextRedo() const;

  // Copies of the stacks, oldest first.
  std::vector<Entry> undos() const;
  std::vector<Entry> redos() const;

private:
  enum class Side { undos, redos };
  QStringList turn(Side from, std::optional<std::uint64_t> id, std::optional<Entry>* done);
  static QStringList inverse(const Step& step, std::optional<Step>& back);

  mutable std::mutex lock_;  // guards the stacks and counters, never held across file work
  std::mutex turning_;       // one undo or redo at a time
  std::vector<Entry> undos_;
  std::vector<Entry> redos_;
  std::uint64_t nextId_ = 1;
  std::uint64_t clears_ = 0;  // how often did() has emptied the redo stack
};
