/*
 * Keeps file steps on an undo and a redo stack and reverses them on request. Recording a step
 * empties the redo stack; a turn takes an entry off one stack, reverses its file work and puts the
 * opposite step on the other. The stacks and counters are guarded by lock_, held only briefly,
 * while turning_ is held for a whole turn so that two turns cannot overlap; it is taken first. A
 * ticket's id finds its entry even when newer steps lie above it.
 */
#include "actions/History.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

#include "actions/FileActions.h"
#include "files/Disk.h"
#include "files/Tags.h"
#include "platform/Fs.h"
#include "platform/Paths.h"

namespace {

QString lastComponent(const QUrl& url) {
  const QString p = Paths::pathOf(url);
  // Without a slash lastIndexOf gives -1, so the whole path is returned.
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

void History::did(const QString& title, Step step) {
  std::lock_guard guard(lock_);
  undos_.push_back({title, std::move(step), nextId_++});
  redos_.clear();
  // Lets a turn that is working without the lock notice that a step was recorded meanwhile.
  ++clears_;
  // The oldest entries are at the front and are dropped first.
  if (undos_.size() > limit) undos_.erase(undos_.begin(), undos_.begin() + std::ptrdiff_t(undos_.size() - limit));
}

QStringList History::undo() { return turn(Side::undos, std::nullopt, nullptr); }
QStringList History::redo() { return turn(Side::redos, std::nullopt, nullptr); }
QStringList History::undo(const Ticket& ticket, std::optional<Entry>* done) {
  return turn(Side::undos, ticket.id, done);
}
QStringList History::redo(const Ticket& ticket, std::optional<Entry>* done) {
  return turn(Side::redos, ticket.id, done);
}

// The ticket is a copy and may be out of date when used; turn() then finds no entry with its id
// and answers with a sentence.
std::optional<History::Ticket> History::nextUndo() const {
  std::lock_guard guard(lock_);
  if (undos_.empty()) return std::nullopt;
  return Ticket{undos_.back().title, undos_.back().id};
}

std::optional<History::Ticket> History::nextRedo() const {
  std::lock_guard guard(lock_);
  if (redos_.empty()) return std::nullopt;
  return Ticket{redos_.back().title, redos_.back().id};
}

std::optional<QString> History::undoTitle() const {
  if (auto t = nextUndo()) return t->title;
  return std::nullopt;
}

std::optional<QString> History::redoTitle() const {
  if (auto t = nextRedo()) return t->title;
  return std::nullopt;
}

std::vector<History::Entry> History::undos() const {
  std::lock_guard guard(lock_);
  return undos_;
}

std::vector<History::Entry> History::redos() const {
  std::lock_guard guard(lock_);
  return redos_;
}

QStringList History::turn(Side from, std::optional<std::uint64_t> id, std::optional<Entry>* done) {
  std::lock_guard turning(turning_);
  if (done) done->reset();
  Entry entry;
  std::uint64_t mark, clearsBefore;
  {
    std::lock_guard guard(lock_);
    auto& list = from == Side::undos ? undos_ : redos_;
    auto it = list.end();
    if (id)
      it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == *id; });
    else if (!list.empty())
      it = list.end() - 1;
    if (it == list.end()) {
      // Without a ticket an empty stack is no error, so no problem line is returned.
      if (!id) return {};
      return {from == Side::undos ? QStringLiteral("That step can no longer be undone.")
                                  : QStringLiteral("That step can no longer be done again.")};
    }
    // The entry leaves its stack before the file work starts. If nothing can be reversed, it ends
    // up on neither stack.
    entry = std::move(*it);
    list.erase(it);
    // Steps recorded from here on get this id or a higher one, which is how the redo branch below
    // recognises them.
    mark = nextId_;
    clearsBefore = clears_;
  }

  // The file work runs without the lock, so recording and reading titles never wait for it.
  std::optional<Step> back;
  const QStringList lines = inverse(entry.step, back);
  if (!back) return lines;

