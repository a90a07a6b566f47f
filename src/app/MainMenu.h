#pragma once
// The application's main menu: six submenus of command items whose objectName is the command's
// selector ("toggleHidden:"). The actions are made once and shared by every window's menu bar;
// the router decides who answers them.
#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class MainMenu : public QObject {
  Q_OBJECT
public:
  // Modifier names of the key equivalents: Command is Ctrl, Option is Alt, Control is Meta.
  enum Mod : unsigned { shift = 1, control = 2, option = 4, command = 8 };

  // One row of the menu: a command, a separator (empty title), or an item carrying the
  // submenu of the same title (empty action, `sub` set).
  struct Item {
    QString title;
    QString key;  // the stored key character; "" for none
    unsigned mods = 0;
    QString action;         // the selector
    bool delegate = false;  // answered by the application delegate itself
    QString represented;    // the place or look the item stands for
    bool sub = false;
  };
  struct Section {
    QString title;
    std::vector<Item> items;
  };

  // The whole menu, in order: "Zaruruz!", "File", "Edit", "View", "Go", "Window". The Go
  // items' places are fixed from the home and Dropbox folders at the first call.
  static const std::vector<Section>& table();
  // The places of the Go menu for a home folder and an optional Dropbox folder.
  static std::vector<Item> goItems(const QString& home, const std::optional<QString>& dropbox);

  // The shortcut of a key character with its modifiers; empty for "".
  static QKeySequence sequence(const QString& key, unsigned mods);
  // The keys a Linux user expects beside the menu's own, each with the selector of the item it
  // stands for: Delete bins, F2 renames, Alt with the arrows goes back, forward and up.
  static const std::vector<std::pair<QKeyCombination, QString>>& linuxKeys();

  explicit MainMenu(QObject* parent = nullptr);
  ~MainMenu() override;

  // The six submenus, in order.
  std::vector<QMenu*> menus() const;
  QMenu* sortMenu() const { return sort_; }
  QMenu* appearanceMenu() const { return appearance_; }
  QMenu* windowMenu() const { return menus_.back().get(); }
  // Every command action, in menu order (the Appearance items included).
  const std::vector<QAction*>& actions() const { return actions_; }
  // The first action with that selector.
  QAction* action(const QString& selector) const;
  // The items of the Window menu that list the open windows are added here as it opens.
  QAction* windowsSeparator() const { return windowsSeparator_; }

  // A new menu bar over the shared menus, owned by `parent`.
  QMenuBar* bar(QWidget* parent) const;

private:
  std::vector<std::unique_ptr<QMenu>> menus_;
  std::vector<QAction*> actions_;
  QMenu* sort_ = nullptr;
  QMenu* appearance_ = nullptr;
  QAction* windowsSeparator_ = nullptr;
};
