#include "kit/Say.h"

#include "files/Item.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace Say {

QString size(qint64 bytes) {
  if (bytes == 0) return QStringLiteral("Zero KB");
  // Work on the magnitude in unsigned arithmetic so the smallest 64-bit number has one too.
  const bool negative = bytes < 0;
  const quint64 n = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
  const QString sign = negative ? QStringLiteral("-") : QString();
  if (n < 1000) return sign + QString::number(n) + (n == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

  static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  static const int fractions[] = {0, 1, 2, 2, 2, 2};
  quint64 unit = 1000;  // bytes in one of units[u]
  for (int u = 0; u < 6; ++u, unit *= 1000) {
    const int digits = fractions[u];
    quint64 step = unit;  // bytes in one shown last digit
    for (int d = 0; d < digits; ++d) step /= 10;
    // Rounded to the shown digits, halves to even, in whole numbers so no binary fraction
    // shifts a boundary.
    quint64 q = n / step;
    const quint64 r = n % step;
    if (r * 2 > step || (r * 2 == step && (q % 2) == 1)) ++q;
    quint64 scale = 1;
    for (int d = 0; d < digits; ++d) scale *= 10;
    // A value that rounds up to 1000 of this unit is shown in the next one.
    if (q >= 1000 * scale && u < 5) continue;
    quint64 whole = q / scale, part = q % scale;
    int shown = digits;
    while (shown > 0 && part % 10 == 0) {
      part /= 10;
      --shown;
    }
    QString text = QString::number(whole);
    if (shown > 0) text += QLocale().decimalPoint() + QString::number(part).rightJustified(shown, '0');
    return sign + text + ' ' + QLatin1String(units[u]);
  }
  return QString();  // not reached: EB holds every 64-bit count
}

QString date(const QDateTime& when) {
  if (!when.isValid() || when == Item::distantPast()) return QString();
  static const QLocale english(QStringLiteral("en_ZA"));
  return english.toString(when.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

QString time(double seconds) {
  // Durations come from media facts; anything not finite shows as nothing elapsed rather than
  // stopping the program, and lengths beyond 64 bits are held at the largest.
  if (std::isnan(seconds)) return QStringLiteral("0:00");
  const double r = std::round(seconds);
  qint64 s = 0;
  if (r >= 9.2e18)
    s = std::numeric_limits<qint64>::max();
  else if (r <= -9.2e18)
    s = std::numeric_limits<qint64>::min();
  else
    s = qint64(r);
  if (s < 0) return QStringLiteral("0:00");
  if (s > 3599)
    return QString::asprintf("%lld:%02lld:%02lld", (long long)(s / 3600), (long long)((s / 60) % 60),
                             (long long)(s % 60));
  return QString::asprintf("%lld:%02lld", (long long)(s / 60), (long long)(s % 60));
}

QString things(qint64 count, const QString& noun) {
  if (count == 1) return QStringLiteral("1 ") + noun;
  return QString::number(count) + ' ' + noun + 's';
}

}  // namespace Say