  Entry turned{entry.title, std::move(*back), 0};
  if (done) *done = turned;
  std::lock_guard guard(lock_);
  turned.id = nextId_++;
  // The caller's copy was made before the id was known. It is filled in even when the entry is
  // then kept off the redo stack.
  if (done) (*done)->id = turned.id;
  if (from == Side::undos) {
    // A step recorded while this one was being undone empties the redo stack, as it would have
    // had it come a moment later.
    if (clears_ != clearsBefore) return lines;
    redos_.push_back(std::move(turned));
  } else {
    // Steps recorded while this one was redone stay newer than it.
    auto at = std::find_if(undos_.begin(), undos_.end(), [&](const Entry& e) { return e.id >= mark; });
    // If mark is 7, a step recorded meanwhile has id 7 and the redone one gets 8, yet goes in
    // before it. Stack position, not id, decides what a plain undo takes next.
    undos_.insert(at, std::move(turned));
    if (undos_.size() > limit) undos_.erase(undos_.begin(), undos_.begin() + std::ptrdiff_t(undos_.size() - limit));
  }
  return lines;
}

// Reverses one step and sets back to the step that would reverse that again. Where files move,
// back covers only those that did, and stays empty if none did.
QStringList History::inverse(const Step& step, std::optional<Step>& back) {
  QStringList lines;
  if (auto s = step.as<Step::Moves>()) {
    Outcome r = FileActions::putBack(s->moved);
    lines = r.problems;
    if (!r.moved.empty()) back = Step::moved(std::move(r.moved));
  } else if (auto s = step.as<Step::Binned>()) {
    Outcome r = FileActions::putBack(s->moved);
    lines = r.problems;
    QList<QUrl> urls;
    // Uses the places where items landed, which may be new names, so that redo bins the right
    // files.
    for (const Moved& m : r.moved) urls << m.to;
    if (!urls.isEmpty()) back = Step::created(std::move(urls));
  } else if (auto s = step.as<Step::Created>()) {
    QList<QUrl> still;
    for (const QUrl& u : s->urls)
      if (Disk::exists(u.toLocalFile())) still << u;
    // Created items that have since disappeared are left out silently rather than reported.
    Outcome r = FileActions::bin(still);
    lines = r.problems;
    if (!r.moved.empty()) back = Step::binned(std::move(r.moved));
  } else if (auto s = step.as<Step::Tagged>()) {
    std::vector<Step::TagChange> swapped;
    for (const Step::TagChange& c : s->changes) {
      try {
        Tags::write(c.before, c.url);
      } catch (...) {
        lines << lastComponent(c.url) + QStringLiteral(": ") + FileActions::plain(std::current_exception());
      }
      // Swapped even when the write failed, so the opposite step still covers each change.
      swapped.push_back({c.url, c.after, c.before});
    }
    back = Step::tagged(std::move(swapped));
  } else if (auto s = step.as<Step::Grouped>()) {
    Outcome r = FileActions::putBack(s->moved);
    lines = r.problems;
    std::optional<Moved> binned;
    // Checked after the items have left; a folder that holds anything else stays where it is.
    if (FileActions::isEmptyFolder(s->folder)) {
      try {
        binned = FileActions::bin(s->folder);
      } catch (...) {
        lines << FileActions::plain(std::current_exception());
      }
    }
    if (!r.moved.empty()) back = Step::ungrouped(binned, s->folder, std::move(r.moved));
  } else if (auto s = step.as<Step::Ungrouped>()) {
    QUrl folder = s->folder;
    std::vector<Moved> moves = s->moved;
    if (s->binned) {
      // The folder must be back before the items, whose former paths lie inside it.
      const Outcome f = FileActions::putBack({*s->binned});
      lines << f.problems;
      // Its old name was taken meanwhile: the folder came back under a new one, and the items
      // follow it there rather than into whatever now has the old name.
      if (!f.moved.empty() && f.moved.front().to != folder) {
        folder = f.moved.front().to;
        const QString was = Paths::pathOf(s->folder), now = Paths::pathOf(folder);
        for (Moved& m : moves)
          if (const QString from = Paths::pathOf(m.from); from.startsWith(was + QLatin1Char('/')))
            m.from = QUrl::fromLocalFile(now + from.mid(was.size()));
      }
    } else if (!Disk::exists(s->folder.toLocalFile())) {
      ::mkdir(Fs::encodeName(s->folder.toLocalFile()).constData(), 0755);
    }
    Outcome r = FileActions::putBack(moves);
    lines << r.problems;
    // Records the folder's present place, so a later undo empties the right one.
    if (!r.moved.empty()) back = Step::grouped(folder, std::move(r.moved));
  }
  return lines;
}
