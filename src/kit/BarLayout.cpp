/*
 * Works out rectangles for the strips of a pane from widths and flags alone, keeping no state
 * between calls. When room runs short, each strip gives way in fixed steps: path crumbs fold and
 * then shorten, type tabs move to the More list, and the tool strip drops the sort button's words,
 * then the slider, then moves the button down a row. tools() and toolsHeight() both follow plan(),
 * so positions and height agree.
 */
#include "kit/BarLayout.h"

#include <algorithm>
#include <cmath>

namespace BarLayout {

// --- path bar ---

Crumbs crumbs(const QStringList& titles, const QSizeF& bounds, const Measure& m) {
  Crumbs out;
  const int n = int(titles.size());
  const double w = bounds.width();
  if (n == 0 || w <= 40) return out;

  auto faceOf = [&](int i) { return i == n - 1 ? Face::semibold : Face::regular; };
  std::vector<double> width(n);
  // The 8 is padding, 4 on either side of the text.
  for (int i = 0; i < n; ++i) width[i] = m.width(titles[i], faceOf(i)) + 8;

  // Width of the row with parts lo ..< hi folded. The “…” counts as one crumb, crumbGap wide, and
  // gaps stand only between crumbs.
  auto total = [&](int lo, int hi) {
    double sum = 0;
    int crumbCount = 0;
    for (int i = 0; i < n; ++i) {
      if (i >= lo && i < hi) continue;
      sum += width[i];
      ++crumbCount;
    }
    if (hi > lo) {
      sum += crumbGap;
      ++crumbCount;
    }
    return sum + crumbGap * (crumbCount - 1);
  };

  int lo = 0, hi = 0;
  // The last two parts never fold; the fold starts just before them and grows outwards. Four
  // crumbs of 100 in a bar of 300 need 466, then 388 with part 1 folded, then 266 with parts 0 and
  // 1 folded, which fits.
  if (n > 2 && total(0, 0) > w) {
    hi = n - 2;
    lo = n - 3;
    while (total(lo, hi) > w && lo > 0) --lo;
  }
  out.lo = lo;
  out.hi = hi;
  const bool folded = hi > lo;

  double allowance = INFINITY;
  if (total(lo, hi) > w) {
    // Still too wide, so visible crumbs are capped at an equal share. Two crumbs beside the “…” in
    // a bar of 200 get (200 - 44 - 22) / 2 = 67 each. The floor of 40 takes priority over fitting
    // the bar.
    const int visible = n - (hi - lo);
    allowance = (w - crumbGap * visible - (folded ? crumbGap : 0)) / visible;
    allowance = std::max(allowance, 40.0);
  }

  double x = 0;
  const double h = bounds.height();
  for (int i = 0; i < n; ++i) {
    if (folded && i >= lo && i < hi) {
      if (i == lo) {
        out.shown.push_back({QStringLiteral("…"), std::nullopt, QRectF(x, 0, crumbGap, h)});
        // One crumbGap for the “…” itself and one for the gap after it.
        x += 2 * crumbGap;
      }
      continue;
    }
    QString title = titles[i];
    double crumb = width[i];
    if (width[i] > allowance) {
      // The cap includes the padding, so the text gets 8 less.
      title = m.middle(title, allowance - 8, faceOf(i));
      crumb = std::min(m.width(title, faceOf(i)) + 8, width[i]);
    }
    out.shown.push_back({title, i, QRectF(x, 0, crumb, h)});
    x += crumb + crumbGap;
  }
  return out;
}

// --- segment strip and type tabs ---

QString countText(qint64 count) { return QString::number(count); }

Segs segs(const std::vector<Counted>& parts, const Measure& m) {
  Segs out;
  // The strip has a margin of 2 at both ends, so without parts it is 4 wide.
  double x = 2;
  for (const auto& part : parts) {
    const double width = m.width(part.title, Face::medium) + 26 + 7 + m.width(countText(part.count), Face::digits);
    out.xs.emplace_back(x, 2, width, 28);
    x += width;
  }
  out.size = QSizeF(x + 2, 32);
  return out;
}

double tabWidth(const Counted& tab, const Measure& m) {
  return m.width(tab.title, Face::medium) + 24 + 6 + m.width(countText(tab.count), Face::digits);
}

Tabs tabs(const std::vector<Counted>& parts, const std::optional<QString>& on, double room, const Measure& m) {
  Tabs out;
  if (parts.empty() || room <= 84) return out;

  std::vector<double> widths;
  double total = 4;
  for (const auto& tab : parts) {
    widths.push_back(tabWidth(tab, m));
    total += widths.back();
  }
  const double available = total <= room ? room : room - moreRoom;

  double x = 4;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Once one tab is left out, the later ones follow even if they are narrower, which keeps the
    // order.
    if (out.rest.empty() && x + widths[i] <= available) {
      out.shown.push_back(parts[i]);
      x += widths[i];
    } else {
      out.rest.push_back(parts[i]);
    }
  }

