// The update check in this process: which release copies count as newer, the offer made once
// per version, the modal window that delays it, the check by hand, and the waiting copy's
// notification.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "UpdateFixture.h"
#include "common/BinaryPlist.h"
#include "common/Wait.h"
#include "files/Disk.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "platform/Hub.h"
#include "platform/Queues.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

// What this process writes on standard output while alive.
class Stdout {
public:
  Stdout() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const QByteArray path = Fs::encodeName(dir_.path() + QStringLiteral("/out"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~Stdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  QByteArray text() {
    std::fflush(stdout);
    return read(dir_.path() + QStringLiteral("/out"));
  }

private:
  QTemporaryDir dir_;
  int saved_ = -1;
};

class CheckTest : public testing::Test {
protected:
  void SetUp() override {
    // Versions above any offered by an earlier test, since the last one offered is kept.
    v1 = Updater::asked() + 10;
    v2 = v1 + 10;
    exe = script(root.path());
    own = bundle(root.path() + QStringLiteral("/apps"), v1, exe);
    fresh = bundle(root.path() + QStringLiteral("/drop/02 Apps"), v2, exe);
    services.own = QUrl::fromLocalFile(own);
    use({QStringLiteral("--leave")});
    services.shown = [this](const Updater::Alert& a) {
      alerts.push_back(a);
      return 1;
    };
    Updater::setWaiting(std::nullopt);
  }
  void TearDown() override { Updater::setWaiting(std::nullopt); }
  void use(const QStringList& more) {
    services.arguments =
        QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--test"), QStringLiteral("--released"), fresh} + more;
  }
  // Runs one check and waits for its answer on the main thread.
  void check(bool byHand) {
    Updater::look(byHand, services);
    answered();
  }
  // The work runs on the utility pool, then its answer arrives as a queued call: once the pool
  // is done that call is posted, and delivering what is posted runs it.
  static void answered() {
    ASSERT_TRUE(Queues::utility()->waitForDone(30000));
    QCoreApplication::processEvents();
  }

public:
  QTemporaryDir root;
  QString exe, own, fresh;
  qint64 v1 = 0, v2 = 0;
  std::vector<Updater::Alert> alerts;
  Updater::Services services;  // this copy and its arguments; alerts are recorded and answered No
};

TEST_F(CheckTest, OnlyANewerWholeSignedCopyElsewhereCountsAsNewer) {
  QTemporaryDir keys;
  const QString otherKey = UpdateFixture::otherKey(keys.path());
  const struct {
    const char* name;
    std::function<void(CheckTest&)> make;
    bool offered;
  } cases[] = {
      {"newer, whole and signed", [](CheckTest&) {}, true},
      {"tampered", [](CheckTest& t) { write(t.fresh + "/Contents/MacOS/Zaruruz", "#!/bin/sh\necho other\n", true); },
       false},
      {"with an added file", [](CheckTest& t) { write(t.fresh + "/Contents/Resources/more", "x"); }, false},
      {"still downloading", [](CheckTest& t) { write(t.fresh + "/Contents/Info.plist", ""); }, false},
      {"signed by another key", [&](CheckTest& t) { bundle(QFileInfo(t.fresh).absolutePath(), t.v2, t.exe, otherKey); },
       false},
      {"older", [](CheckTest& t) { bundle(QFileInfo(t.fresh).absolutePath(), t.v1 - 1, t.exe); }, false},
      {"the same version", [](CheckTest& t) { bundle(QFileInfo(t.fresh).absolutePath(), t.v1, t.exe); }, false},
      // Anyone who can write the release folder can put these there: never signed, never read.
      {"with an Info.plist nested 300,000 deep",
       [](CheckTest& t) { write(t.fresh + "/Contents/Info.plist", BinaryPlist::nested(300000)); }, false},
      {"with a manifest nested 300,000 deep",
       [](CheckTest& t) { write(t.fresh + "/Contents/_CodeSignature/CodeResources", BinaryPlist::nested(300000)); },
       false},
      {"the running copy itself", [](CheckTest& t) { t.services.own = QUrl::fromLocalFile(t.fresh); }, false},
      {"for a copy that is no bundle", [](CheckTest& t) { t.services.own = QUrl::fromLocalFile(t.root.path()); },
       false},
  };
  for (const auto& c : cases) {
    bundle(QFileInfo(fresh).absolutePath(), v2, exe);
    services.own = QUrl::fromLocalFile(own);
    c.make(*this);
    const auto found = Updater::newer(services);
    EXPECT_EQ(found.has_value(), c.offered) << c.name;
    if (found) {
      EXPECT_EQ(found->toLocalFile(), fresh);
    }
  }
  // An automatic check that finds such a release says nothing at all.
  bundle(QFileInfo(fresh).absolutePath(), v2, exe);
  write(fresh + "/Contents/Info.plist", BinaryPlist::nested(300000));
  Stdout out;
  check(false);
  EXPECT_EQ(Updater::waiting(), std::nullopt);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(out.text(), QByteArray());
  // No release folder named and no Dropbox folder in test mode: nothing to find.
  services.arguments = QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--test")};
  if (!Disk::dropbox()) {
    EXPECT_EQ(Updater::newer(services), std::nullopt);
  }
}

TEST_F(CheckTest, AnAutomaticCheckOffersAVersionOnceAndAByHandCheckAgain) {
  Stdout out;
  check(false);
  EXPECT_EQ(Updater::waiting(), QUrl::fromLocalFile(fresh));
  EXPECT_EQ(Updater::asked(), v2);
  check(false);
  EXPECT_EQ(out.text(), QByteArray("UPDATE offered\n"));
  check(true);
  EXPECT_EQ(out.text(), QByteArray("UPDATE offered\nUPDATE offered\n"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(CheckTest, AnOpenModalWindowDelaysTheOfferToTheNextCheck) {
  Stdout out;
  QDialog dialog;
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_TRUE(Wait::until([] { return QApplication::activeModalWidget() != nullptr; }));
  check(false);
  EXPECT_EQ(Updater::waiting(), QUrl::fromLocalFile(fresh));  // published all the same
  EXPECT_TRUE(out.text().isEmpty());
  EXPECT_LT(Updater::asked(), v2);
  dialog.close();
  check(false);
  EXPECT_EQ(out.text(), QByteArray("UPDATE offered\n"));
}

TEST_F(CheckTest, ACheckByHandThatFindsNothingNewerSaysSo) {
  bundle(QFileInfo(fresh).absolutePath(), v1 - 1, exe);  // nothing newer
  check(true);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, QStringLiteral("Zaruruz! is up to date"));
  EXPECT_EQ(alerts[0].informative,
            QStringLiteral("Your version was made on ") + Updater::madeFrom(v1) +
                QStringLiteral(". It also checks by itself when it opens and every 15 minutes."));
  EXPECT_EQ(Updater::waiting(), std::nullopt);
  // An automatic check that finds nothing says nothing.
  check(false);
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(CheckTest, TheSwapWaitsWhileFilesAreBusyAndNeedsAWaitingCopy) {
  int quits = 0;
  services.quit = [&] { ++quits; };
  services.busy = [] { return true; };
  Updater::update(services);  // nothing waiting: nothing at all
  EXPECT_TRUE(alerts.empty());
  Updater::setWaiting(QUrl::fromLocalFile(fresh));
  Updater::update(services);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, QStringLiteral("Zaruruz! is still busy with files"));
  EXPECT_EQ(alerts[0].informative, QStringLiteral("Click Update again when it is finished."));
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(Updater::waiting(), QUrl::fromLocalFile(fresh));
}

TEST_F(CheckTest, OutsideTestModeTheReleaseFolderIsInDropboxAndTheOfferIsAsked) {
  // A Dropbox folder with both release folders: the first one holds the copy that counts.
  const QString home = root.path() + QStringLiteral("/home");
  const QString dropbox = home + QStringLiteral("/Dropbox");
  write(home + QStringLiteral("/.dropbox/info.json"),
        QStringLiteral(R"({"personal": {"path": "%1"}})").arg(dropbox).toUtf8());
  const QString first = bundle(dropbox + QStringLiteral("/Rediza Finder/02 Apps"), v2, exe);
  bundle(dropbox + QStringLiteral("/02 Apps"), v2 + 5, exe);
  Disk::resetForTests({QStringLiteral("Zaruruz")}, home);
  services.arguments = QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--released"), fresh};
  EXPECT_EQ(Updater::released(services), QUrl::fromLocalFile(first));  // "--released" counts only in test mode

  check(false);  // the shown alert answers "No"
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, QStringLiteral("A new version of Zaruruz! is ready"));
  EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
  EXPECT_EQ(Updater::waiting(), QUrl::fromLocalFile(first));  // the bar keeps its Update button
  check(false);
  EXPECT_EQ(alerts.size(), 1u);
  Disk::resetForTests(QCoreApplication::arguments(), QDir::homePath());
}

TEST(Waiting, PostsOnlyWhenItChanges) {
  int posts = 0;
  const auto conn = QObject::connect(&Hub::shared(), &Hub::updateChanged, [&] { ++posts; });
  Updater::setWaiting(std::nullopt);
  posts = 0;
  const QUrl a = QUrl::fromLocalFile(QStringLiteral("/x/Zaruruz!.app"));
  const QUrl b = QUrl::fromLocalFile(QStringLiteral("/y/Zaruruz!.app"));
  for (const auto& [value, total] :
       std::vector<std::pair<std::optional<QUrl>, int>>{{a, 1}, {a, 1}, {b, 2}, {std::nullopt, 3}, {std::nullopt, 3}}) {
    Updater::setWaiting(value);
    EXPECT_EQ(posts, total);
  }
  QObject::disconnect(conn);
}

TEST_F(CheckTest, StartChecksOnlyWithAReleaseFolderInTestModeAndTellsOfAFailedSwap) {
  auto timers = [] {
    int n = 0;
    for (QTimer* t : QCoreApplication::instance()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
      if (t->isActive() && t->interval() == 900 * 1000) ++n;
    return n;
  };
  write(Updater::notePath(own), "The new version did not pass the signature check.\n");
  Stdout out;
  services.arguments = QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--test"), QStringLiteral("--leave")};
  Updater::start(services);
  answered();
  EXPECT_EQ(timers(), 0);
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(QFile::exists(Updater::notePath(own)));

  use({QStringLiteral("--leave")});
  Updater::start(services);
  EXPECT_EQ(timers(), 1);
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts[0].message, QStringLiteral("Zaruruz! could not update itself"));
  EXPECT_TRUE(alerts[0].informative.startsWith(QStringLiteral("The new version did not pass the signature check.")));
  EXPECT_FALSE(QFile::exists(Updater::notePath(own)));  // told once
  ASSERT_TRUE(Wait::until([&] { return out.text() == "UPDATE offered\n"; }));
}

}  // namespace
