#pragma once
// The "Open with" menu: the usual application of the first item marked " (usual)", a
// separator, every other application that claims that item's type ordered by desktop id,
// then "Other…" for any installed application. Whichever is chosen opens all the items. The
// menu holds copies of the items and nothing of the pane.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "files/Item.h"
#include "platform/Apps.h"

class QMenu;
class QWidget;

class OpenWith {
public:
  struct Entry {
    Apps::App app;
    QString title;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  // The usual application's entry (if any) and the ordered rest.
  struct Entries {
    std::optional<Entry> usual;
    std::vector<Entry> others;
  };

  // What the desktop answers for a file; replaced in tests.
  struct Source {
    std::function<std::optional<Apps::App>(const QString& path)> usual = Apps::usual;
    std::function<std::vector<Apps::App>(const QString& path)> claiming = Apps::claiming;
    std::function<bool(const Apps::App&, const QStringList& paths)> open = Apps::open;
  };

  // The entries of the menu, from the desktop's answers: names already listed are skipped,
  // so the usual application is never listed twice and of two with one name the first in
  // desktop-id order stays.
  static Entries entries(const std::optional<Apps::App>& usual, std::vector<Apps::App> claiming);
  // The shown name of an application: its name with every ".app" taken out.
  static QString nameOf(const Apps::App& app);

  // The menu for the items (empty for no items).
  static std::unique_ptr<QMenu> menu(const std::vector<Item>& items);
  static std::unique_ptr<QMenu> menu(const std::vector<Item>& items, const Source& source);
};
