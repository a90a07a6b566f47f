// Display texts: sizes, dates, durations and counted nouns.
#include "files/Item.h"
#include "kit/Say.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Say, Sizes) {
  // The default locale belongs to the whole process, so the test puts it back at the end.
  QLocale::setDefault(QLocale::c());
  // KB has no decimals, MB one and GB two, with trailing zeros dropped: 1.50 shows as 1.5.
  // Rounding comes before the choice of unit is final: 999,950,000 is 999.95 MB, which rounds to
  // 1000.0 and so becomes 1 GB.
  const std::vector<std::pair<qint64, const char*>> cases = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {2, "2 bytes"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {1500, "2 KB"},  // halves to even
      {2500, "2 KB"},
      {2501, "3 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},  // rounds up into the next unit
      {1'000'000, "1 MB"},
      {1'250'000, "1.2 MB"},
      {1'260'000, "1.3 MB"},
      {12'345'678, "12.3 MB"},
      {999'950'000, "1 GB"},
      {1'234'567'890, "1.23 GB"},
      {1'500'000'000, "1.5 GB"},
      {2'000'000'000'000, "2 TB"},
      {std::numeric_limits<qint64>::max(), "9.22 EB"},
      {-1, "-1 byte"},
      {-1'500'000, "-1.5 MB"},
      {std::numeric_limits<qint64>::min(), "-9.22 EB"},
  };
  // The lowest qint64 has no positive counterpart in the type, so its size cannot be had by
  // negating it as a qint64.
  for (const auto& [bytes, want] : cases) EXPECT_EQ(Say::size(bytes), want) << bytes;

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Say::size(1'500'000), "1,5 MB") << "the decimal sign follows the user's locale";
  QLocale::setDefault(QLocale::c());
}

TEST(Say, Dates) {
  EXPECT_EQ(Say::date(Item::distantPast()), "");
  EXPECT_EQ(Say::date(QDateTime()), "");
  EXPECT_EQ(Say::date(QDateTime(QDate(2026, 3, 3), QTime(9, 5), Qt::LocalTime)), "3 Mar 2026, 09:05");
  // Seconds are cut off, not rounded, or this would show the next year.
  EXPECT_EQ(Say::date(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::LocalTime)), "31 Dec 2026, 23:59");
  // A UTC time shows in the local zone.
  const QDateTime utc(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
  // The wanted text is worked out at run time because the local zone is the machine's.
  EXPECT_EQ(Say::date(utc), QLocale(QStringLiteral("en_ZA")).toString(utc.toLocalTime(), "d MMM yyyy, HH:mm"));
}

TEST(Say, Durations) {
  // Halves round up here, 2.5 to 3, and before the split into units, so 3599.5 never shows as
  // 59:60. The huge value is held at the largest qint64: 9223372036854775807 s is 2562047788015215
  // h and 1807 s, or 30:07.
  const std::vector<std::pair<double, const char*>> cases = {
      {0, "0:00"},       {59.4, "0:59"},      {59.5, "1:00"},      {61, "1:01"},
      {3599, "59:59"},   {3599.4, "59:59"},   {3599.5, "1:00:00"}, {3600, "1:00:00"},
      {3661, "1:01:01"}, {36000, "10:00:00"}, {-0.4, "0:00"},      {-1, "0:00"},
      {2.5, "0:03"},     {NAN, "0:00"},       {-INFINITY, "0:00"}, {1e300, "2562047788015215:30:07"},
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(Say::time(s), want) << s;
}

TEST(Say, CountedNouns) {
  // Only exactly 1 is singular, so -1 takes the plural, unlike the "-1 byte" of Say::size.
  const std::vector<std::tuple<qint64, QString, const char*>> cases = {
      {0, "item", "0 items"},
      {1, "file", "1 file"},
      {2, "other file", "2 other files"},
      {-1, "item", "-1 items"},
  };
  for (const auto& [n, noun, want] : cases) EXPECT_EQ(Say::things(n, noun), want) << n;
  EXPECT_EQ(Say::things(1), "1 item");
}
