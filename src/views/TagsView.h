#pragma once
// The tag chips of the info panel: one chip per tag name of the shown items, then an
// "Add tag…" chip. Clicking a tag chip offers to remove that tag from the pane's selection;
// clicking "Add tag…" opens the pane's tag menu. The pane is reached through closures only.
#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "files/Item.h"

class QMenu;

class TagsView : public QWidget {
public:
  explicit TagsView(QWidget* parent = nullptr);

  // The pane's tag menu (the view deletes it once it closes).
  std::function<std::unique_ptr<QMenu>()> tagMenu;
  // Sets or clears a tag; no items means the pane's selection.
  std::function<void(QString name, bool on, std::vector<Item> items)> setTag;

  // Stores the items and collects their tag names.
  void show(const std::vector<Item>& items);
  // Lays the chips out for the width and answers the height they need.
  double lay(double width);

  const std::vector<Item>& items() const { return items_; }
  const QStringList& names() const { return names_; }
  const std::vector<QRectF>& rects() const { return rects_; }

  // Every tag of the items, item by item, each name once.
  static QStringList collect(const std::vector<Item>& items);
  // Chip rectangles for the names followed by the "Add tag…" chip, and the height they need.
  static std::vector<QRectF> chips(const QStringList& names, double width, const QFont& font, double* height = nullptr);
  static QString addTitle() { return QStringLiteral("Add tag…"); }

  // The menu a click on chip i opens, none for no chip; what a mouse-down pops up.
  std::unique_ptr<QMenu> menuFor(int chip);
  // The chip under a point, -1 when none.
  int chipAt(const QPointF& point) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  std::vector<Item> items_;
  QStringList names_;
  std::vector<QRectF> rects_;
};
