// The swap script under /bin/sh on real installed and released bundles, in a folder whose
// name holds spaces, quotes and command substitutions; and a real run of the application that
// finds a newer copy, offers it and is swapped.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "UpdateFixture.h"
#include "common/Wait.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

constexpr qint64 oldVersion = 202612260900;
constexpr qint64 newVersion = 202612261400;

class SwapTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    made = new QTemporaryDir;
    installed = bundle(made->path() + QStringLiteral("/old"), oldVersion, app());
    released = bundle(made->path() + QStringLiteral("/new"), newVersion, app());
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }
  void SetUp() override {
    // Every character that would change a command pasted into the script's text.
    place = root.path() + QStringLiteral("/it's \"quoted\" $(touch pwned) `touch pwned2` ; & |");
    apps = place + QStringLiteral("/Applications");
    drop = place + QStringLiteral("/Drop box/02 Apps");
    QDir().mkpath(apps);
    QDir().mkpath(drop);
    own = apps + QStringLiteral("/Zaruruz!.app");
    fresh = drop + QStringLiteral("/Zaruruz!.app");
    ASSERT_TRUE(Copy::item(Fs::encodeName(installed), Fs::encodeName(own)));
    ASSERT_TRUE(Copy::item(Fs::encodeName(released), Fs::encodeName(fresh)));
  }
  Ran swap(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root.path());
    p.start(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), Updater::swapScript(), QStringLiteral("sh")} +
                Updater::swapArguments(own, fresh, true));
    Ran r;
    r.finished = p.waitForStarted() && p.waitForFinished(60000);
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
  }
  qint64 ownVersion() const { return Updater::version(QUrl::fromLocalFile(own)); }
  QStringList inApps() const { return QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
  QString note() const { return QString::fromUtf8(read(Updater::notePath(own))).trimmed(); }
  // Nothing the names hold was ever run.
  void nothingRan() const {
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/pwned2")));
  }

  static inline QTemporaryDir* made = nullptr;
  static inline QString installed, released;
  QTemporaryDir root;
  QString place, apps, drop, own, fresh;
};

TEST_F(SwapTest, ANewerSignedCopyIsSwappedInAndTheOldOneRemoved) {
  const Ran r = swap();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(ownVersion(), newVersion) << r.err.toStdString();
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(own)), std::nullopt);
  EXPECT_EQ(read(own + QStringLiteral(".done")), QByteArray("updated\n"));
  EXPECT_EQ(inApps(), (QStringList{QStringLiteral("Zaruruz!.app"), QStringLiteral("Zaruruz!.app.done")}));
  EXPECT_TRUE(QFile::exists(fresh));  // the release copy is only read
  nothingRan();
}

TEST_F(SwapTest, ACopyThatIsNotWholeSignedAndNewerIsRefusedWithTheOldCopyUntouched) {
  QTemporaryDir keys;
  const QString otherKey = UpdateFixture::otherKey(keys.path());
  const struct {
    const char* name;
    std::function<void(const QString& fresh)> change;
  } cases[] = {
      {"a tampered file", [](const QString& f) { write(f + "/Contents/MacOS/Zaruruz", "#!/bin/sh\ntouch owned\n", true); }},
      {"an added file", [](const QString& f) { write(f + "/Contents/MacOS/helper", "#!/bin/sh\n", true); }},
      {"a removed file", [](const QString& f) { QFile::remove(f + "/Contents/Info.plist"); }},
      {"a file still downloading", [](const QString& f) { write(f + "/Contents/MacOS/Zaruruz", ""); }},
      {"a wrong key", [&](const QString& f) {
         Copy::removeTree(Fs::encodeName(f));
         bundle(QFileInfo(f).absolutePath(), newVersion, app(), otherKey);
       }},
      {"an older version", [](const QString& f) {
         Copy::removeTree(Fs::encodeName(f));
         bundle(QFileInfo(f).absolutePath(), oldVersion - 1, app());
       }},
      {"the same version", [](const QString& f) {
         Copy::removeTree(Fs::encodeName(f));
         bundle(QFileInfo(f).absolutePath(), oldVersion, app());
       }},
  };
  for (const auto& c : cases) {
    Copy::removeTree(Fs::encodeName(fresh));
    ASSERT_TRUE(Copy::item(Fs::encodeName(released), Fs::encodeName(fresh)));
    c.change(fresh);
    QFile::remove(own + QStringLiteral(".done"));
    const Ran r = swap();
    ASSERT_TRUE(r.finished) << c.name;
    EXPECT_EQ(ownVersion(), oldVersion) << c.name;
    EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(own)), std::nullopt) << c.name;
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/owned"))) << c.name;
    // The old copy reopens, and the next start hears why.
    EXPECT_EQ(read(own + QStringLiteral(".done")), QByteArray("updated\n")) << c.name;
    EXPECT_FALSE(note().isEmpty()) << c.name;
    EXPECT_FALSE(inApps().contains(QStringLiteral(".Zaruruz!.app.updating"))) << c.name;
    EXPECT_FALSE(inApps().contains(QStringLiteral(".Zaruruz!.app.updating.old"))) << c.name;
  }
  nothingRan();
}

