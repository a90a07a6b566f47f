/*
 * Decides which object answers a menu item and runs the item there, whether it was chosen from a
 * menu or by key. An item's object name is its selector; it is matched against an explicit target,
 * the delegate, or a chain of responders built for the key window. A responder bundles three
 * functions: whether it answers a selector, whether the item is enabled now, and how to run it.
 * Targets are worked out anew at every request, so changes of focus count. Key events come through
 * an application-wide filter, which needs watch() to have been called.
 */
#include "app/Router.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>

#include "app/Selectors.h"
#include "browser/Browser.h"
#include "browser/Commands.h"

namespace {

// Masks out other modifier bits, such as the keypad flag, so they cannot spoil a comparison.
constexpr Qt::KeyboardModifiers keyMods = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Drops one trailing colon, so "copy:" looks up a method called "copy".
QByteArray methodName(const QString& selector) {
  QString name = selector;
  if (name.endsWith(':')) name.chop(1);
  return name.toLatin1();
}

bool clipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}

// What a text field does with a menu item. Copy, paste, undo and redo share their items with
// the pane's commands; cut and select-all are the field's alone.
enum class Editing { cut, copy, paste, selectAll, undo, redo };

// Cut and select-all are compared by selector first, the rest through the command table. An
// unknown selector stands in as Id::find, which ends in the default case and gives nothing.
std::optional<Editing> editingOf(const QString& selector) {
  if (selector == Selectors::cut) return Editing::cut;
  if (selector == Selectors::selectAll) return Editing::selectAll;
  using Commands::Id;
  switch (Commands::find(selector).value_or(Id::find)) {
    case Id::copy:
      return Editing::copy;
    case Id::paste:
      return Editing::paste;
    case Id::undoStep:
      return Editing::undo;
    case Id::redoStep:
      return Editing::redo;
    default:
      return std::nullopt;
  }
}

// The flags are a snapshot taken when the responder is built, so it should be used at once and not
// stored. The clipboard, by contrast, is read when validate runs.
template <typename Edit>
Router::Responder editing(Edit* edit, bool readOnly, bool hasSelection, bool hasText, bool undo, bool redo) {
  Router::Responder r;
  r.name = QStringLiteral("text field");
  QPointer<Edit> e(edit);
  r.answers = [undo, redo](const QString& s) {
    // Undo and Redo reach the field only while it has typing to take back; otherwise they are
    // the pane's file steps.
    const std::optional<Editing> what = editingOf(s);
    return what && (*what != Editing::undo || undo) && (*what != Editing::redo || redo);
  };
  r.validate = [=](QAction* a) {
    // Undo and redo need no test here, because `answers` has already turned them down when there
    // is nothing to take back or repeat.
    switch (editingOf(a->objectName()).value_or(Editing::undo)) {
      case Editing::cut:
        return hasSelection && !readOnly;
      case Editing::copy:
        return hasSelection;
      case Editing::paste:
        return !readOnly && clipboardHasText();
      case Editing::selectAll:
        return hasText;
      default:
        return true;
    }
  };
  r.perform = [e](QAction* a) {
    const std::optional<Editing> what = editingOf(a->objectName());
    if (!e || !what) return;
    switch (*what) {
      case Editing::cut:
        e->cut();
        break;
      case Editing::copy:
        e->copy();
        break;
      case Editing::paste:
        e->paste();
        break;
      case Editing::selectAll:
        e->selectAll();
        break;
      case Editing::undo:
        e->undo();
        break;
      case Editing::redo:
        e->redo();
        break;
    }
  };
  return r;
}

}  // namespace

Router::Router(QObject* parent) : QObject(parent) {}

// qApp is null when the application object is destroyed before the router.
Router::~Router() {
  if (qApp) qApp->removeEventFilter(this);
}

QWidget* Router::keyWindow() const {
  if (QWidget* w = QApplication::activeWindow()) return w;
  return fallback ? fallback() : nullptr;
}

