#pragma once
// A menu item that runs a closure when chosen and keeps its own enabled state wherever the
// menu is shown.
#include <QAction>
#include <QKeySequence>

#include <functional>

class Pick : public QAction {
public:
  // `key` is the key-equivalent text: a character (an upper-case letter adds Shift), or one of
  // the function-key characters U+0008, U+F700, U+F701, U+F702, U+F703; "" for none. The
  // command modifier is Ctrl.
  Pick(const QString& title, const QString& key, bool on, bool enabled, std::function<void()> run,
       QObject* parent = nullptr);

  std::function<void()> run;
  const bool off;

  // Answers whether the item may be chosen: never when made disabled.
  bool validateMenuItem() const { return !off; }

  // The shortcut a key-equivalent text stands for (empty for "").
  static QKeySequence sequence(const QString& key);

private:
  void fire();
};
