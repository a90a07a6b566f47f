/*
 * Keeps a window's panes as a tree of splits and works out where everything lies. Splits hold
 * fractions, not rectangles: parts() turns them into rectangles for given bounds, and visitAll()
 * carries these down the tree for the frames and dividers. A divider names its split by path and
 * the kid before it by index, so it can be found again after sizes change but not after panes are
 * added or removed. Edits go through set(), and the least sizes come from the caller's function,
 * which is asked by pane number.
 */
#include "app/Panes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

Panes::Node Panes::Node::pane(qint64 id) {
  Node n;
  n.id = id;
  return n;
}

// `sizes` holds one fraction per kid, in the same order, of the room left once the gaps are taken
// off. `across` puts the kids side by side; otherwise they are stacked. The counts are not
// compared here.
Panes::Node Panes::Node::split(bool across, std::vector<Node> kids, std::vector<double> sizes) {
  Node n;
  n.isSplit = true;
  n.across = across;
  n.kids = std::move(kids);
  n.sizes = std::move(sizes);
  return n;
}

// Sizes are compared exactly, so two trees of the same shape differ after the smallest move of a
// divider.
bool operator==(const Panes::Node& a, const Panes::Node& b) {
  if (a.isSplit != b.isSplit) return false;
  if (!a.isSplit) return a.id == b.id;
  return a.across == b.across && a.kids == b.kids && a.sizes == b.sizes;
}

Panes::Panes(qint64 id) : root(Node::pane(id)) {}
Panes::Panes(Node r) : root(std::move(r)) {}

// --- the tree ---

