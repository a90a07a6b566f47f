#pragma once
// What assistive technology sees of a list: a list whose children are its clickable rows,
// each a button that can be pressed.
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRectF>

#include <functional>

#include "views/ListView.h"

class ListAccess : public QAccessibleWidget {
public:
  explicit ListAccess(ListView* list);
  // Makes Qt ask us for the interface of every ListView (once per process).
  static void install();

  ListView* list() const;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
};

class ListView::RowElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  RowElement(ListView* list, const QString& label, const QRectF& frame, bool selected);

  std::function<void()> press = [] {};

  bool isValid() const override { return !list_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The frame in list coordinates.
  QRectF frame() const { return frame_; }

private:
  QPointer<ListView> list_;
  QString label_;
  QRectF frame_;
  bool selected_;
};