// A live explicit target has the final say: if it does not answer the selector, the item has no
// target and the chain is not tried. An entry whose target has been destroyed is passed over, and
// the item falls back to the chain.
std::optional<Router::Responder> Router::target(const QAction* action) const {
  for (const auto& [item, own] : targets_)
    if (item == action && own) {
      auto* shown = qobject_cast<Browser*>(own.data());
      Responder r = shown ? pane(shown) : object(own);
      if (r.answers(action->objectName())) return r;
      return std::nullopt;
    }
  return chainTarget(action);
}

// Replaces the item's earlier entry, so an item has one target at most. A null target just removes
// it and returns the item to the chain.
void Router::retarget(QAction* action, QObject* target) {
  // Entries whose item or target has gone are dropped on the way.
  std::erase_if(targets_,
                [action](const auto& entry) { return !entry.first || !entry.second || entry.first == action; });
  if (action && target) targets_.emplace_back(action, target);
}

// An item with the "delegate" property goes to the delegate or nowhere. For others the chain is
// asked in order and the first responder that answers wins, so nearer ones belong in front.
std::optional<Router::Responder> Router::chainTarget(const QAction* action) const {
  const QString selector = action->objectName();
  if (action->property("delegate").toBool()) {
    if (delegate_.answers && delegate_.answers(selector)) return delegate_;
    return std::nullopt;
  }
  if (!chain_) return std::nullopt;
  for (Responder& r : chain_(keyWindow()))
    if (r.answers && r.answers(selector)) return r;
  return std::nullopt;
}

// A responder without a validate function counts as willing; an item without a responder is
// disabled.
bool Router::validate(QAction* action) {
  const auto r = target(action);
  const bool on = r && (!r->validate || r->validate(action));
  action->setEnabled(on);
  return on;
}

// Resolves and validates again instead of relying on the item's enabled state, which may date from
// the last time its menu opened. False means that nothing ran, and key() passes that on to the
// event filter.
bool Router::perform(QAction* action) {
  const auto r = target(action);
  if (!r || (r->validate && !r->validate(action))) {
    action->setEnabled(false);
    return false;
  }
  if (r->perform) r->perform(action);
  return true;
}

void Router::watch(const std::vector<QAction*>& actions, const std::vector<QMenu*>& menus) {
  for (QAction* a : actions) {
    actions_.push_back(a);
    // Chosen from a menu: asked again at the moment it runs, since the focus may have moved.
    connect(a, &QAction::triggered, this, [this, a] { perform(a); });
  }
  std::vector<QMenu*> all;
  // A std::function, since the lambda has to call itself. Submenus are gathered once, here; one
  // attached later gets no validation on opening.
  std::function<void(QMenu*)> collect = [&](QMenu* m) {
    all.push_back(m);
    for (QAction* a : m->actions())
      if (a->menu()) collect(a->menu());
  };
  for (QMenu* m : menus) collect(m);
  for (QMenu* m : all)
    connect(m, &QMenu::aboutToShow, this, [this, m] {
      // The menu's actions are read each time it opens, so items added later are validated too.
      // Items without a selector have nothing to be matched by and keep their state.
      for (QAction* a : m->actions())
        if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty()) validate(a);
    });
  qApp->removeEventFilter(this);
  qApp->installEventFilter(this);
}

