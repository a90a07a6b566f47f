#pragma once
// Runs the application itself on a script, the way an outside driver does, and collects what
// it prints. Each launch has its own settings folder (so its own running copy) and a home of
// its own under a scratch folder.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct LaunchOptions {
  // A script that does not end with "quit" is given this many ms after its output stops
  // growing, once it has printed `lines` lines, then the application is ended.
  int grace = 5000;
  QProcessEnvironment extra;  // added to the environment
  bool xvfb = false;          // on a virtual X server instead of the offscreen platform
  QString program;            // another copy of the application than the build's
  int lines = 0;
};

struct Launch {
  using Options = LaunchOptions;

  QStringList lines;   // standard output, one entry per line
  QString errors;      // standard error
  bool ended = false;  // the application ended by itself
  int status = -1;

  // Runs Zaruruz in test mode on `folder` with the script.
  static Launch run(const QString& script, const QString& folder, const QString& home, const Options& options) {
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    for (const QString& key : options.extra.keys()) env.insert(key, options.extra.value(key));
    QProcess p;
    p.setProcessEnvironment(env);
    const QString program = options.program.isEmpty() ? QStringLiteral(ZR_BINARY_DIR "/src/Zaruruz") : options.program;
    const QStringList args = {QStringLiteral("--test"),     QStringLiteral("--quiet"),
                              QStringLiteral("--demohome"), home,
                              QStringLiteral("--open"),     folder,
                              QStringLiteral("--tests"),    script};
    if (options.xvfb)
      p.start(QStringLiteral("/usr/bin/xvfb-run"),
              QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1200x24"),
                          QStringLiteral("/usr/bin/env"), QStringLiteral("QT_QPA_PLATFORM=xcb"), program} +
                  args);
    else
      p.start(program, args);
    Launch out;
    // A script that quits is waited for until it ends (a loaded machine may be silent for
    // long between two steps); only one that does not is cut off once it falls silent.
    const bool quits = script.trimmed().endsWith(QLatin1String("quit"));
    QByteArray text;
    QElapsedTimer quiet, total;
    quiet.start();
    total.start();
    while (total.elapsed() < 60000) {
      if (p.waitForFinished(100)) {
        out.ended = true;
        break;
      }
      const QByteArray more = p.readAllStandardOutput();
      if (!more.isEmpty()) {
        text += more;
        quiet.restart();
      } else if (!quits && text.count('\n') >= options.lines && quiet.elapsed() > options.grace) {
        break;
      }
    }
    if (!out.ended) {
      p.kill();
      p.waitForFinished(5000);
    } else {
      out.status = p.exitCode();
    }
    text += p.readAllStandardOutput();
    out.errors = QString::fromUtf8(p.readAllStandardError());
    out.lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!out.lines.isEmpty() && out.lines.back().isEmpty()) out.lines.removeLast();
    return out;
  }
};

// A home folder with Desktop and Downloads, and the folder "fx" inside it with two subfolders;
// the application's data folder (where the Bin is) is a scratch one too.
struct Home {
  QTemporaryDir dir;
  QString home, fx, data;
  Home() {
    home = dir.path() + QStringLiteral("/home");
    fx = home + QStringLiteral("/fx");
    data = dir.path() + QStringLiteral("/data");
    for (const QString& sub : {QStringLiteral("/Desktop"), QStringLiteral("/Downloads"), QStringLiteral("/fx/a"),
                               QStringLiteral("/fx/pics")})
      QDir().mkpath(home + sub);
  }
  QString bin() const { return data + QStringLiteral("/Trash/files"); }
  Launch run(const QString& script, LaunchOptions options = {}) {
    // The desktop's own folders (where Recents and tags look) are those of this home.
    if (!options.extra.contains(QStringLiteral("HOME"))) options.extra.insert(QStringLiteral("HOME"), home);
    if (!options.extra.contains(QStringLiteral("XDG_DATA_HOME")))
      options.extra.insert(QStringLiteral("XDG_DATA_HOME"), data);
    return Launch::run(script, fx, home, options);
  }
};
