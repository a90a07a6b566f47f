// Self-install from the release folder: on real bundles, in this process with the alerts
// recorded, and in a real run of the application that installs itself and opens the copy.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UpdateFixture.h"
#include "app/Handover.h"
#include "common/ScopedEnv.h"
#include "common/Wait.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "platform/LocalSocket.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

// One release folder and one applications folder in a scratch home; the updater sees the
// release copy as its own bundle and the alerts are recorded instead of shown.
class InstallTest : public testing::Test {
protected:
  void SetUp() override {
    release = root.path() + QStringLiteral("/Dropbox/02 Apps");
    apps = root.path() + QStringLiteral("/apps");
    QDir().mkpath(release);
    QDir().mkpath(apps);
    target = apps + QStringLiteral("/Zaruruz!.app");
    services.shown = [this](const Updater::Alert& a) {
      alerts.push_back(a);
      return 0;
    };
    services.handover = [this](bool listen) { socketCalls << (listen ? "listen" : "let go"); };
    services.arguments =
        QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--test"), QStringLiteral("--into"), apps};
  }
  QString releaseCopy(qint64 version, const QByteArray& body = "exit 0\n") {
    const QString app = bundle(release, version, script(root.path(), body));
    services.own = QUrl::fromLocalFile(app);
    return app;
  }
  QStringList leftovers() const { return QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

  QTemporaryDir root;
  const ScopedEnv home{"HOME", Fs::encodeName(root.path() + "/home")};
  const ScopedEnv data{"XDG_DATA_HOME", Fs::encodeName(root.path() + "/data")};
  QString release, apps, target;
  std::vector<Updater::Alert> alerts;
  QStringList socketCalls;
  Updater::Services services;  // the release copy; alerts recorded and answered, socket calls recorded
};

TEST_F(InstallTest, ACopyOutsideAReleaseFolderLaunchesNormally) {
  const QString elsewhere = bundle(root.path() + QStringLiteral("/Apps"), 5, script(root.path()));
  services.own = QUrl::fromLocalFile(elsewhere);
  EXPECT_FALSE(Updater::install(services));
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(InstallTest, ACopyStillDownloadingSaysSoAndQuits) {
  const QString app = releaseCopy(5);
  write(app + QStringLiteral("/Contents/Info.plist"), "");  // not there yet
  EXPECT_TRUE(Updater::install(services));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, QStringLiteral("Dropbox is still downloading Zaruruz!"));
  EXPECT_EQ(alerts[0].informative,
            QStringLiteral("Wait until Dropbox shows it is up to date, then open this app again."));
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(InstallTest, ACopyThatFailsTheSignatureCheckIsNotInstalledAndTheAppGoesOn) {
  // Whole, so only the check of the copy can stop it.
  const QString app = releaseCopy(7);
  write(app + QStringLiteral("/Contents/MacOS/Zaruruz"), "#!/bin/sh\necho changed\n", true);
  const QString older = bundle(apps, 3, script(root.path()));
  EXPECT_FALSE(Updater::install(services));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, QStringLiteral("Zaruruz! could not install itself into Applications"));
  EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("signature check"))) << alerts[0].informative.toStdString();
  EXPECT_TRUE(
      alerts[0].informative.endsWith(QStringLiteral("\n\nIt runs from Dropbox for now. Send this message to Tobrin.")));
  // The older installed copy stays as it was, and no staging copy is left.
  EXPECT_EQ(Updater::version(QUrl::fromLocalFile(target)), 3);
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(target)), std::nullopt);
  EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zaruruz!.app")});
  EXPECT_TRUE(socketCalls.isEmpty());
}

TEST_F(InstallTest, AnOlderInstalledCopyIsReplacedAndAnEqualOrNewerOneIsOpenedUnchanged) {
  const struct {
    qint64 installed;
    qint64 released;
    qint64 after;
  } cases[] = {{3, 7, 7}, {7, 7, 7}, {9, 7, 9}};
  for (const auto& c : cases) {
    Copy::removeTree(Fs::encodeName(target));
    bundle(apps, c.installed, script(root.path(), "exit 3\n"));
    write(target + QStringLiteral("/Contents/mark"), "installed before");
    releaseCopy(c.released, "exit 3\n");
    alerts.clear();
    socketCalls.clear();
    // Both copies end at once: the open fails, and says how.
    EXPECT_FALSE(Updater::install(services));
    EXPECT_EQ(Updater::version(QUrl::fromLocalFile(target)), c.after) << c.installed;
    EXPECT_EQ(QFile::exists(target + QStringLiteral("/Contents/mark")), c.installed >= c.released) << c.installed;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Zaruruz! is in Applications, but the system would not open it"));
    EXPECT_TRUE(alerts[0].informative.startsWith(QStringLiteral("It ended at once with status 3.")))
        << alerts[0].informative.toStdString();
    // The socket was given up for the copy and taken back when it did not come.
    EXPECT_EQ(socketCalls, (QStringList{QStringLiteral("let go"), QStringLiteral("listen")}));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("Zaruruz!.app")});
  }
}

