#pragma once
// How a self-check script is read: steps, keywords, arguments and the numbers in them. Pure
// text rules, shared by every step.
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Script {

// The steps of a script: split at every ";" (no quoting), each trimmed of blanks (spaces,
// tabs and other horizontal space) at both ends but not of line breaks; empty steps kept.
QStringList steps(const QString& script);
// Trims blanks, not line breaks.
QString trimmed(const QString& text);
// A step split at its first space into keyword and argument; the argument is the rest as it
// stands (it begins with a space when several followed the keyword). No space: empty argument.
std::pair<QString, QString> split(const QString& step);

// A whole decimal number: an optional sign and digits, nothing else.
std::optional<qint64> integer(const QString& text);
// A decimal floating-point number, nothing else (no blanks round it).
std::optional<double> real(const QString& text);
// The parts of the text between separators, several in a row counting as one.
QStringList words(const QString& text, QChar separator = QLatin1Char(' '));
// The parts that parse, the others dropped.
std::vector<qint64> integers(const QString& text, QChar separator = QLatin1Char(' '));
std::vector<double> reals(const QString& text, QChar separator = QLatin1Char(' '));

}  // namespace Script
