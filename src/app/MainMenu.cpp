/*
 * Builds the application's menu in two steps: build() makes a table of plain rows, and the
 * constructor turns those rows into menus and actions. A row's fields decide its kind: `sub` makes
 * a submenu, an empty title a separator, and the rest actions. Each action carries its selector as
 * its object name and its "delegate" mark as a property, so an action alone tells what it asks
 * for. The finished menus are shared by the bars that bar() makes. The key characters of the rows
 * pass through sequence() on the way to becoming shortcuts.
 */
#include "app/MainMenu.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include <memory>

#include "app/Selectors.h"
#include "browser/Commands.h"
#include "files/Disk.h"
#include "kit/Theme.h"
#include "platform/Words.h"

namespace {

using M = MainMenu;
using Item = MainMenu::Item;
using Commands::Id;

// The title goes through Words::local here, while sub() and the section titles keep the exact text
// they are given.
Item cmd(const char* title, const char* key, unsigned mods, QLatin1String action) {
  return {Words::local(QString::fromUtf8(title)), QString::fromUtf8(key), mods, QString(action), false, {}, false};
}
// A command of the pane.
Item cmd(const char* title, const char* key, unsigned mods, Commands::Id id) {
  return {
      Words::local(QString::fromUtf8(title)), QString::fromUtf8(key), mods, Commands::selector(id), false, {}, false};
}
// The constructor copies this mark onto the action as its "delegate" property.
Item own(const char* title, const char* key, unsigned mods, QLatin1String action) {
  Item item = cmd(title, key, mods, action);
  item.delegate = true;
  return item;
}
// With all fields at their defaults the title is empty, which is how the constructor knows a
// separator.
Item sep() { return {}; }
// The title is left as given because the constructor compares it with "Sort" and "Appearance";
// passed through Words::local it might no longer match.
Item sub(const char* title) { return {QString::fromUtf8(title), {}, 0, {}, false, {}, true}; }

// Keys that are not printable characters. sequence() switches on these same codes, so a code
// changed here must be changed there too.
const QString bs = QString(QChar(0x0008));
const QString up = QString(QChar(0xF700));
const QString down = QString(QChar(0xF701));
const QString right = QString(QChar(0xF703));

// Modifiers tell apart rows on one letter: "n" with C, S | C and K | C becomes Ctrl+N,
// Ctrl+Shift+N and Ctrl+Meta+N.
std::vector<M::Section> build() {
  const unsigned C = M::command, S = M::shift, O = M::option, K = M::control;
  // Gives a finished row one of the key strings above, in place of the empty key it was made with.
  auto with = [](Item item, const QString& key) {
    item.key = key;
    return item;
  };
  std::vector<M::Section> t;
  // Where the key is empty the modifiers have no effect, since sequence() then returns no
  // shortcut.
  t.push_back(
      {QStringLiteral("Zaruruz!"),
       {cmd("About Zaruruz!", "", C, Selectors::about), own("Look for a new version…", "", C, Selectors::lookForUpdate),
        sep(),
        // Hiding other programs and showing them again is not a Linux program's to do.
        cmd("Hide Zaruruz!", "h", C, Selectors::hide), sep(), cmd("Quit Zaruruz!", "q", C, Selectors::terminate)}});
  t.push_back({QStringLiteral("File"),
               {own("New window", "n", C, Selectors::newWindow),
                cmd("New folder", "n", S | C, Id::newFolder),
                cmd("New folder with selection", "n", K | C, Id::groupSelection),
                sep(),
                cmd("Open", "o", C, Id::openSelection),
                cmd("Quick Look", "y", C, Id::toggleQuickLook),
                cmd("Show in Finder", "r", C, Id::showInFinder),
                sep(),
                cmd("Rename", "", C, Id::renameSelection),
                cmd("Duplicate", "d", C, Id::duplicateSelection),
                cmd("Move to…", "", C, Id::moveSelection),
                cmd("Compress", "", C, Id::compressSelection),
                cmd("Convert image…", "", C, Id::convertSelection),
                cmd("Create PDF", "", C, Id::pdfSelection),
                sep(),
                with(cmd("Move to Bin", "", C, Id::binSelection), bs),
                sep(),
                with(cmd("Add New to Right", "", O | C, Selectors::addRight), right),
                with(cmd("Add New Below", "", O | C, Selectors::addBelow), down),
                cmd("Close pane", "w", C, Selectors::closePane),
                cmd("Close window", "w", S | C, Selectors::performClose)}});
  t.push_back(
      {QStringLiteral("Edit"),
       {cmd("Undo", "z", C, Id::undoStep), cmd("Redo", "z", S | C, Id::redoStep), sep(),
        cmd("Cut", "x", C, Selectors::cut), cmd("Copy", "c", C, Id::copy), cmd("Copy path", "c", O | C, Id::copyPath),
        cmd("Paste", "v", C, Id::paste), cmd("Move copied items here", "v", O | C, Id::pasteMove),
        cmd("Select all", "a", C, Selectors::selectAll), sep(), cmd("Find", "f", C, Id::find)}});
  // The two sub() rows only mark a place: the constructor fills "Appearance" with the looks and
  // leaves "Sort" empty, to be reached through sortMenu().
  t.push_back({QStringLiteral("View"),
               {cmd("All", "1", C, Id::showAll), cmd("Pictures", "2", C, Id::showPictures),
                cmd("Videos", "3", C, Id::showVideos), sep(), sub("Sort"), cmd("Larger pictures", "+", C, Id::larger),
                cmd("Smaller pictures", "-", C, Id::smaller), sep(), cmd("Show info panel", "i", C, Id::toggleInfo),
                cmd("Show hidden files", ".", S | C, Id::toggleHidden), cmd("Hide sidebar", "s", K | C, Id::toggleSide),
                cmd("Hide folder column", "c", O | C, Id::toggleRail),
                cmd("Tint window with folder colour", "", C, Id::toggleTint), sub("Appearance"), sep(),
                cmd("Full screen", "f", K | C, Selectors::toggleFullScreen)}});
  // openSelection also stands in the File section, which comes first, so action() finds that one
  // and not the row here.
  std::vector<Item> go = {cmd("Back", "[", C, Id::goBack), cmd("Forward", "]", C, Id::goForward),
                          with(cmd("Up one folder", "", C, Id::goUp), up),
                          with(cmd("Open the chosen file", "", C, Id::openSelection), down), sep()};
  for (Item& item : MainMenu::goItems(QDir::homePath(), Disk::dropbox())) go.push_back(item);
  t.push_back({QStringLiteral("Go"), go});
  t.push_back({QStringLiteral("Window"),
               {cmd("Minimise", "m", C, Selectors::performMiniaturize), cmd("Zoom", "", C, Selectors::performZoom)}});
  return t;
}

}  // namespace

