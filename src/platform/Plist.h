#pragma once
// Property lists through libplist: binary and XML in, binary or XML out. Dictionaries are
// QVariantMap, arrays QVariantList, strings QString, integers qint64, reals double, booleans
// bool, dates QDateTime and data QByteArray.
#include <QByteArray>
#include <QVariant>

#include <optional>

namespace Plist {

std::optional<QVariant> parse(const QByteArray& bytes);
// Empty when the value holds something a property list cannot.
QByteArray binary(const QVariant& value);
QByteArray xml(const QVariant& value);

}  // namespace Plist