  if (!out.rest.empty() && on) {
    auto sel = std::find_if(out.rest.begin(), out.rest.end(), [&](const Counted& t) { return t.title == *on; });
    if (sel != out.rest.end()) {
      // Copied first, because the erase makes sel invalid.
      const Counted selected = *sel;
      out.rest.erase(sel);
      const double selectedWidth = tabWidth(selected, m);
      auto rowWidth = [&] {
        double sum = 4;
        for (const auto& t : out.shown) sum += tabWidth(t, m);
        return sum;
      };
      // Makes way for the selected tab from the right. With A, B and C of 100 each in a room of
      // 250, 174 is available and only A fits; selecting C puts A back at the front of the rest,
      // so C is shown and A, B are listed.
      while (!out.shown.empty() && rowWidth() + selectedWidth > available) {
        out.rest.insert(out.rest.begin(), out.shown.back());
        out.shown.pop_back();
      }
      out.shown.push_back(selected);
    }
  }

  x = 2;
  for (const auto& tab : out.shown) {
    const double width = tabWidth(tab, m);
    out.xs.emplace_back(x, 2, width, 28);
    x += width;
  }
  if (!out.rest.empty()) {
    out.xs.emplace_back(x, 2, 72, 28);
    x += 72;
  }
  out.hidden = false;
  out.size = QSizeF(x + 2, 32);
  return out;
}

// --- pane top bar ---

BarOut bar(const BarIn& in) {
  BarOut out;
  const double y = (in.height - 32) / 2;
  const double w = in.width;
  out.back = QRectF(in.lead + 12, y, 32, 32);
  out.forward = QRectF(in.lead + 48, y, 32, 32);
  // The right-hand controls are placed from the edge inwards, each from its neighbour. At width
  // 800 with lead 0, a plain update button and no swap handle, menu starts at 748, info at 710,
  // update at 672 and search at 430, and the path runs from 94 to 414.
  out.menu = QRectF(w - 52, y, 32, 32);
  out.info = QRectF(out.menu.x() - 6 - 32, y, 32, 32);
  const double updateWidth = std::max(32.0, in.updateWanted + (in.updateWords ? 6 : 0));
  out.update = QRectF(out.info.x() - 6 - updateWidth, y, updateWidth, 32);
  double edge = out.update.x();
  if (in.swapShown) {
    out.swap = QRectF(edge - 6 - 32, y, 32, 32);
    edge = out.swap.x();
  }
  const double searchWidth = w >= 700 ? 232 : 150;
  out.search = QRectF(edge - 10 - searchWidth, y, searchWidth, 32);
  const double crumbsX = in.lead + 94;
  // At the floor of 40 crumbs() lays out nothing, so the path is blank rather than squeezed.
  out.crumbs = QRectF(crumbsX, y, std::max(40.0, out.search.x() - crumbsX - 16), 32);
  return out;
}

// --- gallery tool strip ---

double toolsLead(bool sideShown, bool railShown) { return 20 + (sideShown ? 36 : 0) + (railShown ? 36 : 0); }

Plan plan(const ToolsIn& in) {
  Plan p;
  const double used = in.segWidth + toolsLead(in.sideShown, in.railShown) + 12;
  const double rest = in.width - used;
  // 216 is the 196 that tools() keeps right of the sort button for the slider and its symbols,
  // plus the right margin of 20.
  const double need = in.sortWithWords + 216;
  const double spare = rest - need;
  // Sharing the first row leaves the tabs spare less a gap of 12, so at least 238.
  p.twoRows = in.hasTabs && spare < 250;
  if (spare >= 0) {
    p.words = p.slider = true;
  } else if (rest >= 248) {
    p.slider = true;
  } else if (rest < 32) {
    // The second row is needed for the button here, even without tabs.
    p.sortBelow = true;
    p.twoRows = true;
  }
  return p;
}

double toolsHeight(const ToolsIn& in) { return plan(in).twoRows ? 96 : 56; }

ToolsOut tools(const ToolsIn& in) {
  ToolsOut out;
  const double w = in.width;
  const double r = w - 20;
  out.plan = plan(in);
  const Plan& p = out.plan;
  if (in.sideShown) out.side = QRectF(14, 12, 32, 32);
  // The rail button moves into the side button's place when that one is hidden.
  if (in.railShown) out.rail = QRectF(in.sideShown ? 50 : 14, 12, 32, 32);
  const double lead = toolsLead(in.sideShown, in.railShown);
  out.seg = QPointF(lead, 12);
  out.large = QRectF(r - 22, 17, 22, 22);
  out.slider = QRectF(r - 152, 17, 120, 22);
  out.small = QRectF(r - 176, 19, 16, 18);
  const double sw = p.words ? in.sortWithWords : in.sortShort;
  // Without the slider the sort button moves right, up to the margin.
  const double right = p.slider ? r - 196 : r;
  out.sort = QRectF(right - sw, p.sortBelow ? 55 : 13, sw, 30);
  if (p.twoRows) {
    out.typesRoom = w - 40 - (p.sortBelow ? sw + 12 : 0);
    out.types = QPointF(20, 54);
  } else {
    const double x = lead + in.segWidth + 12;
    out.typesRoom = out.sort.x() - x - 12;
    out.types = QPointF(x, 12);
  }
  return out;
}

}  // namespace BarLayout