TEST_F(SwapTest, ASwapThatFailsHalfWayLeavesTheOldCopyRunnable) {
  // A mv that fails for one of the two renames, as a full or failing disk would.
  QTemporaryDir tools;
  write(tools.path() + QStringLiteral("/mv"),
        "#!/bin/sh\n"
        "case \"$FAIL_FROM\" in \"$3\") exit 1;; esac\n"
        "exec /bin/mv \"$@\"\n",
        true);
  const QString stage = apps + QStringLiteral("/.Zaruruz!.app.updating");
  const struct {
    const char* name;
    QString failing;
    const char* says;
  } cases[] = {
      {"the new copy cannot be put in place", stage, "put in its place"},
      {"the old copy cannot be moved aside", own, "moved aside"},
  };
  for (const auto& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), tools.path() + ':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("FAIL_FROM"), c.failing);
    const Ran r = swap(env);
    ASSERT_TRUE(r.finished) << c.name;
    EXPECT_EQ(ownVersion(), oldVersion) << c.name;
    // Whole, unchanged, and its checking program still runs and takes the new copy.
    EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(own)), std::nullopt) << c.name;
    const QString trial = root.path() + QStringLiteral("/trial");
    const Ran check = run(own + QStringLiteral("/Contents/MacOS/zaruruz-verify"), {fresh, trial, own});
    EXPECT_EQ(check.status, 0) << c.name << check.err.toStdString();
    Copy::removeTree(Fs::encodeName(trial));
    EXPECT_TRUE(note().contains(QLatin1String(c.says))) << c.name << " " << note().toStdString();
    EXPECT_EQ(inApps(), (QStringList{QStringLiteral(".Zaruruz!.app.update-failed"), QStringLiteral("Zaruruz!.app"),
                                     QStringLiteral("Zaruruz!.app.done")}))
        << c.name;
  }
  nothingRan();
}

TEST_F(SwapTest, AnOldCopyLeftAsideByAnEarlierRunIsPutBackNotRemoved) {
  const QString old = apps + QStringLiteral("/.Zaruruz!.app.updating.old");
  ASSERT_EQ(Copy::exclusiveRename(Fs::encodeName(own), Fs::encodeName(old)), 0);
  // With the release copy unusable, the old copy is what must come back.
  write(fresh + QStringLiteral("/Contents/MacOS/Zaruruz"), "");
  swap();
  EXPECT_EQ(ownVersion(), oldVersion);
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(own)), std::nullopt);
  EXPECT_FALSE(QFile::exists(old));
}

TEST_F(SwapTest, TheScriptWaitsForTheRunningCopyToLetGo) {
  // The running copy holds a lock on its bundle until it ends.
  QProcess holder;
  holder.start(QStringLiteral("flock"), {own, QStringLiteral("-c"), QStringLiteral("read line")});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(Wait::until([&] { return run(QStringLiteral("flock"), {QStringLiteral("-n"), own, QStringLiteral("true")}).status != 0; }));
  QProcess script;
  script.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), Updater::swapScript(), QStringLiteral("sh")} +
                                              Updater::swapArguments(own, fresh, true));
  ASSERT_TRUE(script.waitForStarted());
  EXPECT_FALSE(script.waitForFinished(1000));
  EXPECT_EQ(ownVersion(), oldVersion);
  holder.closeWriteChannel();  // the holder ends
  ASSERT_TRUE(holder.waitForFinished(5000));
  ASSERT_TRUE(script.waitForFinished(30000));
  EXPECT_EQ(ownVersion(), newVersion);
}

// The installed application itself: its check finds the newer copy, says so and swaps.
class UpdateRun : public SwapTest {
protected:
  QProcessEnvironment env() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
  }
};

TEST_F(UpdateRun, TheInstalledCopyOffersTheNewerOneAndIsSwappedForIt) {
  const Ran r = run(own + QStringLiteral("/Contents/MacOS/Zaruruz"),
                    {QStringLiteral("--test"), QStringLiteral("--quiet"), QStringLiteral("--released"), fresh}, 60000, env());
  ASSERT_TRUE(r.finished) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("UPDATE offered\n")) << r.out.toStdString();
  ASSERT_TRUE(Wait::until([&] { return QFile::exists(own + QStringLiteral(".done")); }, 40000));
  EXPECT_EQ(ownVersion(), newVersion);
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(own)), std::nullopt);
  nothingRan();
}

TEST_F(UpdateRun, WithLeaveTheOfferIsMadeAndNothingIsSwapped) {
  QProcess p;
  p.setProcessEnvironment(env());
  p.start(own + QStringLiteral("/Contents/MacOS/Zaruruz"),
          {QStringLiteral("--test"), QStringLiteral("--quiet"), QStringLiteral("--leave"), QStringLiteral("--released"), fresh});
  QByteArray out;
  ASSERT_TRUE(Wait::until([&] {
    p.waitForReadyRead(50);
    out += p.readAllStandardOutput();
    return out.contains("UPDATE offered\n");
  }, 30000)) << out.toStdString();
  EXPECT_FALSE(p.waitForFinished(1500));  // it keeps running
  p.kill();
  p.waitForFinished();
  EXPECT_EQ(ownVersion(), oldVersion);
  EXPECT_EQ(inApps(), QStringList{QStringLiteral("Zaruruz!.app")});
}

}  // namespace
