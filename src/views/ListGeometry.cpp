/*
 * Places the parts of a list row and measures the text that has to fit there. of() works
 * rightwards from the row's left edge to the title start, then takes the right-hand parts off what
 * remains to get the title's room, and fitted() shortens a title to such a room. needed() runs the
 * same sums the other way, from a title's length to a row width, so an offset changed in one must
 * change in the other. Measure holds its fonts and the widths already taken.
 */
#include "views/ListGeometry.h"

#include <QString>

#include "files/Names.h"

using Style = ListRow::Style;
using Mark = ListRow::Mark;

QFont ListGeometry::titleFontOf(const ListRow& row, double textSize) {
  if (row.style == Style::header) return Theme::font(13, Theme::Weight::medium);
  if (row.style == Style::bold || row.style == Style::accent) return Theme::font(textSize, Theme::Weight::semibold);
  return Theme::font(textSize, Theme::Weight::regular);
}

QFont ListGeometry::countFont(const ListRow& row, double textSize) {
  return Theme::digits(textSize, row.style == Style::accent ? Theme::Weight::semibold : Theme::Weight::regular);
}

double ListGeometry::countRoom(const ListRow& row, double textSize) {
  if (!row.count) return 0;
  return Theme::width(QString::number(*row.count), countFont(row, textSize));
}

QString ListGeometry::fitted(const QString& title, double room, const std::function<double(const QString&)>& measure) {
  if (measure(title) <= room) return title;
  const QString shortened = Names::middle(title, room, measure);
  if (measure(shortened) <= room) return shortened;
  // The middle cut keeps at least three characters; a narrower room takes fewer.
  const QString dots(QChar(0x2026));
  QString head = shortened.endsWith(dots) ? shortened.chopped(1) : shortened;
  while (!head.isEmpty()) {
    // A character outside the basic plane takes two UTF-16 units; both go at once, so no half pair
    // is left before the dots.
    head.chop(head.size() >= 2 && head.back().isLowSurrogate() ? 2 : 1);
    if (!head.isEmpty() && measure(head + dots) <= room) return head + dots;
  }
  return measure(dots) <= room ? dots : QString();
}

ListGeometry ListGeometry::of(const ListRow& row, const QRectF& r, double textSize) {
  ListGeometry g;
  g.midY = row.style == Style::header ? r.bottom() - 13 : r.center().y();
  // With r.left() at 8, no indent and an icon, a row with a mark gets x0 14, x1 33 and tx 58;
  // without the mark x0 and x1 are 18 and tx is 46.
  g.x0 = r.left() + (row.hasMark ? 6 : 10) + row.indent;
  if (row.hasMark) {
    g.markCentre = QPointF(g.x0 + 7, g.midY);
    g.x1 = g.x0 + 19;
  } else {
    g.x1 = g.x0;
  }
  g.imageCentre = QPointF(g.x1 + 9, g.midY);
  g.dotRect = QRectF(g.x1 + 3.5, g.midY - 5.5, 11, 11);
  g.aliasCentre = QPointF(g.x1 + 9, g.midY + 1.5);
  g.tx = g.x1;
  if (row.dot || !row.icon.isNull()) g.tx += row.hasMark ? 25 : 28;
  // This can end up negative in a narrow row; fitted() then returns an empty string.
  double room = r.right() - 10 - g.tx;
  if (row.count) room -= countRoom(row, textSize) + 8;
  if (row.cloud) room -= 22;
  if (row.more) room -= 18;
  room -= row.keepRight;
  g.room = room;
  g.titleFont = titleFontOf(row, textSize);
  return g;
}

bool ListGeometry::inToggleZone(const ListRow& row, const QRectF& r, double x) {
  // The zone does not depend on hasMark: a row without the column still toggles near its edge.
  if (row.mark != Mark::closed && row.mark != Mark::open) return false;
  return x < r.left() + 6 + row.indent + 20;
}

ListGeometry::Measure::Measure(double textSize)
    : regular(Theme::font(textSize, Theme::Weight::regular)),
      semibold(Theme::font(textSize, Theme::Weight::semibold)),
      header(Theme::font(13, Theme::Weight::medium)),
      digits(Theme::digits(textSize, Theme::Weight::regular)),
      digitsBold(Theme::digits(textSize, Theme::Weight::semibold)) {}

namespace {

// Bounds what a kept measure remembers over a long session of many folders.
constexpr qsizetype mostRemembered = 50000;

template <typename Key, typename Measured>
double remembered(QHash<Key, double>& widths, const Key& key, Measured measured) {
  if (auto it = widths.constFind(key); it != widths.constEnd()) return *it;
  // A full table is emptied as a whole, and widths still in use are measured again on their next
  // lookup.
  if (widths.size() >= mostRemembered) widths.clear();
  const double w = measured();
  widths.insert(key, w);
  return w;
}

}  // namespace

// The style tests match titleFontOf(), and one table per font lets the text alone be the key.
double ListGeometry::Measure::title(const ListRow& row, const QString& text) const {
  if (row.style == Style::header) return remembered(widths_[2], text, [&] { return header.horizontalAdvance(text); });
  if (row.style == Style::bold || row.style == Style::accent)
    return remembered(widths_[1], text, [&] { return semibold.horizontalAdvance(text); });
  return remembered(widths_[0], text, [&] { return regular.horizontalAdvance(text); });
}

double ListGeometry::Measure::count(const ListRow& row) const {
  if (!row.count) return 0;
  const int n = *row.count;
  const bool bold = row.style == Style::accent;
  return remembered(countWidths_[bold ? 1 : 0], n, [&] {
    const QString text = QString::number(n);
    return bold ? digitsBold.horizontalAdvance(text) : digits.horizontalAdvance(text);
  });
}

double ListGeometry::Measure::countNeed(const ListRow& row) const { return row.count ? count(row) + 8 : 0; }

double ListGeometry::needed(const ListRow& row, int chars, double inset, double textSize) {
  return needed(row, chars, inset, textSize, Measure(textSize));
}

// The text size goes unused because m already holds its fonts, so m must be built for the list's
// own size.
double ListGeometry::needed(const ListRow& row, int chars, double inset, double, const Measure& m) {
  // Measured from a row whose left edge is at the inset; the right end adds back what the
  // title room leaves out.
  double x0 = inset + (row.hasMark ? 6 : 10) + row.indent;
  double tx = row.hasMark ? x0 + 19 : x0;
  if (row.dot || !row.icon.isNull()) tx += row.hasMark ? 25 : 28;
  // left() returns the whole title for a negative length, hence the max. At the resulting width
  // of() leaves the title its measured width plus 4 points of slack.
  double w = tx + m.title(row, row.title.left(std::max(chars, 0))) + 4 + 10 + row.keepRight + inset;
  w += m.countNeed(row);
  if (row.cloud) w += 22;
  if (row.more) w += 18;
  return w;
}