std::vector<qint64> Panes::ids(const Node& node) {
  // Depth first with kids in order, so the list follows the layout, and a number held by two panes
  // would appear twice.
  if (!node.isSplit) return {node.id};
  std::vector<qint64> out;
  for (const Node& k : node.kids) {
    auto more = ids(k);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

std::vector<qint64> Panes::ids() const { return ids(root); }

int Panes::count() const { return int(ids().size()); }

// All kids but the last get a rounded length, and the last takes what remains, so it ends at the
// edge whatever the rounding. For sizes 0.5 and 0.5 in an extent of 101 plus one gap, room is 101:
// the first kid gets 51 and the last 50.
std::vector<QRectF> Panes::parts(bool across, const std::vector<double>& sizes, const QRectF& r) {
  const size_t n = sizes.size();
  if (n == 0) return {};
  const double extent = across ? r.width() : r.height();
  const double start = across ? r.left() : r.top();
  const double end = across ? r.right() : r.bottom();
  // Zero when the gaps alone fill the extent; the lengths then come out as zero instead of
  // negative.
  const double room = std::max(extent - gap * double(n - 1), 0.0);
  std::vector<QRectF> out;
  out.reserve(n);
  double pos = start;
  auto make = [&](double length) {
    return across ? QRectF(pos, r.top(), length, r.height()) : QRectF(r.left(), pos, r.width(), length);
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    const double length = std::round(sizes[i] * room);  // halves away from zero
    out.push_back(make(length));
    pos += length + gap;
  }
  out.push_back(make(std::max(end - pos, 0.0)));
  return out;
}

namespace {

// The walk behind every placement: one path grown and shrunk in place and the visitor called
// directly, so a board of many panes costs no copies and no indirect call per node. The
// visitor also gets the kids' rectangles of a split, so it need not work them out again.
template <typename Visitor>
void visitAll(const Panes::Node& node, const QRectF& rect, Panes::Path& path, Visitor& visit) {
  // The null pointer tells the visitor that this node is a pane.
  if (!node.isSplit) {
    visit(node, rect, path, nullptr);
    return;
  }
  const auto rects = Panes::parts(node.across, node.sizes, rect);
  visit(node, rect, path, &rects);
  // Kids without a size, or sizes without a kid, are left out.
  const size_t n = std::min(rects.size(), node.kids.size());
  // One slot serves all kids of this split and is taken away at the end, so the caller gets its
  // path back unchanged.
  path.push_back(0);
  for (size_t i = 0; i < n; ++i) {
    path.back() = int(i);
    visitAll(node.kids[i], rects[i], path, visit);
  }
  path.pop_back();
}

}  // namespace

// `path` is the place of `node` in the whole tree; it is copied because the walk below changes it
// as it goes.
void Panes::walk(const Node& node, const QRectF& rect, const Path& path, const Visit& visit) {
  Path p = path;
  auto call = [&](const Node& n, const QRectF& r, const Path& at, const std::vector<QRectF>*) { visit(n, r, at); };
  visitAll(node, rect, p, call);
}

std::map<qint64, QRectF> Panes::frames(const QRectF& bounds) const {
  std::map<qint64, QRectF> out;
  Path path;
  // The hint makes insertion cheap when numbers come in rising order; in other orders the map
  // still sorts them. A repeated number keeps its first rectangle.
  auto visit = [&](const Node& n, const QRectF& r, const Path&, const std::vector<QRectF>*) {
    if (!n.isSplit) out.emplace_hint(out.end(), n.id, r);
  };
  visitAll(root, bounds, path, visit);
  return out;
}

// The least extent of a subtree in one direction, which is passed down unchanged whatever way the
// inner splits run.
double Panes::least(const Node& node, bool across, const Least& least) {
  if (!node.isSplit) {
    const QSizeF s = least(node.id);
    return across ? s.width() : s.height();
  }
  // Kids that lie beside each other in the other direction share this extent, so the neediest
  // decides. Along the split the needs add up, with the gaps: two panes needing 390 wide take 390
  // when stacked, and 780 plus a gap side by side.
  if (node.across != across) {
    double most = 0;
    for (const Node& k : node.kids) most = std::max(most, Panes::least(k, across, least));
    return most;
  }
  double sum = 0;
  for (const Node& k : node.kids) sum += Panes::least(k, across, least);
  if (!node.kids.empty()) sum += gap * double(node.kids.size() - 1);
  return sum;
}

QSizeF Panes::minSize(const Least& f) const { return {least(root, true, f), least(root, false, f)}; }

// Returns a copy in which kids below their least size have grown at the cost of their siblings.
// Each split is settled before its kids, because their room depends on its result.
Panes::Node Panes::fitted(const Node& node, const QRectF& rect, const Least& f) {
  if (!node.isSplit) return node;
  Node out = node;
  const size_t k = node.kids.size();
  const double extent = node.across ? rect.width() : rect.height();
  const double room = extent - gap * (k > 0 ? double(k - 1) : 0.0);
  // The fitting itself works on kids that have sizes; a split whose counts disagree keeps its
  // sizes (such a tree is never made here, and the reader refuses it).
  if (room > 0 && node.sizes.size() == k && k > 0) {
    std::vector<double> need(k);
    for (size_t i = 0; i < k; ++i) need[i] = least(node.kids[i], node.across, f) / room;
    const double needs = std::accumulate(need.begin(), need.end(), 0.0);
    // When the needs exceed the room, no sharing can satisfy them and the sizes stay as they were.
    // The small margin lets an exact fit through despite rounding.
    if (needs <= 1.0001) {
      std::vector<double> s = node.sizes;
      // A payer can itself end up short when the deficit is larger than the surplus, so the check
      // is repeated, at most four times.
      for (int round = 0; round < 4; ++round) {
        std::vector<bool> isShort(k, false);
        bool any = false;
        for (size_t i = 0; i < k; ++i)
          if (s[i] < need[i] - 0.0001) isShort[i] = any = true;
        if (!any) break;
        double deficit = 0;
        for (size_t i = 0; i < k; ++i)
          if (isShort[i]) {
            deficit += need[i] - s[i];
            s[i] = need[i];
          }
        std::vector<double> surplus(k, 0);
        double total = 0;
        bool others = false;
        for (size_t j = 0; j < k; ++j)
          if (!isShort[j]) {
            others = true;
            surplus[j] = std::max(s[j] - need[j], 0.0);
            total += surplus[j];
          }
        if (!others || total <= 0) break;
        // Each pays in proportion to what it can spare. Sizes 0.2, 0.5, 0.3 with needs 0.35, 0.3,
        // 0.2 leave a deficit of 0.15 against surpluses of 0.2 and 0.1, giving 0.35, 0.4 and 0.25.
        for (size_t j = 0; j < k; ++j)
          if (!isShort[j]) s[j] -= surplus[j] * deficit / total;
      }
      const double sum = std::accumulate(s.begin(), s.end(), 0.0);
      if (sum > 0)
        for (double& v : s) v /= sum;
      out.sizes = s;
    }
  }
  // Taken from the new sizes, so the kids are fitted to the rectangles they will really have.
  const auto rects = parts(out.across, out.sizes, rect);
  const size_t n = std::min(rects.size(), out.kids.size());
  for (size_t i = 0; i < n; ++i) out.kids[i] = fitted(out.kids[i], rects[i], f);
  return out;
}

void Panes::fit(const QRectF& bounds, const Least& f) { root = fitted(root, bounds, f); }

// A lone pane at the root has an empty path, which differs from no path at all; add() and remove()
// rely on this.
std::optional<Panes::Path> Panes::path(qint64 id) const {
  std::optional<Path> found;
  // The first pane in walk order answers; a walk without rectangles would do, but walk is the
  // one traversal and trees are tiny.
  walk(root, QRectF(), {}, [&](const Node& n, const QRectF&, const Path& p) {
    if (!found && !n.isSplit && n.id == id) found = p;
  });
  return found;
}

// Null when the path leads through a pane or past the last kid. The pointer is into the tree, so
// it is good only until the tree changes.
const Panes::Node* Panes::get(const Node& node, const Path& path) {
  const Node* at = &node;
  for (int i : path) {
    if (!at->isSplit || i < 0 || size_t(i) >= at->kids.size()) return nullptr;
    at = &at->kids[size_t(i)];
  }
  return at;
}

// A path that leads nowhere leaves the tree alone and `change` uncalled. `change` may replace the
// whole node, as add() does.
void Panes::set(Node& node, const Path& path, const std::function<void(Node&)>& change) {
  Node* at = &node;
  for (int i : path) {
    if (!at->isSplit || i < 0 || size_t(i) >= at->kids.size()) return;
    at = &at->kids[size_t(i)];
  }
  change(*at);
}

// `id` must be new to the tree, since path() finds only the first pane with a number. An unknown
// `beside` changes nothing.
void Panes::add(qint64 id, qint64 beside, bool across) {
  const auto p = path(beside);
  if (!p) return;
  if (!p->empty()) {
    Path parent(p->begin(), p->end() - 1);
    const Node* up = get(root, parent);
    // A parent that already runs this way takes the new pane as one more kid, so splits of one
    // direction do not nest. All its kids become even: 0.7 and 0.3 turn into three thirds.
    if (up && up->isSplit && up->across == across) {
      const int at = p->back() + 1;
      set(root, parent, [&](Node& s) {
        s.kids.insert(s.kids.begin() + std::min<size_t>(size_t(at), s.kids.size()), Node::pane(id));
        s.sizes.assign(s.kids.size(), 1.0 / double(s.kids.size()));
      });
      return;
    }
  }
  set(root, *p, [&](Node& n) { n = Node::split(across, {Node::pane(beside), Node::pane(id)}, {0.5, 0.5}); });
}

void Panes::remove(qint64 id) {
  const auto p = path(id);
  // An empty path means the only pane, which has no parent to be taken from and stays.
  if (!p || p->empty()) return;
  Path parent(p->begin(), p->end() - 1);
  const size_t at = size_t(p->back());
  set(root, parent, [&](Node& s) {
    s.kids.erase(s.kids.begin() + long(at));
    if (at < s.sizes.size()) s.sizes.erase(s.sizes.begin() + long(at));
    const double sum = std::accumulate(s.sizes.begin(), s.sizes.end(), 0.0);
    // The remaining kids grow in proportion to fill the split: 0.5, 0.25, 0.25 without the first
    // becomes 0.5, 0.5.
    for (double& v : s.sizes) v = sum > 0 ? v / sum : 1.0 / double(s.sizes.size());
    if (s.kids.size() == 1) {
      // The kid is moved out first because it lives inside `s`, which the assignment overwrites.
      Node only = std::move(s.kids.front());
      s = std::move(only);
    }
  });
  // The kid that took its parent's place may run the same way as the split now around it; flat()
  // merges the two.
  root = flat(root);
}

Panes::Node Panes::flat(const Node& node) {
  if (!node.isSplit) return node;
  Node out = Node::split(node.across, {}, {});
  const size_t n = std::min(node.kids.size(), node.sizes.size());
  for (size_t i = 0; i < n; ++i) {
    Node kid = flat(node.kids[i]);
    if (kid.isSplit && kid.across == node.across) {
      const size_t m = std::min(kid.kids.size(), kid.sizes.size());
      for (size_t j = 0; j < m; ++j) {
        out.kids.push_back(std::move(kid.kids[j]));
        out.sizes.push_back(kid.sizes[j] * node.sizes[i]);
      }
    } else {
      out.kids.push_back(std::move(kid));
      out.sizes.push_back(node.sizes[i]);
    }
  }
  return out;
}

// --- dividers and crossings ---

std::vector<Panes::Divider> Panes::dividers(const QRectF& bounds) const {
  std::vector<Divider> out;
  out.reserve(64);
  Path path;
  auto visit = [&](const Node& n, const QRectF& r, const Path& p, const std::vector<QRectF>* kids) {
    if (!kids) return;
    const auto& rects = *kids;
    // One divider for each gap, between kid i and the next. `room` keeps the whole split's
    // rectangle, from which limits() and step() work out the kids again.
    for (size_t i = 0; i + 1 < rects.size(); ++i) {
      Divider d;
      d.path = p;
      d.index = int(i);
      d.across = n.across;
      d.room = r;
      d.rect = n.across ? QRectF(rects[i].right(), r.top(), gap, r.height())
                        : QRectF(r.left(), rects[i].bottom(), r.width(), gap);
      out.push_back(std::move(d));
    }
  };
  visitAll(root, bounds, path, visit);
  return out;
}

std::vector<Panes::Crossing> Panes::crossings(const QRectF& bounds) const { return crossings(dividers(bounds)); }

// Pairs the lying bars of stacked splits (`downs`) with the standing bars of side-by-side splits
// (`acrosses`) wherever they meet.
std::vector<Panes::Crossing> Panes::crossings(const std::vector<Divider>& all) {
  std::vector<const Divider*> downs, acrosses;
  downs.reserve(all.size());
  acrosses.reserve(all.size());
  for (const Divider& d : all) (d.across ? acrosses : downs).push_back(&d);
  std::vector<Crossing> out;
  out.reserve(all.size());
  for (const Divider* dp : downs) {
    const Divider& d = *dp;
    for (const Divider* ep : acrosses) {
      const Divider& e = *ep;
      const QRectF& dr = d.rect;
      const QRectF& er = e.rect;
      // The standing bar ends on the lying one from above, starts from it below, or runs right
      // through it.
      const bool vertically = std::abs(er.bottom() - dr.top()) < 1.5 || std::abs(er.top() - dr.bottom()) < 1.5 ||
                              (er.top() < dr.top() && dr.bottom() < er.bottom());
      const bool horizontally = er.left() <= dr.right() + 1 && dr.left() - 1 <= er.right();
      if (!vertically || !horizontally) continue;
      const QRectF square(er.left(), dr.top(), gap, gap);
      // Standing bars that line up above and below one lying bar give the same square; the first
      // pair keeps it.
      if (std::any_of(out.begin(), out.end(), [&](const Crossing& c) { return c.rect == square; })) continue;
      out.push_back({d, e, square});
    }
  }
  return out;
}

namespace {
// Where a divider lies in the direction it moves; the two after it give the ends of its bar.
double position(const Panes::Divider& d) { return d.across ? d.rect.left() : d.rect.top(); }
double lengthStart(const Panes::Divider& d) { return d.across ? d.rect.top() : d.rect.left(); }
double lengthEnd(const Panes::Divider& d) { return d.across ? d.rect.bottom() : d.rect.right(); }

// Moving a divider changes sizes but not paths or indexes, so these still identify it in a newly
// made list.
std::optional<Panes::Divider> refreshed(const std::vector<Panes::Divider>& all, const Panes::Divider& d) {
  for (const auto& x : all)
    if (x.path == d.path && x.index == d.index) return x;
  return std::nullopt;
}
}  // namespace

// Collects the dividers that form one straight line with `d`. Passes repeat until one adds
// nothing, because a divider may touch only a member found later.
std::vector<Panes::Divider> Panes::line(const Divider& d, const std::vector<Divider>& all) {
  std::vector<Divider> chain{d};
  for (bool grew = true; grew;) {
    grew = false;
    for (const Divider& x : all) {
      if (x.across != d.across) continue;
      if (std::find(chain.begin(), chain.end(), x) != chain.end()) continue;
      // Measured against `d` and not the nearest member, so small offsets cannot add up along the
      // chain.
      if (std::abs(position(x) - position(d)) >= 1.5) continue;
      const bool touches = std::any_of(chain.begin(), chain.end(), [&](const Divider& c) {
        // Bars in neighbouring rows end one gap apart, where the divider between the rows lies,
        // and still count as touching.
        return lengthStart(x) <= lengthEnd(c) + gap + 1 && lengthEnd(x) >= lengthStart(c) - gap - 1;
      });
      if (!touches) continue;
      chain.push_back(x);
      grew = true;
    }
  }
  return chain;
}

// The range for the leading edge of the divider, set by the two kids beside it alone. With kids
// spanning 0 to 1000 and needing 390 each, it runs from 390 to 610 less the gap.
Panes::Range Panes::limits(const Divider& d, const Least& f) const {
  const Node* n = get(root, d.path);
  if (!n || !n->isSplit || d.index < 0 || size_t(d.index) + 1 >= n->kids.size()) return {0, 0};
  const auto rects = parts(n->across, n->sizes, d.room);
  if (size_t(d.index) + 1 >= rects.size()) return {0, 0};
  const QRectF& a = rects[size_t(d.index)];
  const QRectF& b = rects[size_t(d.index) + 1];
  const double start = n->across ? a.left() : a.top();
  const double end = n->across ? b.right() : b.bottom();
  const double lo = start + least(n->kids[size_t(d.index)], n->across, f);
  const double hi = end - least(n->kids[size_t(d.index) + 1], n->across, f) - gap;
  // The two kids cannot both have their least size, so the only position left is the one that
  // shares the space evenly.
  if (hi < lo) {
    const double mid = (end - start - gap) * 0.5 + start;
    return {mid, mid};
  }
  return {lo, hi};
}

namespace {
// Moves one divider to p (already clamped): the two kids beside it share the space they had.
void step(Panes::Node& root, const Panes::Divider& d, double p) {
  Panes::set(root, d.path, [&](Panes::Node& n) {
    if (!n.isSplit || d.index < 0 || size_t(d.index) + 1 >= n.kids.size() || size_t(d.index) + 1 >= n.sizes.size())
      return;
    const auto rects = Panes::parts(n.across, n.sizes, d.room);
    if (size_t(d.index) + 1 >= rects.size()) return;
    const double extent = n.across ? d.room.width() : d.room.height();
    // At least 1, so the divisions below never meet a zero.
    const double u = std::max(extent - Panes::gap * double(n.kids.size() - 1), 1.0);
    const QRectF& a = rects[size_t(d.index)];
    const QRectF& b = rects[size_t(d.index) + 1];
    // The pair's total stays the same, so the other kids keep their places. With u at 800, a pair
    // of 400 and p 100 past its start, the sizes become 0.125 and 0.375.
    const double pair = n.across ? a.width() + b.width() : a.height() + b.height();
    const double start = n.across ? a.left() : a.top();
    const double offset = std::clamp(p - start, 0.0, pair);
    n.sizes[size_t(d.index)] = offset / u;
    n.sizes[size_t(d.index) + 1] = (pair - offset) / u;
  });
}
}  // namespace

void Panes::move(const Divider& d, double p, const Least& f) {
  const Range r = limits(d, f);
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
  step(root, d, std::clamp(p, r.lo, std::max(r.lo, r.hi)));
}

void Panes::moveLine(const Divider& d, double x, const QRectF& bounds, const Least& f) {
  const auto now = dividers(bounds);
  // `d` may come from before the last move, so its present rectangle is looked up first.
  const Divider first = refreshed(now, d).value_or(d);
  const auto chain = line(first, now);
  // The ranges are intersected: the line goes only as far as its tightest member allows. If they
  // have nothing in common, the highest lower limit is taken.
  double lo = -INFINITY, hi = INFINITY;
  for (const Divider& m : chain) {
    const Range r = limits(m, f);
    lo = std::max(lo, r.lo);
    hi = std::min(hi, r.hi);
  }
  if (hi < lo) hi = lo;
  const double target = std::clamp(x, lo, hi);
  for (const Divider& m : chain) {
    // Each step may shift the rectangles of later members, so the dividers are worked out afresh
    // and the target is held to the member's present range.
    const auto current = refreshed(dividers(bounds), m);
    if (!current) continue;
    const Range r = limits(*current, f);
    step(root, *current, std::clamp(target, r.lo, std::max(r.lo, r.hi)));
  }
}

// Evens out all kids of each split on the line, not just the two beside the divider. The list can
// be made once, since sizes do not alter paths.
void Panes::even(const Divider& d, const QRectF& bounds) {
  for (const Divider& m : line(d, dividers(bounds)))
    set(root, m.path, [](Node& n) {
      if (n.isSplit && !n.kids.empty()) n.sizes.assign(n.kids.size(), 1.0 / double(n.kids.size()));
    });
}
