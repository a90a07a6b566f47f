// The top bars and the updater, as the window joins them: a pane's update button follows the
// waiting copy, and pressing it reaches the updater.
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "app/AppDelegate.h"
#include "app/Group.h"
#include "browser/Browser.h"
#include "common/Wait.h"
#include "kit/BarView.h"
#include "platform/Queues.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

TEST(Bar, TheUpdateButtonFollowsTheWaitingCopyAndItsPressReachesTheUpdater) {
  QTemporaryDir root;
  const QString own = bundle(root.path() + QStringLiteral("/apps"), 5, script(root.path()));
  std::vector<Updater::Alert> alerts;
  Updater::Services services;
  services.own = QUrl::fromLocalFile(own);
  services.arguments = QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--test"), QStringLiteral("--released"),
                                   root.path() + QStringLiteral("/none/Zaruruz!.app")};
  services.shown = [&](const Updater::Alert& a) {
    alerts.push_back(a);
    return 0;
  };
  AppDelegate delegate({QStringLiteral("Zaruruz"), QStringLiteral("--test")}, {}, services);
  std::unique_ptr<Group> group(Group::open(Place::folder(QUrl::fromLocalFile(root.path())), false));
  BarView& bar = *group->active()->bar();
  Updater::setWaiting(std::nullopt);
  EXPECT_FALSE(bar.update->on());
  Updater::setWaiting(QUrl::fromLocalFile(own));
  ASSERT_TRUE(Wait::until([&] { return bar.update->on(); }));
  EXPECT_EQ(bar.update->text(), QStringLiteral("Update"));
  Updater::setWaiting(std::nullopt);
  ASSERT_TRUE(Wait::until([&] { return !bar.update->on(); }));

  // Nothing waits: a press is a check by hand, which says there is nothing new.
  ASSERT_TRUE(bar.update->press);
  bar.update->press();
  Queues::utility()->waitForDone(10000);
  ASSERT_TRUE(Wait::until([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts[0].message, QStringLiteral("Zaruruz! is up to date"));
}

}  // namespace
