// The gallery, selection and typing steps: choosing tiles, scrolling and scrubbing, the
// selection report, key equivalents and keys for open menus, and typing into a text field.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include "app/AppDelegate.h"
#include "app/Router.h"
#include "browser/Browser.h"
#include "checks/Keys.h"
#include "checks/Probes.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"
#include "files/Listing.h"
#include "views/Gallery.h"
#include "views/MoreButton.h"
#include "views/TileView.h"

#include <algorithm>

namespace Steps {

namespace {

// "<code> <characters>": the key and its text, or none when the code is no whole number
// from 0 to 65535, has no key, or the text is missing.
struct Key {
  Qt::Key key;
  QString text;
};
std::optional<Key> keyOf(const QString& argument) {
  const QStringList words = Script::words(argument);
  if (words.size() < 2) return std::nullopt;
  const auto code = Script::integer(words[0]);
  if (!code || *code < 0 || *code > 65535) return std::nullopt;
  // Key equivalents match by the characters typed; the code names the key only where the
  // characters are no plain character.
  const QString text = words[1];
  if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7f)
    return Key{Qt::Key(text[0].toUpper().unicode()), text};
  const auto key = Keys::qtKey(int(*code));
  if (!key) return std::nullopt;
  return Key{*key, text};
}

constexpr Qt::KeyboardModifiers commandShift = Qt::ControlModifier | Qt::ShiftModifier;

// The widget a key typed into the window reaches.
QWidget* keyTarget(QWidget* window) {
  QWidget* focus = window ? window->focusWidget() : nullptr;
  return focus ? focus : window;
}

// The text box being typed in: the focused text field of the window, or none.
QWidget* textBox(QWidget* window) {
  QWidget* focus = window ? window->focusWidget() : nullptr;
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
    return focus;
  return nullptr;
}

// Points the hidden-files and picture-size items at the current pane, whichever pane is
// active, for good; then offers the key to the main menu as a key equivalent. True when an
// item took it.
bool keyEquivalent(Run& run, const QKeyEvent& event) {
  AppDelegate* app = AppDelegate::instance();
  if (!app || !app->router()) return false;
  for (QAction* item : Probes::sizeAndHidden(Probes::mainMenuItems(run.window())))
    app->router()->retarget(item, run.pane);
  QAction* item = app->router()->keyEquivalent(&event);
  return item && app->router()->perform(item);
}

}  // namespace