// Finds the item for a key without checking whether it is enabled. Aliases come first and are
// skipped while a text field has focus, so that the field receives those keys itself.
QAction* Router::keyEquivalent(const QKeyEvent* event) const {
  const Qt::KeyboardModifiers mods = event->modifiers() & keyMods;
  const int key = event->key();
  const QKeyCombination exact(mods, Qt::Key(key));
  if (!field(QApplication::focusWidget()))
    for (const auto& [alias, selector] : aliases_)
      if (alias == exact)
        for (const QPointer<QAction>& a : actions_)
          if (a && a->objectName() == selector) return a;
  if (!(mods & Qt::ControlModifier)) return nullptr;
  // A symbol typed with Shift ("+" on many layouts) also matches the item stored without it.
  const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
  // With an item stored as Ctrl and "+", Ctrl+Shift and "+" finds it. Letters are excluded, so
  // Ctrl+Shift+A does not set off the item for Ctrl+A.
  const QKeyCombination unshifted(mods & ~Qt::ShiftModifier, Qt::Key(key));
  for (const QPointer<QAction>& a : actions_) {
    if (!a || a->shortcut().isEmpty()) continue;
    // Only the first combination of a shortcut is compared; later ones of a multi-key sequence
    // play no part.
    const QKeyCombination k = a->shortcut()[0];
    if (k == exact || (!letter && (mods & Qt::ShiftModifier) && k == unshifted)) return a;
  }
  return nullptr;
}

// The receiver may be a widget or the native QWindow, which is traced back to its top-level
// widget; failing both, the key window is used. The monitor is asked before the popup test, so it
// sees keys even while a menu is open.
bool Router::key(QKeyEvent* event, QObject* receiver) {
  QWidget* window = nullptr;
  if (auto* w = qobject_cast<QWidget*>(receiver))
    window = w->window();
  else if (auto* h = qobject_cast<QWindow*>(receiver)) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == h) window = top;
  }
  if (!window) window = keyWindow();
  if (monitor && monitor(event, window)) return true;
  // An open popup menu handles its own keys.
  if (QApplication::activePopupWidget()) return false;
  QAction* a = keyEquivalent(event);
  if (!a) return false;
  // Only the first item on the key is asked, as the desktop menu does; disabled, the key
  // goes on to the focused widget.
  return perform(a);
}

