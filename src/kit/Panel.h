#pragma once
// A flat, colour-filled area with optional 1-point edge lines that can stand in for a title
// bar: dragging it moves the window, a double click does the desktop's title-bar action.
#include "kit/Theme.h"

#include <QWidget>

class Panel : public QWidget {
public:
  explicit Panel(const Theme::Colour& colour, QWidget* parent = nullptr);

  const Theme::Colour& colour() const { return colour_; }
  void setColour(const Theme::Colour& c);  // redraws

  // Stored only; a change shows at the next redraw.
  bool lineRight = false;
  bool lineLeft = false;
  bool lineBottom = false;
  bool movesWindow = false;

  // What a title-bar double click does.
  enum class Action { zoom, minimise, nothing };
  // The action a desktop setting names: "Minimize", "None", anything else zooms.
  static Action action(const QString& setting);
  // The desktop's title-bar double-click setting in those words, or "" when there is none.
  static QString setting();
  // Performs the action on the window.
  static void perform(QWidget* window, Action action);
  // The desktop's title-bar double-click action on the window.
  static void doubleClick(QWidget* window);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  Theme::Colour colour_;
};