// The rows share one selector and differ in `represented`, which holds a path or the word
// "recents". A home of /home/u gives /home/u/Desktop and so on. Without a Dropbox folder its row
// stays and leads to the home folder.
std::vector<MainMenu::Item> MainMenu::goItems(const QString& home, const std::optional<QString>& dropbox) {
  const unsigned SC = shift | command;
  auto place = [&](const char* title, const char* key, const QString& where) {
    Item item = own(title, key, SC, Selectors::goTo);
    item.represented = where;
    return item;
  };
  return {place("Recents", "r", QStringLiteral("recents")),
          place("Home", "h", home),
          place("Desktop", "d", home + "/Desktop"),
          place("Downloads", "l", home + "/Downloads"),
          place("Documents", "o", home + "/Documents"),
          place("Dropbox", "", dropbox.value_or(home)),
          place("Applications", "a", QStringLiteral("/Applications"))};
}

// A local static: build() runs once, at the first call, and the reference stays good for later
// callers.
const std::vector<MainMenu::Section>& MainMenu::table() {
  static const std::vector<Section> t = build();
  return t;
}

// Only the first character of `key` counts. For "z" with shift | command, m becomes Ctrl and
// Shift, k becomes the code of "Z", and the result is Ctrl+Shift+Z.
QKeySequence MainMenu::sequence(const QString& key, unsigned mods) {
  if (key.isEmpty()) return {};
  int m = 0;
  if (mods & command) m |= Qt::CTRL;
  if (mods & shift) m |= Qt::SHIFT;
  if (mods & option) m |= Qt::ALT;
  if (mods & control) m |= Qt::META;
  const char16_t c = key.at(0).unicode();
  int k = 0;
  // Backspace and the arrows need a case each because their character codes are not Qt's key
  // codes.
  switch (c) {
    case 0x0008:
      k = Qt::Key_Backspace;
      break;
    case 0xF700:
      k = Qt::Key_Up;
      break;
    case 0xF701:
      k = Qt::Key_Down;
      break;
    case 0xF702:
      k = Qt::Key_Left;
      break;
    case 0xF703:
      k = Qt::Key_Right;
      break;
    default:
      // Qt names letter keys by their upper-case code; the Shift modifier is given apart.
      k = QChar(c).toUpper().unicode();
  }
  return QKeySequence(m | k);
}