// Qt sends ShortcutOverride ahead of KeyPress, and items are run at that earlier step. `swallow_`
// remembers the key that was used, so that repeats of the check and the press that follows do not
// act again. Other events pass through untouched.
bool Router::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyRelease) {
    // A press that never came leaves nothing to swallow later.
    if (swallow_ && static_cast<QKeyEvent*>(event)->key() == swallow_->first) swallow_.reset();
    return QObject::eventFilter(watched, event);
  }
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* e = static_cast<QKeyEvent*>(event);
  const std::pair<int, int> id{e->key(), int(e->modifiers() & keyMods)};
  if (type == QEvent::KeyPress) {
    // The key's press follows its shortcut check; once the check fired the item, the press
    // goes nowhere.
    if (swallow_ && *swallow_ == id) {
      swallow_.reset();
      return true;
    }
    // A different press means the remembered one is out of date; kept, it could swallow a later
    // key by mistake.
    swallow_.reset();
    return QObject::eventFilter(watched, event);
  }
  // The same check is seen by the window and then by its focus widget: act once.
  if (swallow_ && *swallow_ == id) {
    e->accept();
    return true;
  }
  const bool aliased = std::any_of(aliases_.begin(), aliases_.end(), [e](const Alias& a) {
    return a.first == QKeyCombination(e->modifiers() & keyMods, Qt::Key(e->key()));
  });
  // Plain typing stops here and reaches neither the monitor nor the items. Shift counts as a
  // modifier, so Shift+A does go on to key().
  if (!(e->modifiers() & keyMods) && !aliased) return QObject::eventFilter(watched, event);
  if (key(e, watched)) {
    // Set only after an item or the monitor took the key; otherwise the press must still reach the
    // focused widget. Accepting the override keeps Qt from matching its own shortcuts, which would
    // trigger the item a second time.
    swallow_ = id;
    e->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Gives nothing for a null focus or another kind of widget, which keyEquivalent() uses to tell
// whether the user is in a text field.
std::optional<Router::Responder> Router::field(QWidget* focus) {
  if (auto* line = qobject_cast<QLineEdit*>(focus))
    return editing(line, line->isReadOnly(), line->hasSelectedText(), !line->text().isEmpty(), line->isUndoAvailable(),
                   line->isRedoAvailable());
  if (auto* text = qobject_cast<QTextEdit*>(focus))
    return editing(text, text->isReadOnly(), text->textCursor().hasSelection(), !text->document()->isEmpty(),
                   text->document()->isUndoAvailable(), text->document()->isRedoAvailable());
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
    return editing(plain, plain->isReadOnly(), plain->textCursor().hasSelection(), !plain->document()->isEmpty(),
                   plain->document()->isUndoAvailable(), plain->document()->isRedoAvailable());
  return std::nullopt;
}

// Tests the same three signatures as invoke(); the two must stay in step, or an item could be
// enabled with no method to run.
bool Router::invokable(const QObject* target, const QString& selector) {
  if (!target) return false;
  const QByteArray name = methodName(selector);
  const QMetaObject* meta = target->metaObject();
  return meta->indexOfMethod(name + "(QAction*)") >= 0 || meta->indexOfMethod(name + "(QObject*)") >= 0 ||
         meta->indexOfMethod(name + "()") >= 0;
}

// Tries the signatures from the most specific to the plain one and calls the first that exists.
// The direct connection runs it before this returns. A sender that is not a QAction arrives as
// null in the first form.
bool Router::invoke(QObject* target, const QString& selector, QObject* sender) {
  if (!target) return false;
  const QByteArray name = methodName(selector);
  const QMetaObject* meta = target->metaObject();
  int i = meta->indexOfMethod(name + "(QAction*)");
  if (i >= 0)
    return meta->method(i).invoke(target, Qt::DirectConnection, Q_ARG(QAction*, qobject_cast<QAction*>(sender)));
  i = meta->indexOfMethod(name + "(QObject*)");
  if (i >= 0) return meta->method(i).invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
  i = meta->indexOfMethod(name + "()");
  if (i >= 0) return meta->method(i).invoke(target, Qt::DirectConnection);
  return false;
}

// Answers selectors from the command table only, narrowed by `answers` if given. The guarded
// pointer is tested in every function, because the pane may be gone before the responder is used.
Router::Responder Router::pane(Browser* pane, std::function<bool(const QString&)> answers) {
  Responder r;
  QPointer<Browser> p(pane);
  r.name = QStringLiteral("Browser");
  r.answers = [p, answers](const QString& s) { return p && Commands::find(s) && (!answers || answers(s)); };
  r.validate = [p](QAction* a) { return p && p->validateMenuItem(a); };
  r.perform = [p](QAction* a) {
    if (!p) return;
    if (const auto id = Commands::find(a->objectName())) Commands::run(*p, *id, a);
  };
  return r;
}

// A given `answers` replaces the check for a matching method, so it should accept only selectors
// the target implements; for others invoke() finds nothing and does nothing.
Router::Responder Router::object(QObject* target, std::function<bool(const QString&)> answers) {
  Responder r;
  QPointer<QObject> t(target);
  r.name = target ? QString::fromLatin1(target->metaObject()->className()) : QString();
  r.answers = [t, answers](const QString& s) {
    if (!t) return false;
    return answers ? answers(s) : invokable(t, s);
  };
  r.validate = [t](QAction* a) {
    if (!t) return false;
    const QMetaObject* meta = t->metaObject();
    const int i = meta->indexOfMethod("validateMenuItem(QAction*)");
    if (i < 0) return true;
    // Starts as true, so the item stays enabled if the call cannot be made, just as when the
    // target has no validator.
    bool on = true;
    meta->method(i).invoke(t, Qt::DirectConnection, Q_RETURN_ARG(bool, on), Q_ARG(QAction*, a));
    return on;
  };
  r.perform = [t](QAction* a) {
    if (t) invoke(t, a->objectName(), a);
  };
  return r;
}
