/*
 * Cuts a script into steps, a step into keyword and argument, and an argument into words or
 * numbers. No function here keeps state or reports an error: a single number that doesn't parse
 * comes back as nullopt, so the caller picks the default.
 */
#include "checks/Script.h"

#include <QLocale>

#include <cmath>

namespace Script {

namespace {

// Horizontal space: tab and the space separators, as opposed to line breaks.
bool blank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

}  // namespace

QString trimmed(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

QStringList steps(const QString& script) {
  QStringList out;
  // "a; b;" gives "a", "b" and an empty step, which Run::next() passes over without a delay.
  for (const QString& piece : script.split(QLatin1Char(';'))) out << trimmed(piece);
  return out;
}

std::pair<QString, QString> split(const QString& step) {
  const qsizetype space = step.indexOf(QLatin1Char(' '));
  if (space < 0) return {step, QString()};
  // "wait  2" with two spaces leaves " 2", which real() refuses, so that step falls back to its
  // default.
  return {step.left(space), step.mid(space + 1)};
}

std::optional<qint64> integer(const QString& text) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  // Empty text or a lone sign has no digits.
  if (i == text.size()) return std::nullopt;
  // Checked by hand because toLongLong() also accepts white space round the number.
  for (qsizetype j = i; j < text.size(); ++j)
    if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  // Digits alone can still overflow: 9223372036854775808 is one too large.
  if (!ok) return std::nullopt;
  return value;
}

std::optional<double> real(const QString& text) {
  // The empty test comes first, since front() and back() need a character.
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
  // The C locale, so a comma never passes for a decimal point and digit groups never count.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = c.toDouble(text, &ok);
  if (!ok) return std::nullopt;
  return value;
}

QStringList words(const QString& text, QChar separator) { return text.split(separator, Qt::SkipEmptyParts); }

std::vector<qint64> integers(const QString& text, QChar separator) {
  std::vector<qint64> out;
  for (const QString& w : words(text, separator))
    if (const auto n = integer(w)) out.push_back(*n);
  return out;
}

std::vector<double> reals(const QString& text, QChar separator) {
  std::vector<double> out;
  for (const QString& w : words(text, separator))
    if (const auto n = real(w)) out.push_back(*n);
  return out;
}

}  // namespace Script
