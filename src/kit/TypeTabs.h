#pragma once
// The type tabs of the gallery's tool strip: counted file-type tabs fitted into the room they
// are given; tabs that do not fit go into a "More" menu, except the selected one, which stays
// in the row. Choices are reported through `pick`; the owner writes the selection back.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/BarLayout.h"

class QMenu;

class TypeTabs : public QWidget {
public:
  explicit TypeTabs(QWidget* parent = nullptr);

  const std::vector<BarLayout::Counted>& parts() const { return parts_; }
  void setParts(std::vector<BarLayout::Counted> parts);
  const std::optional<QString>& on() const { return on_; }
  void setOn(std::optional<QString> on);
  std::function<void(const QString&)> pick = [](const QString&) {};

  // Decides which tabs show in that room and sizes (or hides) the strip.
  void fit(double room);
  double room() const { return room_; }
  const std::vector<BarLayout::Counted>& shown() const { return layout_.shown; }
  const std::vector<BarLayout::Counted>& rest() const { return layout_.rest; }
  const std::vector<QRectF>& xs() const { return layout_.xs; }

  // What a press at a point does.
  void click(const QPointF& point);
  // The More menu (one item per tab in rest); the caller owns it.
  std::unique_ptr<QMenu> moreMenu();
  void setMeasure(BarLayout::Measure m);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  std::vector<BarLayout::Counted> parts_;
  std::optional<QString> on_;
  double room_ = 0;
  BarLayout::Tabs layout_;
  std::optional<BarLayout::Measure> measure_;
};
