#pragma once
// The clickable path in a pane's top bar: crumbs from the outermost part to the place itself,
// separated by chevrons; parts that do not fit fold into a "…" crumb with a menu, and titles
// that still do not fit are shortened in the middle. Clicks are reported through `go`; the
// view never changes its own parts.
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/BarLayout.h"

class CrumbView : public QWidget {
public:
  struct Part {
    QString title;
    std::optional<QUrl> url;  // none: shown but not clickable (a tag, Recents)
  };

  explicit CrumbView(QWidget* parent = nullptr);

  const std::vector<Part>& parts() const { return parts_; }
  void setParts(std::vector<Part> parts);
  std::function<void(const QUrl&)> go = [](const QUrl&) {};

  // The last layout: one entry per drawn crumb, and the folded parts lo ..< hi.
  const std::vector<BarLayout::Crumb>& shown() const { return layout_.shown; }
  std::pair<int, int> folded() const { return {layout_.lo, layout_.hi}; }
  std::optional<int> hover() const { return hover_; }

  // The index into shown() of the crumb at a point of the view.
  std::optional<int> hit(const QPointF& point) const;
  // A click at a point: what a mouse press does.
  void click(const QPointF& point);
  // The menu of the folded parts (for the "…" crumb); a child of the view, so the caller lets
  // go of it before the view goes.
  std::unique_ptr<class QMenu> foldedMenu();

  // Measures crumbs with this instead of the theme's fonts (tests).
  void setMeasure(BarLayout::Measure m);

  QString accessibleText() const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  bool event(QEvent*) override;

private:
  void layoutParts();

  std::vector<Part> parts_;
  BarLayout::Crumbs layout_;
  std::optional<int> hover_;
  std::optional<BarLayout::Measure> measure_;
};
