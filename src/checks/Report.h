#pragma once
// The harness's output: report lines on standard output, the list and map forms, and the two
// shared reports of a system call and of a body that may throw. A driver reads these lines from
// a pipe, so their forms are fixed.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace Report {

// The items separated by one space, then a line break. Not flushed: the runner flushes after
// every step.
void line(const QStringList& items);
void flush();

// A text in double quotes, with backslash escapes for quotes, backslashes and control
// characters.
QString quoted(const QString& text);
// ["a", "b"]; [] when empty.
QString list(const QStringList& texts);
// [key: value, key: value]; [:] when empty.
QString map(const std::vector<std::pair<QString, QString>>& entries);
// A real number shown as a whole number: truncated toward zero.
QString whole(double value);

// "  <label>: yes" for a result of 0, else "  <label>: NO, <strerror(errno)>"; flushed.
void e(const QString& label, int result);
// Runs the body and prints "BINNED by <label> <s> s", or "REFUSED <label> <s> s <error>" when it
// throws; flushed. Nothing escapes.
void tryIt(const QString& label, const std::function<void()>& body);

}  // namespace Report
