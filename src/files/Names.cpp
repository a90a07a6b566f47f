/*
 * Splits, numbers, checks and shortens file names as text, without touching the disk. duplicate
 * adds its suffix through fit and passes the result to free, which splits it again and asks the
 * caller's taken about one number after another. Lengths are held to 255 encoded bytes, while fit
 * and middle cut between user-perceived characters.
 */
#include "files/Names.h"

#include "platform/Fs.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Names {

namespace {

// Boundaries of the user-perceived characters of a text: positions 0 … size.
std::vector<qsizetype> graphemes(const QString& text) {
  // A text of n characters gives n + 1 positions, so at[k] ends the first k: "e" with a combining
  // accent and then "x" gives 0, 2, 3.
  std::vector<qsizetype> at{0};
  if (text.isEmpty()) return at;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) at.push_back(p);
  if (at.back() != text.size()) at.push_back(text.size());
  return at;
}

qsizetype characters(const QString& text) { return qsizetype(graphemes(text).size()) - 1; }

}  // namespace

qsizetype byteLength(const QString& name) { return Fs::encodeName(name).size(); }

std::pair<QString, QString> split(const QString& name, bool isFolder) {
  if (isFolder) return {name, QString()};
  const QString lower = name.toLower();
  // Tried before the last dot, or "a.tar.gz" would split into "a.tar" and ".gz". A bare ".tar.gz"
  // fails the length test and goes on to the dot rule.
  for (const char* ending : {".tar.gz", ".tar.bz2", ".tar.xz"}) {
    const QString e = QLatin1String(ending);
    if (lower.endsWith(e) && characters(name) > e.size()) {
      // The endings are plain ASCII, so their characters are their code units.
      return {name.left(name.size() - e.size()), name.right(e.size())};
    }
  }
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == name.size() - 1) return {name, QString()};
  const QString ext = name.mid(dot);
  // "Mr. Smith" has no ending: the part from the dot on holds a space.
  if (ext.contains(QLatin1Char(' '))) return {name, QString()};
  return {name.left(dot), ext};
}

QString fit(const QString& base, const QString& suffix) {
  // Only base is shortened: 300 ASCII letters with the 6 bytes of " 2.png" keep 249, which makes
  // 255.
  const qsizetype suffixBytes = byteLength(suffix);
  std::vector<qsizetype> at = graphemes(base);
  qsizetype keep = qsizetype(at.size()) - 1;  // characters of base kept
  // Bytes are counted on the encoded whole, so raw bytes of names that are not UTF-8 count once.
  while (keep > 0 && byteLength(base.left(at[keep])) + suffixBytes >= 256) --keep;
  return base.left(at[keep]) + suffix;
}

QString free(const QString& name, bool isFolder, const std::function<bool(const QString&)>& taken) {
  if (!taken(name)) return name;
  auto [base, ext] = split(name, isFolder);
  for (unsigned long long n = 2;; ++n) {
    // Fitted anew for each number, as "10" takes a byte more than "9".
    QString candidate = fit(base, QLatin1Char(' ') + QString::number(n) + ext);
    if (!taken(candidate)) return candidate;
  }
}

QString duplicate(const QString& name, bool isFolder, const std::function<bool(const QString&)>& taken) {
  auto [base, ext] = split(name, isFolder);
  return free(fit(base, QStringLiteral(" copy") + ext), isFolder, taken);
}

std::optional<QString> cleaned(const QString& name, bool dotAllowed) {
  const QString text = name.trimmed();
  // On Linux a name holds ":" as it is and can never hold "/".
  if (text.isEmpty() || text.contains(QLatin1Char('/'))) return std::nullopt;
  if (text.startsWith(QLatin1Char('.')) && !dotAllowed) return std::nullopt;
  // Refused even when dotAllowed lets a leading dot through.
  if (text == QLatin1String(".") || text == QLatin1String("..")) return std::nullopt;
  if (byteLength(text) > 255) return std::nullopt;
  if (text.contains(QChar(0)) || text.contains(QLatin1Char('\n'))) return std::nullopt;
  return text;
}

QString shown(const QString& name) { return name; }

QString middle(const QString& text, double width, const std::function<double(const QString&)>& measure) {
  if (measure(text) <= width) return text;
  const std::vector<qsizetype> at = graphemes(text);
  const qsizetype n = qsizetype(at.size()) - 1;
  auto head = [&](qsizetype count) { return text.left(at[count]); };
  auto tail = [&](qsizetype count) { return text.mid(at[n - count]); };
  if (n > 4) {
    // Binary search for the most characters that fit, taking the width to grow with their count.
    qsizetype lo = 4, hi = n - 1;
    std::optional<QString> best;
    while (lo <= hi) {
      const qsizetype mid = (lo + hi) / 2;
      // Of 10 kept characters 6 come from the end and 4 from the start; from 21 on the end stays
      // at 13.
      const qsizetype t = std::min<qsizetype>(13, (3 * mid + 4) / 5);  // mid × 0.6, rounded up
      QString left = head(mid - t), right = tail(t);
      if (left.endsWith(QLatin1Char('-')) || left.endsWith(QLatin1Char(' '))) left.chop(1);
      if (right.startsWith(QLatin1Char('-'))) right.remove(0, 1);
      const QString candidate = left + QChar(0x2026) + right;
      if (measure(candidate) <= width) {
        best = candidate;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (best) return *best;
  }
  // Not measured: up to 3 characters are given even if they are wider than width.
  return head(std::min<qsizetype>(n, 3)) + QChar(0x2026);
}

}  // namespace Names
