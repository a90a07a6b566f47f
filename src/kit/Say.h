#pragma once
// The short texts the interface shows for sizes, dates, durations and counts. Fixed in form
// and language; only the decimal sign of sizes follows the user's locale.
#include <QDateTime>
#include <QString>

namespace Say {

// A file size in decimal units: "Zero KB", "1 byte", "999 bytes", "1 KB", "1.5 MB", "2.35 GB".
QString size(qint64 bytes);
// "" for the missing date, else "3 Mar 2026, 09:05" in the current time zone.
QString date(const QDateTime& when);
// m:ss, or h:mm:ss from one hour on; negative durations give 0:00.
QString time(double seconds);
// "1 item", "0 items", "2 other files".
QString things(qint64 count, const QString& noun = QStringLiteral("item"));

}  // namespace Say
