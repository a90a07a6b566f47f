#pragma once
// The segment strip of the gallery's tool strip: a fixed row of counted segments (All,
// Pictures, Videos), one of them or none selected. Clicks are reported through `pick`; the
// owner writes the selection back.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "kit/BarLayout.h"

class SegView : public QWidget {
public:
  explicit SegView(QWidget* parent = nullptr);

  const std::vector<BarLayout::Counted>& parts() const { return parts_; }
  void setParts(std::vector<BarLayout::Counted> parts);
  int on() const { return on_; }
  void setOn(int on);  // a value that names no segment selects none
  std::function<void(int)> pick = [](int) {};

  const std::vector<QRectF>& xs() const { return xs_; }
  // What a press at a point does.
  void click(const QPointF& point);
  void setMeasure(BarLayout::Measure m);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  void invalidate();

  std::vector<BarLayout::Counted> parts_;
  int on_ = 0;
  std::vector<QRectF> xs_;
  std::optional<BarLayout::Measure> measure_;
};
