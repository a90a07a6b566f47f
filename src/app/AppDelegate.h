#pragma once
// Start-up and the application's own commands: the order of everything at launch, the first
// window, files and folders handed to the application, reopening, the key monitor that toggles
// hidden files, and the main-menu items the application answers itself.
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "platform/Session.h"
#include "update/Updater.h"

class BarView;
class Browser;
class Group;
class MainMenu;
class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;
class Router;

class AppDelegate : public QObject {
  Q_OBJECT
public:
  // Runs the self-check script ("--tests") on the first window's pane; the program's entry
  // point hands it in, as the harness stands above the shell. None runs no script.
  using Checks = std::function<void(Browser*, const QString& script)>;
  // updates: what the updater is handed; its busy check is the delegate's own (any pane running
  // file actions).
  explicit AppDelegate(const QStringList& arguments, Checks checks = {}, Updater::Services updates = {},
                       QObject* parent = nullptr);
  ~AppDelegate() override;

  // The delegate of this process while it lives (the harness fires menu commands through its
  // router); none before and after.
  static AppDelegate* instance() { return instance_; }

  // The argument after the flag in the arguments this delegate was given.
  std::optional<QString> value(const QString& flag) const { return Session::value(arguments_, flag); }
  // The files and folders named on the command line (neither flags nor flag values), made
  // absolute against the working folder.
  static QStringList paths(const QStringList& arguments, const QString& workingFolder);

  // The first existing one of: the "--open" value (else the stored "last"), the Dropbox folder
  // (else home) + "/2026/CLIENTS", home; home when none exists.
  static QString firstFolder(const std::optional<QString>& open, const std::optional<QString>& last,
                             const std::optional<QString>& dropbox, const QString& home);

  // What the first window waits for: threads started beside the launch that read what it
  // needs. It runs once, right before a window is first built, so the launch's own work
  // before that overlaps them.
  void waitBeforeWindows(std::function<void()> ready) { ready_ = std::move(ready); }

  // The launch sequence; runs once, from the event loop's first turn.
  void applicationDidFinishLaunching();
  // Files and folders handed to the application: one window each, none keeping its layout.
  void open(const QList<QUrl>& urls);
  // Reopening the application: brings a window back, or opens the first window again.
  bool reopen();

  // What the updater is handed on every call, and what the update button of a top bar does.
  const Updater::Services& updates() const { return updates_; }
  void updatePressed();

  // True once a first window was opened, files were handed over, or launch decided to quit.
  bool opened() const { return opened_; }
  // The menus and their router, built after the first frame or on the first of these calls.
  MainMenu* mainMenu() {
    menus();
    return menu_;
  }
  Router* router() {
    menus();
    return router_;
  }

  // The key-down monitor: Shift-Ctrl-period toggles hidden files in the pane of the window
  // that received the key. True when the key was taken.
  bool keyDown(QKeyEvent* event, QWidget* window);

  // The menu bar of a group's window (made on first use), and showing it with its first menu
  // open.
  QMenuBar* barOf(QWidget* window);
  void revealMenu(QWidget* window);
  // The same menus popped up under a pane's menu button, that pane made active first.
  void popMenu(BarView* bar);
  QMenu* buttonMenu() const { return buttonMenu_; }

  // The group whose window this is.
  static Group* groupOf(const QWidget* window);

public slots:
  void lookForUpdate();
  void newWindow();
  void goTo(QAction* item);
  void setLook(QAction* item);
  bool validateMenuItem(QAction* item);
  void menuNeedsUpdate(QMenu* menu);

private:
  void start();
  void ready();
  // Builds the menus and their router, once.
  void menus();
  void activate(Group* group);
  // When the window first paints: what waits for it starts (the media module loads), and with
  // "--timing" one line goes to standard error, timed from the start of the process.
  void firstPaint(QWidget* window, bool timing);
  void listWindows();
  bool eventFilter(QObject* watched, QEvent* event) override;

  inline static AppDelegate* instance_ = nullptr;
  QStringList arguments_;
  Checks checks_;
  Updater::Services updates_;
  std::function<void()> ready_;
  bool opened_ = false;
  bool launched_ = false;
  MainMenu* menu_ = nullptr;
  QMenu* buttonMenu_ = nullptr;  // made on the first press of a menu button
  Router* router_ = nullptr;
};
