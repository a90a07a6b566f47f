// Self-install: a copy opened in the release folder copies itself into the applications
// folder, checks the copy, adds its desktop entry, opens the installed copy and quits.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "actions/FileActions.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "platform/LocalSocket.h"
#include "platform/Session.h"
#include "platform/Words.h"
#include "update/Seal.h"
#include "update/Spawn.h"
#include "update/Updater.h"

namespace Updater {

namespace {

const QString staging = QStringLiteral(".Zaruruz!.app.installing");
constexpr int lifeWaitMs = 20000;

QString sentence(int code) { return FileActions::plain(FileActions::PosixError(code)); }

// Escapes one argument for an Exec line: quoted, with the characters the quoting reserves
// escaped, literal percent signs doubled, and then the escapes every string value takes.
QString execArgument(const QString& arg) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  QString out;
  for (const QChar c : quoted) {
    if (c == '\\')
      out += QStringLiteral("\\\\");
    else if (c == '\n')
      out += QStringLiteral("\\n");
    else if (c == '\t')
      out += QStringLiteral("\\t");
    else if (c == '\r')
      out += QStringLiteral("\\r");
    else
      out += c;
  }
  return out;
}

// Writes the desktop entry in one step (a scratch file renamed over the old entry).
std::optional<QString> writeEntry(const QString& executable) {
  if (Fs::hasRawBytes(executable)) return QStringLiteral("Its folder's name cannot be written in a desktop entry.");
  const QString path = entryPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString scratch = path + QStringLiteral(".new-") + QString::number(::getpid());
  QFile f(scratch);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(entryText(executable).toUtf8()) < 0 ||
      !f.flush()) {
    const QString why = f.errorString();
    f.remove();
    return why;
  }
  f.close();
  if (::rename(Fs::encodeName(scratch).constData(), Fs::encodeName(path).constData()) != 0) {
    const int code = errno;
    f.remove();
    return sentence(code);
  }
  return std::nullopt;
}

// Copies the release copy in, checking it with this copy's key on the way (the copy is what
// will run, whatever the release folder holds by then), and puts it in place.
std::optional<QString> copyIn(const QString& source, const QString& apps, const QString& target) {
  const QString stage = apps + '/' + staging;
  Copy::removeTree(Fs::encodeName(stage));
  std::optional<QString> problem;
  if (const auto refused = Seal::copy(source, stage, trustedKey(), QLatin1String(identifier)))
    problem = QStringLiteral("The copy did not pass the signature check. ") + *refused;
  if (!problem)
    if (const int code = putInPlace(stage, target, target + QStringLiteral(".old"))) problem = sentence(code);
  Copy::removeTree(Fs::encodeName(stage));
  return problem;
}

// Waits, handling events, until a copy answers on `socket` (a sign of life) or the process
// ends or the time is up; none when it lives, else why not.
std::optional<QString> awaitLife(pid_t pid, const QString& socket) {
  QElapsedTimer clock;
  clock.start();
  bool ended = false;
  int status = 0;
  for (;;) {
    if (!socket.isEmpty()) {
      if (const int probe = LocalSocket::connect(socket, 100); probe >= 0) {
        ::close(probe);
        return std::nullopt;
      }
    }
    if (ended) break;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;  // one more look: it may have handed over to a copy that already runs
      continue;
    }
    if (clock.elapsed() >= lifeWaitMs) return QStringLiteral("It gave no sign of life within 20 seconds.");
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (WIFEXITED(status)) return QStringLiteral("It ended at once with status %1.").arg(WEXITSTATUS(status));
  return QStringLiteral("It ended at once with signal %1.").arg(WTERMSIG(status));
}

// Opens the installed copy as a new process; none when it runs, else why not.
std::optional<QString> open(const QString& target, const Services& services) {
  QStringList args;
  if (Session::test(services.arguments))
    args << QStringLiteral("--test") << QStringLiteral("--tests")
         << Session::testValue(services.arguments, QStringLiteral("--then")).value_or(QStringLiteral("wait 1; quit"));
  QList<QByteArray> raw;
  for (const QString& a : args) raw << a.toUtf8();
  // The copy that opens must be able to take the single-copy socket.
  services.handover(false);
  const Spawn::Started s = Spawn::start(Fs::encodeName(target + QStringLiteral("/Contents/MacOS/Zaruruz")), raw);
  std::optional<QString> problem;
  if (s.error)
    problem = sentence(s.error);
  else
    problem = awaitLife(s.pid, services.socketOf(args));
  if (problem) services.handover(true);
  return problem;
}

}  // namespace

QString entryPath() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/applications/com.rediza.zaruruz.desktop");
}

QString entryText(const QString& executable) {
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Zaruruz!\n"
                        "Comment=A file browser for people who work with pictures\n"
                        "Exec=%1 %F\n"
                        "Terminal=false\n"
                        "Categories=Graphics;Utility;\n")
      .arg(execArgument(executable));
}

bool install(const Services& services) {
  const QString self = services.own.toLocalFile();
  if (!self.contains(QLatin1String(releaseMark))) return false;
  if (!whole(services.own)) {
    alert({QStringLiteral("Dropbox is still downloading Zaruruz!"),
           QStringLiteral("Wait until Dropbox shows it is up to date, then open this app again."),
           {}},
          services);
    return true;
  }
  QString apps = Session::testValue(services.arguments, QStringLiteral("--into")).value_or(appsFolder());
  if (apps == appsFolder()) QDir().mkpath(apps);
  if (::access(Fs::encodeName(apps).constData(), W_OK) != 0) {
    apps = appsFolder();
    QDir().mkpath(apps);
  }
  apps = QDir::cleanPath(QDir(apps).absolutePath());
  const QString target = apps + '/' + QLatin1String(bundleName);

  const bool present = Fs::lstat(target, false).has_value();
  if (!present || version(QUrl::fromLocalFile(target)) < version(services.own)) {
    if (const auto problem = copyIn(self, apps, target)) {
      alert({QStringLiteral("Zaruruz! could not install itself into Applications"),
             *problem + QStringLiteral("\n\nIt runs from Dropbox for now. Send this message to Tobrin."),
             {}},
            services);
      return false;
    }
  }
  // The desktop finds the installed copy through its entry; without one it still runs.
  if (const auto problem = writeEntry(target + QStringLiteral("/Contents/MacOS/Zaruruz")))
    std::fprintf(stderr, "Zaruruz!: no desktop entry: %s\n", qPrintable(*problem));

  if (const auto problem = open(target, services)) {
    alert({Words::local(QStringLiteral("Zaruruz! is in Applications, but macOS would not open it")),
           *problem + QStringLiteral("\n\nOpen it from Applications, or send this message to Tobrin."),
           {}},
          services);
    return false;
  }
  return true;
}

}  // namespace Updater
