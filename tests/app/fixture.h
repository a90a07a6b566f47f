#pragma once
// Shared set-up of the window tests: a scratch home with a few folders, a clean settings
// store, and every window closed after each test.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/Group.h"
#include "browser/Browser.h"
#include "files/Disk.h"
#include "files/Prefs.h"

class WindowTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    for (const char* name : {"Desktop", "Downloads", "Work", "Work/Clients", "Work/Autumn"})
      QDir().mkpath(home.filePath(name));
    Disk::resetForTests({"--test", "--demohome", home.path()}, home.path());
    Prefs::store().remove(QStringLiteral("panes"));
    Prefs::store().remove(QStringLiteral("info"));
    // Panes without sidebar and folder column keep the sizes small and round: at least 390
    // points wide, 680 with the info panel.
    Prefs::store().setValue(QStringLiteral("sideHidden"), true);
    Prefs::store().setValue(QStringLiteral("railHidden"), true);
  }

  void TearDown() override {
    while (!Group::opened().empty()) Group::opened().back()->window()->close();
    settle();
  }

  static void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  Place folder(const QString& name) const { return Place::folder(QUrl::fromLocalFile(home.filePath(name))); }

  // A window on "Work" with "Desktop" added to its right, settled.
  Group* twoSideBySide(bool keeps = true) {
    Group* g = Group::open(folder("Work"), keeps);
    settle();
    g->add(folder("Desktop"), 1, true);
    settle();
    return g;
  }

  static QByteArray stored() { return Prefs::store().value(QStringLiteral("panes")).toByteArray(); }

  QTemporaryDir home;
};
