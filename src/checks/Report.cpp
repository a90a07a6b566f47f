/*
 * Turns values into text and writes it to standard output as UTF-8 lines. The text forms only
 * build strings, and line() does the writing. It leaves its bytes in the stdio buffer, while e()
 * and tryIt() flush after their line, so their result is out before the next action starts.
 */
#include "checks/Report.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace Report {

void line(const QStringList& items) {
  // Items are not escaped here, so a line break inside one would split the report line.
  const QByteArray bytes = (items.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void flush() { std::fflush(stdout); }

QString quoted(const QString& text) {
  QString out = QStringLiteral("\"");
  // Goes by code points, not UTF-16 units, so a character stored as a surrogate pair is copied
  // whole.
  for (const char32_t c : text.toUcs4()) {
    switch (c) {
      case U'"':
        out += QStringLiteral("\\\"");
        break;
      case U'\'':
        out += QStringLiteral("\\'");
        break;
      case U'\\':
        out += QStringLiteral("\\\\");
        break;
      case U'\n':
        out += QStringLiteral("\\n");
        break;
      case U'\r':
        out += QStringLiteral("\\r");
        break;
      case U'\t':
        out += QStringLiteral("\\t");
        break;
      case U'\0':
        out += QStringLiteral("\\0");
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += QStringLiteral("\\u{") + QString::number(uint(c), 16).toUpper() + QLatin1Char('}');
        else
          out += QString::fromUcs4(&c, 1);
    }
  }
  return out + QLatin1Char('"');
}

QString list(const QStringList& texts) {
  QStringList parts;
  for (const QString& t : texts) parts << quoted(t);
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString map(const std::vector<std::pair<QString, QString>>& entries) {
  if (entries.empty()) return QStringLiteral("[:]");
  QStringList parts;
  // Keys and values go in as they stand; a caller that wants quotes passes the text through
  // quoted() first.
  for (const auto& [key, value] : entries) parts << key + QStringLiteral(": ") + value;
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString whole(double value) {
  // Converting NaN or an infinity to an integer is undefined, so both show as 0. A finite -2.7
  // gives -2.
  if (!std::isfinite(value)) return QStringLiteral("0");
  return QString::number(qint64(std::trunc(value)));
}

void e(const QString& label, int result) {
  // Saved first, because building the strings below may change errno. For the same reason nothing
  // should come between the system call and e().
  const int error = errno;
  line({QStringLiteral("  ") + label + QStringLiteral(":"),
        result == 0 ? QStringLiteral("yes") : QStringLiteral("NO, ") + QString::fromLocal8Bit(std::strerror(error))});
  flush();
}

void tryIt(const QString& label, const std::function<void()>& body) {
  QElapsedTimer clock;
  clock.start();
  QString problem;
  bool failed = false;
  try {
    body();
  } catch (const std::exception& x) {
    failed = true;
    problem = QString::fromUtf8(x.what());
  } catch (...) {
    failed = true;
    problem = QStringLiteral("an unknown error");
  }
  // Read after the try block, so a body that throws is timed too.
  const QString took = QString::asprintf("%.2f s", double(clock.nsecsElapsed()) / 1e9);
  if (failed)
    line({QStringLiteral("REFUSED ") + label, took, problem});
  else
    line({QStringLiteral("BINNED by ") + label, took});
  flush();
}

}  // namespace Report
