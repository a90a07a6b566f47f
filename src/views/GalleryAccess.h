#pragma once
// What assistive technology sees of the gallery: a list whose children are the tiles on
// screen, each an image that can be selected and pressed, with its more button, a menu button
// that can be pressed.
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

class GalleryCollection;
class MoreButton;
class TileView;

class GalleryAccess : public QAccessibleWidget {
public:
  explicit GalleryAccess(GalleryCollection* view);
  // Makes Qt ask us for the interfaces of the gallery, its tiles and more buttons (once).
  static void install();

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

private:
  std::vector<TileView*> tiles() const;
};

// One tile: the image role, its name, its selected state and a press.
class TileAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  explicit TileAccess(TileView* tile);

  bool isValid() const override { return !tile_.isNull(); }
  QObject* object() const override;
  QWindow* window() const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override { return 1; }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<TileView> tile_;
};

// The more button: the menu-button role and a press that opens it.
class MoreAccess : public QAccessibleWidget {
public:
  explicit MoreAccess(MoreButton* button);
  QAccessibleInterface* parent() const override;
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};
