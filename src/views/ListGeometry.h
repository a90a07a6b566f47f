#pragma once
// Where the parts of one list row go: the mark, the leading image, the title and its room.
// Drawing, measuring, tool tips and inline rename all place a row by this one rule.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

#include "views/ListRow.h"

struct ListGeometry {
  double midY = 0;      // the line everything is centred on
  double x0 = 0;        // start of the row's content
  QPointF markCentre;   // centre of the mark column (only with hasMark)
  double x1 = 0;        // start of the leading image
  QPointF imageCentre;  // centre of the leading image
  QRectF dotRect;       // the swatch
  QPointF aliasCentre;  // centre of the link badge
  double tx = 0;        // start of the title
  double room = 0;      // width the title may take
  QFont titleFont;

  // The geometry of the row in rectangle r of a list with that text size.
  static ListGeometry of(const ListRow& row, const QRectF& r, double textSize);
  // The font the row's title is drawn in.
  static QFont titleFontOf(const ListRow& row, double textSize);
  // The font and width of the row's count text (accent rows draw it semibold).
  static QFont countFont(const ListRow& row, double textSize);
  // The width of the row's count text in the font it is drawn in, which the title room leaves.
  static double countRoom(const ListRow& row, double textSize);
  // The title as drawn in its room: whole when it fits, else shortened in the middle, and where
  // even that is too wide cut down to a few characters and "…", or nothing, so that it never
  // runs into the count after it. measure gives a text's width in the title font.
  static QString fitted(const QString& title, double room, const std::function<double(const QString&)>& measure);
  // Whether a press at x on the row hits its disclosure zone (closed or open rows only).
  static bool inToggleZone(const ListRow& row, const QRectF& r, double x);
  // Text widths in a list's fonts, measured with metrics made once (measuring thousands of
  // rows otherwise spends its time making fonts) and each text shaped once while the measure
  // is kept (a column of 5,000 folders is measured again whenever its counts arrive).
  struct Measure {
    explicit Measure(double textSize);
    double title(const ListRow& row, const QString& text) const;
    double count(const ListRow& row) const;
    // What the row's count adds to the width it needs: the count and the gap before it.
    double countNeed(const ListRow& row) const;

  private:
    QFontMetricsF regular, semibold, header, digits, digitsBold;
    mutable QHash<QString, double> widths_[3];   // per title font: regular, semibold, header
    mutable QHash<int, double> countWidths_[2];  // per count font: regular, semibold
  };

  // The width the row needs to show the first `chars` characters of its title, in a list
  // with that inset and text size.
  static double needed(const ListRow& row, int chars, double inset, double textSize);
  static double needed(const ListRow& row, int chars, double inset, double textSize, const Measure& measure);
};
