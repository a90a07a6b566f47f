// Undo and Redo over the one history every pane shares; typing in a text field comes first.
#include "browser/Browser.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <memory>

#include "files/Prefs.h"

namespace {

// The text field of the window being edited, if any; handles undo or redo of its typing.
// True when the window's focus is a text object (whether or not it could undo).
bool typingTurn(QWidget* window, bool undo) {
  if (!window) return false;
  QWidget* focus = window->focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    if (line->isReadOnly()) return false;
    undo ? line->undo() : line->redo();
    return true;
  }
  if (auto* text = qobject_cast<QTextEdit*>(focus)) {
    if (text->isReadOnly()) return false;
    undo ? text->undo() : text->redo();
    return true;
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
    if (plain->isReadOnly()) return false;
    undo ? plain->undo() : plain->redo();
    return true;
  }
  return false;
}

}  // namespace

void Browser::undoStep(QObject*) {
  if (typingTurn(window(), true)) return;
  turnBack(true);
}

void Browser::redoStep(QObject*) {
  if (typingTurn(window(), false)) return;
  turnBack(false);
}

void Browser::turnBack(bool undo) {
  // The ticket names the entry whose title the user saw, so a step another pane records
  // meanwhile is not undone in its place.
  const auto ticket = undo ? history().nextUndo() : history().nextRedo();
  if (!ticket || busy_ != 0) return;
  const QString title = ticket->title;
  auto done = std::make_shared<std::optional<History::Entry>>();
  QPointer<Browser> self(this);
  run((undo ? QStringLiteral("Undoing %1…") : QStringLiteral("Redoing %1…")).arg(title),
      [undo, ticket = *ticket, done] {
        Outcome o;
        o.problems = undo ? history().undo(ticket, done.get()) : history().redo(ticket, done.get());
        return o;
      },
      [self, undo, title, done](const Outcome& o) {
        // Every sidebar redraws, so favourites show again whether their folders exist; in a turn
        // of its own, so the main thread never stalls for the whole of it at once.
        QTimer::singleShot(0, qApp, [] { Prefs::setFavourites(Prefs::favourites()); });
        if (!self) return;
        if (o.problems.isEmpty())
          self->say((undo ? QStringLiteral("Undone: %1") : QStringLiteral("Done again: %1")).arg(title), 4);
        if (!*done) return;
        const Step& step = (*done)->step;
        if (auto m = step.as<Step::Moves>()) {
          std::vector<QUrl> to;
          for (const Moved& x : m->moved) to.push_back(x.to);
          self->chooseAfterLoad(to);
        } else if (auto c = step.as<Step::Created>()) {
          self->chooseAfterLoad(std::vector<QUrl>(c->urls.begin(), c->urls.end()));
        }
      });
}
