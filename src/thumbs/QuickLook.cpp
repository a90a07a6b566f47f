// Previews of documents that no reader here handles, made by the desktop's thumbnailers
// (the freedesktop *.thumbnailer entries) run as child processes with a time limit.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Fs.h"
#include "thumbs/Shared.h"
#include "thumbs/Thumbs.h"

namespace {

struct Thumbnailer {
  QString program;   // absolute
  QStringList args;  // with %s %u %i %o %% still in them
  QStringList mimes;
};

QStringList dataDirs() {
  QStringList dirs;
  const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
  dirs << home;
  const QString system = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  for (const QString& d : system.split(':', Qt::SkipEmptyParts)) dirs << d;
  return dirs;
}

// Programs are looked for in the system folders, never through PATH.
QString resolve(const QString& program) {
  if (program.startsWith('/')) return QFileInfo(program).isExecutable() ? program : QString();
  if (program.contains('/')) return {};
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    const QString candidate = QString::fromLatin1(dir) + "/" + program;
    if (QFileInfo(candidate).isExecutable()) return candidate;
  }
  return {};
}

std::vector<Thumbnailer> readThumbnailers() {
  std::vector<Thumbnailer> found;
  QStringList seen;  // an entry of an earlier folder hides one of the same name later
  for (const QString& dir : dataDirs()) {
    QDir folder(dir + "/thumbnailers");
    for (const QString& name : folder.entryList({"*.thumbnailer"}, QDir::Files, QDir::Name)) {
      if (seen.contains(name)) continue;
      seen << name;
      QFile file(folder.filePath(name));
      if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
      QString exec, tryExec;
      QStringList mimes;
      bool inEntry = false;
      QTextStream in(&file);
      while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
          inEntry = line == "[Thumbnailer Entry]";
          continue;
        }
        if (!inEntry) continue;
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString k = line.left(eq).trimmed(), v = line.mid(eq + 1).trimmed();
        if (k == "Exec")
          exec = v;
        else if (k == "TryExec")
          tryExec = v;
        else if (k == "MimeType")
          mimes = v.split(';', Qt::SkipEmptyParts);
      }
      if (!tryExec.isEmpty() && resolve(tryExec).isEmpty()) continue;
      QStringList args = QProcess::splitCommand(exec);
      if (args.isEmpty()) continue;
      const QString program = resolve(args.takeFirst());
      if (program.isEmpty()) continue;
      found.push_back({program, args, mimes});
    }
  }
  return found;
}

const std::vector<Thumbnailer>& thumbnailers() {
  static const std::vector<Thumbnailer> list = readThumbnailers();
  return list;
}

const Thumbnailer* thumbnailerFor(const QMimeType& mime) {
  QStringList names{mime.name()};
  names << mime.aliases() << mime.allAncestors();
  for (const QString& n : names)
    for (const Thumbnailer& t : thumbnailers())
      if (t.mimes.contains(n)) return &t;
  return nullptr;
}

QImage readImage(const QString& file) {
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied
                                                       : QImage::Format_RGBX8888);
}

// A preview the desktop already made, for a file whose contents must not be read (an
// online-only placeholder).
std::optional<QImage> sharedPreview(const QString& path, double side) {
  const auto file = Shared::thumbnail(path, side);
  if (!file) return std::nullopt;
  QImage image = readImage(*file);
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace

std::optional<QImage> Thumbs::quickLook(const QString& path, double side) {
  if (!(side > 0)) return std::nullopt;
  const int waitMs = side == 1200 ? 20000 : 8000;
  const QByteArray name = Fs::encodeName(path);
  if (Fs::dataless(name)) return sharedPreview(path, side);

  // A regular file only: a thumbnailer handed a FIFO would hang until it is killed.
  const int fd = Fs::openForReading(path);
  if (fd < 0) return std::nullopt;
  ::close(fd);

  QTemporaryDir scratch(QDir::tempPath() + "/redave-rodaza-XXXXXX");
  if (!scratch.isValid()) return std::nullopt;
  const QString out = scratch.filePath("thumb.png");
  // A child's arguments are text in the locale's encoding, which cannot carry a name that is
  // not UTF-8; such a file is handed over through a link of a plain name to its own bytes.
  QString input = path;
  if (Fs::hasRawBytes(path)) {
    const QString suffix = QFileInfo(path).suffix();
    input = scratch.filePath(suffix.isEmpty() || Fs::hasRawBytes(suffix) ? QStringLiteral("input") : "input." + suffix);
    if (::symlink(name.constData(), Fs::encodeName(input).constData()) != 0) return std::nullopt;
  }

  static QMimeDatabase mimes;
  static std::mutex mimeLock;  // the database is shared; keep lookups apart
  QMimeType mime;
  {
    std::lock_guard guard(mimeLock);
    mime = mimes.mimeTypeForFile(input);
  }
  const Thumbnailer* t = thumbnailerFor(mime);
  if (!t) return std::nullopt;

  QStringList args;
  for (QString a : t->args) {
    QString filled;
    for (int i = 0; i < a.size(); ++i) {
      if (a[i] != '%' || i + 1 == a.size()) {
        filled += a[i];
        continue;
      }
      const QChar c = a[++i];
      if (c == 's')
        filled += QString::number(int(side));
      else if (c == 'u')
        filled += QString::fromLatin1(Fs::fileUri(input));
      else if (c == 'i')
        filled += input;  // absolute, so never taken for an option
      else if (c == 'o')
        filled += out;
      else if (c == '%')
        filled += '%';
    }
    args << filled;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(t->program, args);
  if (!process.waitForStarted(waitMs)) return std::nullopt;
  // One limit for the whole run; a late thumbnailer is killed.
  if (!process.waitForFinished(int(std::max<qint64>(1, waitMs - clock.elapsed())))) {
    process.kill();
    process.waitForFinished(1000);
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  QImage image = readImage(out);
  if (image.isNull()) return std::nullopt;
  return image;
}
