#pragma once
// Sends main-menu commands to whoever answers them, in the order the desktop's own text editing
// expects: the focused text field, then the window group and its active pane, then the window,
// then the application. Items that name the application delegate go straight to it. Every item
// is validated before its menu shows and before its key equivalent fires.
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Browser;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

class Router : public QObject {
  Q_OBJECT
public:
  // Something that may answer commands.
  struct Responder {
    QString name;
    std::function<bool(const QString& selector)> answers;
    std::function<bool(QAction*)> validate;  // whether the item is enabled; may retitle or tick it
    std::function<void(QAction*)> perform;
  };
  // The responders for the key window (possibly none), first asked first.
  using Chain = std::function<std::vector<Responder>(QWidget* keyWindow)>;

  explicit Router(QObject* parent = nullptr);
  ~Router() override;

  void setDelegate(Responder delegate) { delegate_ = std::move(delegate); }
  void setChain(Chain chain) { chain_ = std::move(chain); }
  // Runs first on every key press with a modifier; true swallows the key.
  std::function<bool(QKeyEvent*, QWidget* window)> monitor;

  // The window commands go to: the active window, else the first of `fallback`.
  std::function<QWidget*()> fallback;
  QWidget* keyWindow() const;

  // Who answers the item now: its own target while it has one, else the chain; none disables it.
  std::optional<Responder> target(const QAction* action) const;
  // Who the chain gives the item to, whatever target of its own the item has.
  std::optional<Responder> chainTarget(const QAction* action) const;
  // Gives the item a target of its own, as a menu item's target: its menu choice, key
  // equivalent and validation go to that object, whichever window is active, for as long as
  // the object lives. None gives the item back to the chain.
  void retarget(QAction* action, QObject* target);
  // Enables or disables the item as its responder says; returns the new state.
  bool validate(QAction* action);
  // Validates and, when enabled, performs the item. True when it was performed.
  bool perform(QAction* action);

  // Takes these items and menus: a chosen item is performed, a menu validates its items before
  // it shows. The router also watches key presses from now on.
  void watch(const std::vector<QAction*>& actions, const std::vector<QMenu*>& menus);

  // More keys for items, besides their own equivalents: the key and the item's selector. They
  // are left to a focused text field, whose own keys they may be (Delete, F2).
  using Alias = std::pair<QKeyCombination, QString>;
  void setAliases(std::vector<Alias> aliases) { aliases_ = std::move(aliases); }

  // The first watched item whose key equivalent the key event is, in menu order, or whose alias
  // it is.
  QAction* keyEquivalent(const QKeyEvent* event) const;

  // A focused text field (line edit, text edit) as a responder for the editing commands, or
  // none when the widget is no text field.
  static std::optional<Responder> field(QWidget* focus);
  // An object that answers a selector "name:" with an invokable method name(QAction* item),
  // name(QObject* sender) or name(), and validates with an invokable bool validateMenuItem(QAction*) when it has one.
  // `answers` narrows what it answers (all of its matching methods when absent).
  static Responder object(QObject* target, std::function<bool(const QString&)> answers = {});
  // A pane: it answers the commands of the pane's command table (those `answers` lets through,
  // all of them when absent), validates them itself and runs them through the table.
  static Responder pane(Browser* pane, std::function<bool(const QString&)> answers = {});
  // Calls the method of the selector on the object; false when it has none.
  static bool invoke(QObject* target, const QString& selector, QObject* sender);
  static bool invokable(const QObject* target, const QString& selector);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool key(QKeyEvent* event, QObject* receiver);

  Responder delegate_;
  Chain chain_;
  std::vector<QPointer<QAction>> actions_;
  std::vector<std::pair<QPointer<QAction>, QPointer<QObject>>> targets_;
  std::vector<Alias> aliases_;
  // The key press whose equivalent already fired at its shortcut check.
  std::optional<std::pair<int, int>> swallow_;
};
