// "do" asks and fires a main-menu command as its item would, without changing that item: the
// main menu's items are shared by every window, and only validating them for the key window
// decides how they show.
#include <QAction>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "app/AppDelegate.h"
#include "app/Group.h"
#include "browser/Browser.h"
#include "checks/Probes.h"
#include "checks/Run.h"
#include "checks/Steps.h"
#include "files/Prefs.h"

TEST(DoStep, AGreyCommandLeavesTheSharedItemAsItWas) {
  QTemporaryDir dir;
  {
    AppDelegate app({"Zaruruz", "--test", "--quiet", "--open", dir.path()});
    app.applicationDidFinishLaunching();
    ASSERT_FALSE(Group::opened().empty());
    Browser* pane = Group::opened().front()->active();
    ASSERT_TRUE(pane);
    QAction* bin = Probes::find(Probes::mainMenuItems(pane->window()), QStringLiteral("binSelection:"));
    ASSERT_TRUE(bin);
    bin->setEnabled(true);
    const QString title = bin->text();

    auto run = std::make_shared<::Run>(pane, QStringList());
    testing::internal::CaptureStdout();
    Steps::find(QStringLiteral("do"))->act(*run, QStringLiteral("binSelection:"));  // nothing is selected
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DO Move to Bin IS GREY -> Browser\n");
    EXPECT_TRUE(bin->isEnabled());
    EXPECT_EQ(bin->text(), title);
    const std::vector<Group*> open = Group::opened();
    for (Group* g : open) delete g;
  }
  Prefs::store().clear();
}
