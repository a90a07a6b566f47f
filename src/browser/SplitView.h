#pragma once
// A row of areas side by side with a thin divider between neighbours that the user can drag.
// The owner decides, through closures, how far each divider may move and which areas give way
// when the whole changes width; the others keep their widths. A hidden area takes no room and
// its divider goes with it.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class SplitView : public QWidget {
public:
  explicit SplitView(QWidget* parent = nullptr);

  static constexpr double thickness = 1;  // the thin divider
  static constexpr double grab = 3;       // the divider takes the mouse this far either side

  // The areas, left to right; they become children of the view.
  void setArranged(const std::vector<QWidget*>& views);
  const std::vector<QWidget*>& arranged() const { return views_; }

  // Where divider i lies: the right edge of area i.
  double position(int divider) const;
  // Moves divider i: area i ends at the position and the next shown area gives or takes the
  // difference. Reports the move through `resized`.
  void setPosition(double position, int divider);
  // Shares the view's width out again: areas that `adjusts` accepts give way, the others keep
  // their widths. Call after showing or hiding an area.
  void adjustSubviews();
  // The width of area i as laid out (0 while hidden).
  double widthOf(int i) const;
  // Sets an area's width without laying out (the construction's first widths).
  void setWidthOf(int i, double width);

  // The dragging limits of divider i, in the view's coordinates.
  std::function<double(int divider)> minCoordinate = [](int) { return 0.0; };
  std::function<double(int divider)> maxCoordinate = [](int) { return 1e9; };
  // Whether an area gives way when the whole changes width.
  std::function<bool(QWidget* area)> adjusts = [](QWidget*) { return true; };
  // After every new layout of the areas; with the divider's index when a divider moved.
  std::function<void(std::optional<int> divider)> resized = [](std::optional<int>) {};

  // The divider under a point, if any (the grab margin included).
  std::optional<int> dividerAt(double x) const;
  // A drag of divider i to x, within its limits, as the mouse does it.
  void dragTo(int divider, double x);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void lay();
  std::optional<int> nextShown(int i) const;

  std::vector<QWidget*> views_;
  std::vector<double> widths_;
  std::vector<QWidget*> grips_;  // one mouse strip per divider, over the neighbours' edges
  std::optional<int> dragging_;
  double laidWidth_ = -1;
};
