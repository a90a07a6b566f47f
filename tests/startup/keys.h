#pragma once
// Typing a key as the platform delivers it: first the shortcut check to the focus widget, then,
// since no Qt shortcut of ours takes it, the key press itself.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void press(QWidget* focus, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
  QKeyEvent check(QEvent::ShortcutOverride, key, mods, text);
  check.ignore();
  QApplication::sendEvent(focus, &check);
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(focus, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(focus, &up);
}
