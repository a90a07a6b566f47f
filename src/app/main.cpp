// Zaruruz: one running copy per user; a later launch hands its paths to it and ends.
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <csignal>
#include <thread>

#include "app/AppDelegate.h"
#include "app/Handover.h"
#include "checks/Checks.h"
#include "kit/Theme.h"
#include "platform/Fs.h"
#include "platform/Memory.h"
#include "platform/Session.h"
#include "thumbs/Media.h"
#include "update/Updater.h"

namespace {

// The command line as the bytes it is: a path that is not UTF-8 keeps its raw bytes, so it
// still names its file (Qt's own list would put replacement characters in their place).
QStringList argumentsOf(int argc, char** argv) {
  QStringList out;
  for (int i = 0; i < argc; ++i) out << Fs::decodeName(QByteArray(argv[i]));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Memory::tune();  // before the first thread
  // The font configuration takes milliseconds to read and is wanted by the first text the
  // window lays out: it is read beside Qt's own start, and the first window waits for it. Text
  // laid out while it was still being read would read it once more (FcInit is safe on any
  // thread, but a second caller repeats the work instead of waiting).
  std::jthread fonts([] { FcInit(); });
  // The theme's icons are SVG files, drawn by a Qt plugin: its library is mapped and linked
  // beside Qt's start too, so the first icon finds it loaded (the plugin's own load then only
  // counts a reference). Without it, the plugin loads as before.
  std::thread([] { dlopen("libQt6Svg.so.6", RTLD_LAZY | RTLD_LOCAL); }).detach();
  // Lines go to whatever output the starter gave (the self-check's reader, a release copy that
  // has quit); a reader that went away makes a write fail, it must not end the app. Children get
  // the default back when they are started.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zaruruz!"));
  // The application keeps running without windows; reopening it opens one again.
  QApplication::setQuitOnLastWindowClosed(false);
  // QApplication has taken its own options out of argv by now.
  const QStringList arguments = argumentsOf(argc, argv);
  const QString here = Fs::workingFolder();
  QStringList paths = AppDelegate::paths(arguments, here);

  const QString name = Handover::name(arguments);
  {
    // A folder asked for with "--open" opens in the running copy like any other folder.
    QStringList handed = paths;
    if (const auto open = Session::value(arguments, QStringLiteral("--open")); open && handed.isEmpty())
      handed << QDir::cleanPath(QDir(here).absoluteFilePath(*open));
    if (Handover::send(name, handed, 1500)) {
      fonts.detach();
      return 0;
    }
  }

  // The icon theme's index is read beside the rest of launching too; the first window waits
  // for it.
  std::jthread icons(&Theme::readIconTheme);
  // The media libraries load after the first paint, not before it.
  Media::holdUntilPainted();
  Handover handover;
  // A copy that opens another (the installed one) lets it take the socket first.
  Updater::Services updates;
  updates.handover = [&handover, name](bool listen) {
    if (listen)
      handover.listen(name);
    else
      handover.close();
  };
  updates.socketOf = [](const QStringList& args) { return Handover::name(QStringList{QString()} + args); };
  AppDelegate delegate(arguments, &Checks::run, updates);
  delegate.waitBeforeWindows([&fonts, &icons] {
    fonts.join();
    icons.join();
  });
  handover.received = [&delegate](const QStringList& handed) {
    if (handed.isEmpty()) {
      delegate.reopen();
      return;
    }
    QList<QUrl> urls;
    for (const QString& p : handed) urls << QUrl::fromLocalFile(p);
    delegate.open(urls);
  };
  handover.listen(name);

  QTimer::singleShot(0, &delegate, [&delegate, paths] {
    // Files named at launch arrive before launching has finished, so they replace the first
    // window.
    if (!paths.isEmpty()) {
      QList<QUrl> urls;
      for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
      delegate.open(urls);
    }
    delegate.applicationDidFinishLaunching();
  });
  return app.exec();
}