void addGallery(Table& table) {
  add(table, QStringLiteral("pick"), 0.15, [](Run& run, const QString& argument) {
    if (!run.pane) return;
    std::vector<int> indexes;
    for (const qint64 i : Script::integers(argument, QLatin1Char(','))) indexes.push_back(int(i));
    run.pane->gallery()->select(indexes, true);
  });

  add(table, QStringLiteral("name"), 0.15, [](Run& run, const QString& text) {
    if (!run.pane) return;
    const std::vector<Item>& items = run.pane->gallery()->items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].name.contains(text)) {
        run.pane->gallery()->select({int(i)}, true);
        return;
      }
    Report::line({QStringLiteral("no item"), text});
  });

  add(table, QStringLiteral("scroll"), 0.15, [](Run& run, const QString& argument) {
    if (run.pane) run.pane->gallery()->reveal(int(Script::integer(argument).value_or(0)));
  });

  add(table, QStringLiteral("scrub"), 0.15, [](Run& run, const QString& argument) {
    if (!run.pane) return;
    Gallery* g = run.pane->gallery();
    for (size_t i = 0; i < g->items().size(); ++i) {
      if (g->items()[i].kind != Kind::video || g->items()[i].online) continue;
      g->reveal(int(i));
      if (TileView* tile = g->tile(int(i))) tile->scrub(Script::real(argument).value_or(0.4));
      return;
    }
  });

  add(table, QStringLiteral("showmore"), 0.15, [](Run& run, const QString& argument) {
    if (!run.pane) return;
    if (TileView* tile = run.pane->gallery()->tile(int(Script::integer(argument).value_or(0)))) tile->more()->show();
  });

  add(table, QStringLiteral("state"), 0.15, [](Run& run, const QString&) {
    if (!run.pane) return;
    const std::vector<Item>& items = run.pane->gallery()->items();
    QStringList names;
    for (const Item& i : run.pane->selection()) names << i.name;
    const auto online = std::count_if(items.begin(), items.end(), [](const Item& i) { return i.online; });
    Report::line({QStringLiteral("items"), QString::number(items.size()), QStringLiteral("selected"),
                  Report::list(names), QStringLiteral("online"), QString::number(online)});
  });

  add(table, QStringLiteral("first"), 0.15, [](Run& run, const QString& argument) {
    if (!run.pane) return;
    const std::vector<Item>& items = run.pane->gallery()->items();
    const qint64 count = std::max<qint64>(0, Script::integer(argument).value_or(5));
    QStringList paths;
    for (size_t i = 0; i < items.size() && qint64(i) < count; ++i) paths << items[i].path();
    Report::line({paths.join(QLatin1Char('\n'))});
  });

  add(table, QStringLiteral("keys"), 0.15, [](Run& run, const QString& argument) {
    const auto key = keyOf(argument);
    if (!run.window() || !key || !AppDelegate::instance()) return;
    const QKeyEvent event(QEvent::KeyPress, key->key, commandShift, key->text);
    const bool taken = keyEquivalent(run, event);
    Report::line({QStringLiteral("KEYS %1 taken: %2, hidden files shown: %3, size %4")
                      .arg(key->text, taken ? QStringLiteral("true") : QStringLiteral("false"),
                           Listing::showHidden ? QStringLiteral("true") : QStringLiteral("false"),
                           run.pane ? Report::whole(run.pane->gallery()->target()) : QStringLiteral("0"))});
  });

  add(table, QStringLiteral("press"), 1.0, [](Run& run, const QString& argument) {
    const auto key = keyOf(argument);
    QWidget* target = keyTarget(run.window());
    if (!target || !key) return;
    // At the front of the queue; the normal event handling delivers it.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key->key, commandShift, key->text),
                                Qt::HighEventPriority);
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key->key, commandShift, key->text),
                                Qt::HighEventPriority);
  });

  add(table, QStringLiteral("menukeys"), 0.8, [](Run& run, const QString& argument) {
    // For the menu a previous step popped up; without one, for whatever has the keyboard.
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = keyTarget(run.window());
    if (!target) return;
    for (const QString& word : Script::words(argument)) {
      Qt::Key key;
      if (word == QLatin1String("down"))
        key = Qt::Key_Down;
      else if (word == QLatin1String("up"))
        key = Qt::Key_Up;
      else if (word == QLatin1String("right"))
        key = Qt::Key_Right;
      else if (word == QLatin1String("left"))
        key = Qt::Key_Left;
      else
        continue;
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::KeypadModifier));
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::KeypadModifier));
    }
  });

  add(table, QStringLiteral("type"), 0.15, [](Run& run, const QString& text) {
    QWidget* box = textBox(run.window());
    if (!box) {
      Report::line({QStringLiteral("no text box")});
      return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(box))
      line->insert(text);
    else if (auto* edit = qobject_cast<QTextEdit*>(box))
      edit->insertPlainText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
      plain->insertPlainText(text);
    Report::line({QStringLiteral("typing in a"), Probes::className(box)});
  });

  add(table, QStringLiteral("enter"), 1.0, [](Run& run, const QString&) {
    QPointer<QWidget> box = textBox(run.window());
    if (!box) return;
    // As the Return key does: it ends an in-place rename (and may take the field away).
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &press);
    if (box) QApplication::sendEvent(box, &release);
  });
}

}  // namespace Steps