// These are only pairs to look up; nothing here attaches them to the actions, whose shortcuts come
// from the table.
const std::vector<std::pair<QKeyCombination, QString>>& MainMenu::linuxKeys() {
  static const std::vector<std::pair<QKeyCombination, QString>> keys{
      {QKeyCombination(Qt::Key_Delete), Commands::selector(Id::binSelection)},
      {QKeyCombination(Qt::Key_F2), Commands::selector(Id::renameSelection)},
      {QKeyCombination(Qt::AltModifier, Qt::Key_Left), Commands::selector(Id::goBack)},
      {QKeyCombination(Qt::AltModifier, Qt::Key_Right), Commands::selector(Id::goForward)},
      {QKeyCombination(Qt::AltModifier, Qt::Key_Up), Commands::selector(Id::goUp)},
  };
  return keys;
}

// Menus are made in table order, and windowMenu() takes the last one, so "Window" must remain the
// last section.
MainMenu::MainMenu(QObject* parent) : QObject(parent) {
  for (const Section& section : table()) {
    // The plain pointer stays good while menus_ grows, since only the unique_ptr moves. These
    // menus have no parent: menus_ owns them.
    auto* menu = menus_.emplace_back(std::make_unique<QMenu>(section.title)).get();
    menu->setObjectName(section.title);
    for (const Item& item : section.items) {
      if (item.sub) {
        // Owned by the menu around it, so it is not entered in menus_.
        auto* inner = new QMenu(item.title, menu);
        inner->setObjectName(item.title);
        menu->addMenu(inner);
        if (item.title == QLatin1String("Sort")) sort_ = inner;
        if (item.title == QLatin1String("Appearance")) {
          appearance_ = inner;
          bool first = true;
          for (Theme::Look look : Theme::allLooks()) {
            auto* a = inner->addAction(Theme::title(look));
            a->setObjectName(QString(Selectors::setLook));
            a->setData(Theme::rawValue(look));
            // Looks have no row in the table, so what a row would supply is set by hand. They
            // share one selector; the data tells which look is meant.
            a->setProperty("delegate", true);
            a->setCheckable(true);
            actions_.push_back(a);
            // One separator, after the first look only, sets it apart from the others.
            if (first) inner->addSeparator();
            first = false;
          }
        }
        continue;
      }
      if (item.title.isEmpty()) {
        menu->addSeparator();
        continue;
      }
      auto* a = menu->addAction(item.title);
      a->setObjectName(item.action);
      a->setShortcut(sequence(item.key, item.mods));
      // Shown in the menu only: key equivalents are matched, validated and fired by the router,
      // so two items on one key never make Qt's shortcut map refuse both.
      a->setShortcutContext(Qt::WidgetShortcut);
      a->setProperty("delegate", item.delegate);
      // An action without a place keeps an invalid data(), so the two kinds can be told apart.
      if (!item.represented.isEmpty()) a->setData(item.represented);
      actions_.push_back(a);
    }
  }
  // Added after the table's rows, so it stands below them, and hidden until someone shows it.
  windowsSeparator_ = windowMenu()->addSeparator();
  windowsSeparator_->setVisible(false);
}

// Defined here because the header only declares QMenu, and deleting the menus needs the whole
// type.
MainMenu::~MainMenu() = default;

// The pointers are lent: the menus die with this object.
std::vector<QMenu*> MainMenu::menus() const {
  std::vector<QMenu*> out;
  for (const auto& menu : menus_) out.push_back(menu.get());
  return out;
}

// Null when no action has that selector.
QAction* MainMenu::action(const QString& selector) const {
  for (QAction* a : actions_)
    if (a->objectName() == selector) return a;
  return nullptr;
}

// addMenu() does not take ownership, so deleting a bar leaves the shared menus in place for the
// others.
QMenuBar* MainMenu::bar(QWidget* parent) const {
  auto* bar = new QMenuBar(parent);
  for (const auto& menu : menus_) bar->addMenu(menu.get());
  return bar;
}