TEST_F(InstallTest, WithoutTestModeTheInstallFolderSwitchIsIgnored) {
  releaseCopy(5, "exit 3\n");
  services.arguments = QStringList{QStringLiteral("Zaruruz"), QStringLiteral("--into"), apps};
  EXPECT_FALSE(Updater::install(services));  // the copy it opens ends at once
  EXPECT_TRUE(leftovers().isEmpty());
  EXPECT_EQ(Updater::version(QUrl::fromLocalFile(root.path() + QStringLiteral("/home/Applications/Zaruruz!.app"))), 5);
  EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/data/applications/com.rediza.zaruruz.desktop")));
}

TEST(DesktopEntry, ExecQuotesThePathAsTheDesktopEntryRulesSay) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/home/a/Applications/Zaruruz!.app/Contents/MacOS/Zaruruz",
       R"(Exec="/home/a/Applications/Zaruruz!.app/Contents/MacOS/Zaruruz" %F)"},
      {"/home/a b/x", R"(Exec="/home/a b/x" %F)"},
      // Inside quotes ", `, $ and \ take a backslash; the string rules then double every
      // backslash, and a literal percent sign is doubled.
      {R"(/h/"q"/x)", R"(Exec="/h/\\"q\\"/x" %F)"},
      {"/h/$(rm -rf ~)/`id`/x", R"(Exec="/h/\\$(rm -rf ~)/\\`id\\`/x" %F)"},
      {R"(/h/back\slash/x)", R"(Exec="/h/back\\\\slash/x" %F)"},
      {"/h/100%/x", R"(Exec="/h/100%%/x" %F)"},
      {"/h/it's/x", R"(Exec="/h/it's/x" %F)"},
      {"/h/new\nline/x", R"(Exec="/h/new\nline/x" %F)"},
  };
  for (const auto& c : cases) {
    const QStringList lines = Updater::entryText(QString::fromUtf8(c.path)).split('\n');
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.exec))) << c.path << "\n" << lines.join('\n').toStdString();
  }
}

TEST(InstallRun, TheReleaseCopyInstallsItselfOpensTheInstalledCopyAndQuits) {
  QTemporaryDir root;
  // A release folder whose path needs quoting in a desktop entry.
  const QString release = root.path() + QStringLiteral("/Drop box/it's $(x)/02 Apps");
  const QString apps = root.path() + QStringLiteral("/apps");
  QDir().mkpath(apps);
  const QString app = bundle(release, 202612261200, UpdateFixture::app());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Kept to the end: the installed copy writes its script's lines where the release copy's go.
  // Its output goes to a file: a pipe is no longer read once the release copy has ended, and
  // the installed copy goes on writing after that.
  const QString output = root.path() + QStringLiteral("/output");
  QProcess releaseCopy;
  releaseCopy.setProcessEnvironment(env);
  releaseCopy.setStandardOutputFile(output);
  releaseCopy.start(app + QStringLiteral("/Contents/MacOS/Zaruruz"),
                    {QStringLiteral("--test"), QStringLiteral("--quiet"), QStringLiteral("--into"), apps,
                     QStringLiteral("--then"), QStringLiteral("wait 30; quit")});
  ASSERT_TRUE(releaseCopy.waitForFinished(40000)) << releaseCopy.readAllStandardError().toStdString();
  EXPECT_EQ(releaseCopy.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(releaseCopy.exitCode(), 0) << releaseCopy.readAllStandardError().toStdString();

  const QString target = apps + QStringLiteral("/Zaruruz!.app");
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(target)), std::nullopt);
  EXPECT_EQ(QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Zaruruz!.app")});
  const QString entry =
      QString::fromUtf8(read(root.path() + QStringLiteral("/data/applications/com.rediza.zaruruz.desktop")));
  EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"") + target + QStringLiteral("/Contents/MacOS/Zaruruz\" %F\n")))
      << entry.toStdString();

  // The installed copy ran its self-check script: the script's first line came out where the
  // release copy's output goes (the release copy itself quits before it opens any window).
  QByteArray out;
  EXPECT_TRUE(Wait::until(
      [&] {
        out = read(output);
        return out.contains("window ");
      },
      15000))
      << out.toStdString();
  // It holds the socket the release copy gave up: stop it there.
  const QString name = Handover::name({QString(), QStringLiteral("--test")}, root.path() + QStringLiteral("/config"));
  if (const int socket = LocalSocket::connect(name, 2000); socket >= 0) {
    const pid_t pid = LocalSocket::peerProcess(socket);
    ::close(socket);
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (!exe.isEmpty()) {
      EXPECT_EQ(exe, target + QStringLiteral("/Contents/MacOS/Zaruruz"));
      ::kill(pid, SIGTERM);
    }
  }
}

}  // namespace
