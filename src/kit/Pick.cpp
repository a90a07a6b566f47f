/*
 * Builds a menu action whose enabled state is fixed at construction and whose tick survives being
 * chosen. Qt's triggered signal leads to fire(), which restores the tick and then runs the
 * closure.
 */
#include "kit/Pick.h"

Pick::Pick(const QString& title, const QString& key, bool on, bool enabled, std::function<void()> r, QObject* parent)
    : QAction(title, parent), run(std::move(r)), off(!enabled) {
  setShortcut(sequence(key));
  if (on) {
    setCheckable(true);
    setChecked(true);
  }
  QAction::setEnabled(enabled);
  // The item answers for itself: whoever enables or disables it afterwards is overruled.
  connect(this, &QAction::changed, this, [this] {
    // setEnabled emits changed again, but by then the state agrees with off and the recursion
    // stops.
    if (isEnabled() == off) QAction::setEnabled(!off);
  });
  connect(this, &QAction::triggered, this, &Pick::fire);
}

void Pick::fire() {
  // The tick is the owner's to set: choosing the item does not toggle it.
  if (isCheckable()) setChecked(true);
  if (!off && run) run();
}

QKeySequence Pick::sequence(const QString& key) {
  if (key.isEmpty()) return {};
  // Characters after the first are ignored.
  const QChar c = key.at(0);
  switch (c.unicode()) {
    case 0x0008:
      return QKeySequence(Qt::CTRL | Qt::Key_Backspace);
    case 0x007F:
      return QKeySequence(Qt::CTRL | Qt::Key_Backspace);
    case 0xF700:
      return QKeySequence(Qt::CTRL | Qt::Key_Up);
    case 0xF701:
      return QKeySequence(Qt::CTRL | Qt::Key_Down);
    case 0xF702:
      return QKeySequence(Qt::CTRL | Qt::Key_Left);
    case 0xF703:
      return QKeySequence(Qt::CTRL | Qt::Key_Right);
    default:
      break;
  }
  // Qt's codes for the basic letters are their upper-case characters: "N" gives Ctrl+Shift+N, "n"
  // gives Ctrl+N.
  if (c.isLetter() && c.isUpper()) return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(c.unicode()));
  if (c.isLetter()) return QKeySequence(Qt::CTRL | Qt::Key(c.toUpper().unicode()));
  return QKeySequence(Qt::CTRL | Qt::Key(c.unicode()));
}
