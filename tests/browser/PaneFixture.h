#pragma once
// Shared set-up of the pane tests: a scratch tree, clean pane settings, a window-group stand-in
// that counts what the pane asks of it, and helpers to make and settle panes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "browser/Browser.h"
#include "common/Print.h"
#include "common/Wait.h"
#include "files/Prefs.h"

// What the window group would be: it records the calls and answers a fixed least size.
class CountingHost : public Host {
public:
  int fits = 0;
  int places = 0;
  int saves = 0;
  QSizeF least{760, 480};
  Browser* activePane = nullptr;
  std::vector<std::pair<Place, bool>> added;
  std::vector<Place> windows;

  void fitMin() override { ++fits; }
  void place() override { ++places; }
  void save() override { ++saves; }
  QSizeF minSize() const override { return least; }
  Browser* active() const override { return activePane; }
  void addBeside(const Browser*, const Place& p, bool across) override { added.push_back({p, across}); }
  void openWindow(const Place& p) override { windows.push_back(p); }
};

class PaneTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tree.isValid());
    for (const char* key :
         {"info", "sideWidth", "railWidth", "sideHidden", "railHidden", "height", "sort", "last", "hidden"})
      Prefs::store().remove(QString::fromLatin1(key));
    Listing::showHidden = false;
  }

  void TearDown() override {
    panes.clear();
    // Listings and searches still running (a walk of the home folder for Recents, a tag)
    // stop soon after their pane goes; the next test starts without them.
    Queues::userInitiated()->waitForDone(20000);
    QApplication::processEvents();
  }

  QString path(const QString& name) const { return name.isEmpty() ? tree.path() : tree.filePath(name); }
  Place folder(const QString& name) const { return Place::folder(QUrl::fromLocalFile(path(name))); }

  void dirs(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_TRUE(QDir().mkpath(tree.filePath(QString::fromUtf8(n))));
  }
  void touch(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      QFile f(tree.filePath(QString::fromUtf8(n)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
  }

  // A pane on the place, its first listing arrived.
  Browser* pane(const Place& place, std::optional<bool> info = std::nullopt,
                Browser::Services services = Browser::Services()) {
    panes.push_back(std::make_unique<Browser>(place, info, std::move(services)));
    Browser* b = panes.back().get();
    // Shown, so that resizing lays it out at once as in a window.
    b->view()->show();
    arrive(b);
    return b;
  }
  // Waits until the pane is idle: its listing arrived and published, its folder column read
  // and counted, its actions back.
  static void arrive(Browser* b) {
    EXPECT_TRUE(Wait::until([&] { return b->idle(); }));
  }

  QTemporaryDir tree;
  std::vector<std::unique_ptr<Browser>> panes;
};
