#pragma once
// The pane layout tree of one window: pure geometry, no views. Every leaf is a pane number,
// every split divides its rectangle among its kids side by side (`across`) or stacked, in
// proportions kept as fractions, with a 7-point gap between neighbours. Rectangles are in the
// board's coordinates (y grows downward); callers pass the board's bounds.
#include <QByteArray>
#include <QJsonObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

struct Panes {
  // A pane (isSplit false: `id`) or a split (`across`, `kids`, `sizes`, one size per kid).
  struct Node {
    bool isSplit = false;
    qint64 id = 0;
    bool across = false;
    std::vector<Node> kids;
    std::vector<double> sizes;

    static Node pane(qint64 id);
    static Node split(bool across, std::vector<Node> kids, std::vector<double> sizes);

    // Same case and equal values; sizes compare as floating-point numbers, so NaN never equals.
    friend bool operator==(const Node& a, const Node& b);
  };

  // Kid indices from the root down to a node; the root has the empty path.
  using Path = std::vector<int>;
  // The smallest size a pane accepts, by pane number.
  using Least = std::function<QSizeF(qint64)>;

  // The gap between neighbouring kids and the thickness of every divider.
  static constexpr double gap = 7;

  // A gap between kid `index` and kid `index` + 1 of the split at `path`.
  struct Divider {
    Path path;
    int index = 0;
    bool across = false;  // true: a vertical strip between kids side by side
    QRectF rect;          // the strip
    QRectF room;          // the owning split's whole rectangle
    friend bool operator==(const Divider&, const Divider&) = default;
  };

  // Where a horizontal divider (`down`) meets a vertical one (`across`).
  struct Crossing {
    Divider down;
    Divider across;
    QRectF rect;  // the 7 × 7 square
    friend bool operator==(const Crossing&, const Crossing&) = default;
  };

  // A closed range of divider positions (the leading edge of its strip).
  struct Range {
    double lo = 0;
    double hi = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  // A stored layout that cannot be read; what() names the fault and where it is.
  struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  Node root;

  explicit Panes(qint64 id = 1);
  explicit Panes(Node root);
  friend bool operator==(const Panes& a, const Panes& b) { return a.root == b.root; }

  // --- the tree ---
  std::vector<qint64> ids() const;  // depth first, kids in order
  int count() const;
  // One rectangle per size; the last kid takes the rounding rest.
  static std::vector<QRectF> parts(bool across, const std::vector<double>& sizes, const QRectF& rect);
  std::map<qint64, QRectF> frames(const QRectF& bounds) const;
  // Smallest length of the node along the width (across) or the height.
  static double least(const Node& node, bool across, const Least& least);
  QSizeF minSize(const Least& least) const;
  // Rewrites every split's sizes so each kid gets its least length where that is possible.
  void fit(const QRectF& bounds, const Least& least);
  std::optional<Path> path(qint64 id) const;
  // Puts the new pane right of (across) or below `beside`; nothing when `beside` is absent.
  void add(qint64 id, qint64 beside, bool across);
  // Removes the pane unless it is the only one or absent.
  void remove(qint64 id);

  // --- helpers on nodes ---
  using Visit = std::function<void(const Node&, const QRectF&, const Path&)>;
  static void walk(const Node& node, const QRectF& rect, const Path& path, const Visit& visit);
  static std::vector<qint64> ids(const Node& node);
  static const Node* get(const Node& node, const Path& path);
  static void set(Node& node, const Path& path, const std::function<void(Node&)>& change);
  static Node fitted(const Node& node, const QRectF& rect, const Least& least);
  static Node flat(const Node& node);

  // --- dividers and crossings ---
  std::vector<Divider> dividers(const QRectF& bounds) const;
  std::vector<Crossing> crossings(const QRectF& bounds) const;
  // The same from the dividers already worked out for these bounds (placing needs both).
  static std::vector<Crossing> crossings(const std::vector<Divider>& all);
  // The dividers on the same straight line as `d`, `d` first.
  static std::vector<Divider> line(const Divider& d, const std::vector<Divider>& all);
  Range limits(const Divider& d, const Least& least) const;
  // Moves one divider, clamped to its own limits.
  void move(const Divider& d, double position, const Least& least);
  // Moves the divider's whole chain to one position within the chain's common limits.
  void moveLine(const Divider& d, double position, const QRectF& bounds, const Least& least);
  // Gives every split on the divider's chain equal sizes.
  void even(const Divider& d, const QRectF& bounds);

  // --- coding (stored inside the window's kept layout) ---
  // {"root": node}; a pane is {"pane":{"_0":id}}, a split {"split":{"across","kids","sizes"}}.
  QJsonObject encode() const;
  // Throws Bad for anything that is not a sound tree: missing or mistyped members, a node with
  // other than one case key, a split with fewer than two kids or another number of sizes than
  // kids, a size that is not a fraction from 0 to 1, a repeated pane number.
  static Panes decode(const QJsonObject& object);
  // The compact JSON text of encode(), and its reader (Bad also for text that is not JSON).
  QByteArray json() const;
  static Panes fromJson(const QByteArray& text);
};
