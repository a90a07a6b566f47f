#pragma once
// Where the controls of the pane's top bar, its path bar, the gallery's tool strip and its two
// counted strips go for a given width. No widgets here: text is measured through a Measure, so
// the rules run (and are tested) without a display. The views apply the results.
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace BarLayout {

// The faces the strips measure text in: the 14.5-point system font in three weights, and the
// 13-point digits of the counts.
enum class Face { regular, semibold, medium, digits };

struct Measure {
  std::function<double(const QString&, Face)> width;
  // The text shortened in the middle to fit the width.
  std::function<QString(const QString&, double, Face)> middle;
};

// Theme's fonts and helpers (defined with the views); needs a running GUI application.
Measure themed();

// --- path bar ---

inline constexpr double crumbGap = 22;

struct Crumb {
  QString title;         // possibly shortened; "…" for the folded crumb
  std::optional<int> i;  // index into the parts; none for "…"
  QRectF rect;
  friend bool operator==(const Crumb&, const Crumb&) = default;
};

struct Crumbs {
  std::vector<Crumb> shown;
  int lo = 0;  // folded parts: lo ..< hi, empty when lo == hi
  int hi = 0;
  bool folded() const { return hi > lo; }
};

// Folds and shortens the titles (outermost first, the place last) into a bar of that size.
Crumbs crumbs(const QStringList& titles, const QSizeF& bounds, const Measure& m);

// --- segment strip and type tabs ---

struct Counted {
  QString title;
  qint64 count = 0;
  friend bool operator==(const Counted&, const Counted&) = default;
};

// Plain decimal digits, no grouping.
QString countText(qint64 count);

struct Segs {
  std::vector<QRectF> xs;
  QSizeF size;
};
Segs segs(const std::vector<Counted>& parts, const Measure& m);

inline constexpr double moreRoom = 76;  // kept for the More tab when not every tab fits

double tabWidth(const Counted& tab, const Measure& m);

struct Tabs {
  bool hidden = true;
  std::vector<Counted> shown;  // drawn in the row, the selected one possibly moved last
  std::vector<Counted> rest;   // listed in the More menu
  std::vector<QRectF> xs;      // one per shown tab, then the More tab's when rest is not empty
  QSizeF size{0, 0};           // 0 × 0 while hidden
};
Tabs tabs(const std::vector<Counted>& parts, const std::optional<QString>& on, double room, const Measure& m);

// --- pane top bar ---

struct BarIn {
  double width = 0;
  double height = 0;
  double lead = 0;           // left inset of back, forward and the path
  double updateWanted = 32;  // the update button's wanted width
  bool updateWords = false;  // the update button shows words
  bool swapShown = false;
};
struct BarOut {
  QRectF back, forward, crumbs, search, swap, update, info, menu;  // swap is empty while hidden
};
BarOut bar(const BarIn& in);

// --- gallery tool strip ---

struct Plan {
  bool twoRows = false;    // the type tabs take a second row; the strip is 96 high
  bool words = false;      // the sort button shows its words
  bool slider = false;     // the size slider and its two symbols show
  bool sortBelow = false;  // the sort button moves to the second row
  friend bool operator==(const Plan&, const Plan&) = default;
};

// Where the segment strip starts: 20, plus 36 for each visible side button.
double toolsLead(bool sideShown, bool railShown);

struct ToolsIn {
  double width = 0;
  bool sideShown = false;
  bool railShown = false;
  double segWidth = 4;
  double sortWithWords = 32;  // the sort button's width with its words
  double sortShort = 32;      // its width without them
  bool hasTabs = false;
};
Plan plan(const ToolsIn& in);
// 96 with a second row, else 56.
double toolsHeight(const ToolsIn& in);

struct ToolsOut {
  Plan plan;
  std::optional<QRectF> side, rail;  // only the visible side buttons
  QPointF seg;                       // the segment strip's origin; it keeps its own size
  QRectF small, slider, large;       // placed even while hidden
  QRectF sort;
  double typesRoom = 0;  // handed to the type tabs' fit
  QPointF types;         // their origin; they keep the size fit gives them
};
ToolsOut tools(const ToolsIn& in);

}  // namespace BarLayout
