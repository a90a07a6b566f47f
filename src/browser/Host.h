#pragma once
// What a pane needs of the window that holds it. The window group implements it and sets
// itself as the pane's host when it attaches the pane, so the pane never knows the group.
#include <QObject>
#include <QSizeF>

#include "files/Place.h"

class Browser;

class Host : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~Host() override = default;

  // Sets the window's minimum content size from every pane's least size.
  virtual void fitMin() = 0;
  // Lays the panes and their chrome out again.
  virtual void place() = 0;
  // Saves the window's layout, when this window keeps one.
  virtual void save() = 0;
  // The smallest content size of the whole window as its panes ask now.
  virtual QSizeF minSize() const = 0;
  // The window's active pane, or none.
  virtual Browser* active() const = 0;
  // Adds a pane on the place beside `beside`, to its right (across) or below; tells the user
  // when there is no room.
  virtual void addBeside(const Browser* beside, const Place& place, bool across) = 0;
  // Opens a new window with one pane on the place.
  virtual void openWindow(const Place& place) = 0;
};
