#include "platform/Words.h"

#include <QRegularExpression>

#include <utility>

namespace Words {

QString local(const QString& text) {
  // Longest phrases first, so "Match the Mac" is not half-turned by a shorter rule.
  static const std::pair<const char*, const char*> phrases[] = {
      {"Match the Mac", "Match the desktop"},
      {"Show in Finder", "Show in Files"},
  };
  QString out = text;
  for (const auto& [from, to] : phrases) out.replace(QLatin1String(from), QLatin1String(to));
  // "macOS" opening the text or a sentence is "The system"; anywhere else "the system".
  static const QRegularExpression opening(QStringLiteral("(^|[.!?:]\\s+|\\n)macOS\\b"));
  out.replace(opening, QStringLiteral("\\1The system"));
  static const QRegularExpression inside(QStringLiteral("\\bmacOS\\b"));
  out.replace(inside, QStringLiteral("the system"));
  return out;
}

}  // namespace Words
