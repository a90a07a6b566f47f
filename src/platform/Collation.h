#pragma once
// The Finder-like order of names: case-insensitive, runs of digits by value, locale-aware,
// also when the process runs in the C locale. One collator per thread.
#include <QByteArray>
#include <QCollator>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace Collation {

// The locale names are ordered in: the user's, or en_US under C and POSIX.
QLocale locale();
// This thread's collator.
const QCollator& collator();
int compare(const QString& a, const QString& b);
QCollatorSortKey key(const QString& name);

// Positions 0…n-1 of names in Finder order; names that compare the same go by the byte order
// of their tie texts (usually paths), then by position. Uses sort keys and several threads for
// long lists. When ranks is given it receives, per position, the place in the order of the
// first name that compares the same (equal names share a rank).
std::vector<std::size_t> order(const std::vector<QString>& names, const std::vector<QByteArray>& ties,
                               std::vector<std::size_t>* ranks = nullptr);
// The same, letting go of each name of a long list once its sort key is made: the names and
// the keys of a folder of 200,000 entries are not held at once.
std::vector<std::size_t> order(std::vector<QString>&& names, const std::vector<QByteArray>& ties,
                               std::vector<std::size_t>* ranks = nullptr);

}  // namespace Collation
