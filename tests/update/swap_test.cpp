// The swap script under /bin/sh on real installed and released bundles, in a folder whose
// name holds spaces, quotes and command substitutions; and a real run of the application that
// finds a newer copy, offers it and is swapped.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "UpdateFixture.h"
#include "app/Handover.h"
#include "common/Wait.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

// The locks waited for (shown as "->" in /proc/locks): who waits, and on which file as
// "major:minor:inode".
std::vector<std::pair<qint64, QByteArray>> lockWaiters() {
  std::vector<std::pair<qint64, QByteArray>> out;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() >= 7 && f.at(1) == "->") out.emplace_back(f.at(5).toLongLong(), f.at(6));
  }
  return out;
}

// Someone waits for a lock on the file or folder.
bool lockAwaited(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  const QByteArray file = QStringLiteral("%1:%2:%3")
                              .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(st.st_ino)
                              .toLatin1();
  const auto waiters = lockWaiters();
  return std::any_of(waiters.begin(), waiters.end(), [&](const auto& w) { return w.second == file; });
}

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
    p.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), Updater::swapScript(), QStringLiteral("sh")} +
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
      {"a tampered file",
       [](const QString& f) { write(f + "/Contents/MacOS/Zaruruz", "#!/bin/sh\ntouch owned\n", true); }},
      {"an added file", [](const QString& f) { write(f + "/Contents/MacOS/helper", "#!/bin/sh\n", true); }},
      {"a removed file", [](const QString& f) { QFile::remove(f + "/Contents/Info.plist"); }},
      {"a file still downloading", [](const QString& f) { write(f + "/Contents/MacOS/Zaruruz", ""); }},
      {"a wrong key",
       [&](const QString& f) {
         Copy::removeTree(Fs::encodeName(f));
         bundle(QFileInfo(f).absolutePath(), newVersion, app(), otherKey);
       }},
      {"an older version",
       [](const QString& f) {
         Copy::removeTree(Fs::encodeName(f));
         bundle(QFileInfo(f).absolutePath(), oldVersion - 1, app());
       }},
      {"the same version",
       [](const QString& f) {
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
    EXPECT_EQ(inApps().filter(QRegularExpression(QStringLiteral("^\\.Zaruruz!\\.app\\.updating"))), QStringList())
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
  ASSERT_TRUE(Wait::until([&] {
    return run(QStringLiteral("flock"), {QStringLiteral("-n"), own, QStringLiteral("true")}).status != 0;
  }));
  QProcess script;
  script.start(QStringLiteral("/bin/sh"),
               QStringList{QStringLiteral("-c"), Updater::swapScript(), QStringLiteral("sh")} +
                   Updater::swapArguments(own, fresh, true));
  ASSERT_TRUE(script.waitForStarted());
  EXPECT_TRUE(Wait::until([&] { return lockAwaited(own); }));
  EXPECT_EQ(script.state(), QProcess::Running);
  EXPECT_EQ(ownVersion(), oldVersion);
  holder.closeWriteChannel();  // the holder ends
  ASSERT_TRUE(holder.waitForFinished(30000));
  ASSERT_TRUE(script.waitForFinished(30000));
  EXPECT_EQ(ownVersion(), newVersion);
}

// Small bundles and the script's programs wrapped, so that a swap can be killed after any of
// its steps, stopped after its check, or have its exchange fail. Each wrapper counts itself in
// $STEPS, runs the real program and then, as the environment asks, kills (KILL_AFTER=<step>)
// or stops (STOP_AFTER_CHECK=<file>, touched first) the whole script: it runs in a process
// group of its own.
class Interrupted : public testing::Test {
protected:
  static void SetUpTestSuite() {
    made = new QTemporaryDir;
    tools = made->path() + QStringLiteral("/tools");
    const QByteArray count = "n=$(( $(cat \"$STEPS\" 2>/dev/null || echo 0) + 1 )); echo $n >\"$STEPS\"\n";
    const QByteArray end = "[ \"$n\" != \"$KILL_AFTER\" ] || kill -KILL 0\nexit $s\n";
    for (const char* name : {"flock", "rm", "mv"}) {
      const QByteArray real = QStandardPaths::findExecutable(QString::fromLatin1(name)).toUtf8();
      ASSERT_FALSE(real.isEmpty()) << name;
      write(tools + '/' + QLatin1String(name), "#!/bin/sh\n" + count + "\"" + real + "\" \"$@\"\ns=$?\n" + end, true);
    }
    const QString checker = made->path() + QStringLiteral("/checker/zaruruz-verify");
    write(checker,
          "#!/bin/sh\n" + count +
              "[ \"$1\" != --exchange ] || [ -z \"$FAIL_EXCHANGE\" ] || exit 1\n"
              "\"" +
              verifier().toUtf8() +
              "\" \"$@\"\ns=$?\n"
              "if [ \"$1\" != --exchange ] && [ -n \"$STOP_AFTER_CHECK\" ]; then : >\"$STOP_AFTER_CHECK\"; kill -STOP "
              "0; fi\n" +
              end,
          true);
    const QString exe = script(made->path());
    installed = bundle(made->path() + QStringLiteral("/v1"), v1, exe, testKey(), QString(), checker);
    second = bundle(made->path() + QStringLiteral("/v2"), v2, exe);
    third = bundle(made->path() + QStringLiteral("/v3"), v3, exe);
    setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }
  void SetUp() override {
    apps = root.path() + QStringLiteral("/Applications");
    own = apps + QStringLiteral("/Zaruruz!.app");
    reset();
  }
  void reset() {
    Copy::removeTree(Fs::encodeName(apps));
    QDir().mkpath(apps);
    ASSERT_TRUE(Copy::item(Fs::encodeName(installed), Fs::encodeName(own)));
    QFile::remove(steps());
  }
  QString steps() const { return root.path() + QStringLiteral("/steps"); }
  QProcessEnvironment env(const QString& name = QString(), const QString& value = QString()) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PATH"), tools + ':' + e.value(QStringLiteral("PATH")));
    e.insert(QStringLiteral("STEPS"), steps());
    if (!name.isEmpty()) e.insert(name, value);
    return e;
  }
  // Starts the swap of `fresh` in a session, so a process group, of its own.
  void start(QProcess& p, const QString& fresh, const QProcessEnvironment& e) {
    p.setProcessEnvironment(e);
    p.start(setsid,
            QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), Updater::swapScript(), QStringLiteral("sh")} +
                Updater::swapArguments(own, fresh, true));
    ASSERT_TRUE(p.waitForStarted());
  }
  // Runs a swap to its end; true when it was killed.
  bool swap(const QString& fresh, const QProcessEnvironment& e) {
    QProcess p;
    start(p, fresh, e);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitStatus() == QProcess::CrashExit;
  }
  qint64 ownVersion() const { return Updater::version(QUrl::fromLocalFile(own)); }
  // A whole copy that passes its check and starts is at the installed path.
  void whole(const std::string& when) const {
    EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(own)), std::nullopt) << when;
    EXPECT_EQ(run(own + QStringLiteral("/Contents/MacOS/Zaruruz"), {}).status, 0) << when;
  }
  QStringList staged() const {
    return QDir(apps)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.Zaruruz!\\.app\\.updating")));
  }
  // Whether a lock that a process of the group `group` waits for is listed.
  static bool waitsOnLock(qint64 group) {
    for (const auto& [pid, file] : lockWaiters()) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
      if (after.size() > 2 && after.at(2).toLongLong() == group) return true;
    }
    return false;
  }

  static constexpr qint64 v1 = 202612260900, v2 = 202612261400, v3 = 202612261500;
  static inline QTemporaryDir* made = nullptr;
  static inline QString tools, installed, second, third, setsid;
  QTemporaryDir root;
  QString apps, own;
};

TEST_F(Interrupted, ASwapKilledAfterAnyStepLeavesAWholeCopyAndTheNextSwapFinishes) {
  for (int step = 1;; ++step) {
    ASSERT_LE(step, 40) << "the script never ran to its end";
    reset();
    const bool killed = swap(second, env(QStringLiteral("KILL_AFTER"), QString::number(step)));
    const std::string when = "killed after step " + std::to_string(step);
    whole(when);
    const qint64 left = ownVersion();
    EXPECT_TRUE(left == v1 || left == v2) << when << ": " << left;
    // The next swap starts from whatever the killed one left.
    swap(second, env());
    EXPECT_EQ(ownVersion(), v2) << when;
    whole(when + ", then swapped again");
    EXPECT_EQ(staged(), QStringList()) << when;
    if (!killed) break;  // the kill came after the last step: every step has been tried
  }
}

TEST_F(Interrupted, AnExchangeThatFailsLeavesTheOldCopyAndSaysWhy) {
  EXPECT_FALSE(swap(second, env(QStringLiteral("FAIL_EXCHANGE"), QStringLiteral("1"))));
  EXPECT_EQ(ownVersion(), v1);
  whole("after the failed exchange");
  EXPECT_TRUE(read(Updater::notePath(own)).contains("could not be put in its place"))
      << read(Updater::notePath(own)).toStdString();
  EXPECT_EQ(staged(), QStringList());
}

TEST_F(Interrupted, TwoSwapsAtOnceTakeTurnsAndTheNewerCopyStays) {
  // The first, with the newest copy, is stopped once its check has passed.
  const QString checked = root.path() + QStringLiteral("/checked");
  QProcess first, later;
  start(first, third, env(QStringLiteral("STOP_AFTER_CHECK"), checked));
  ASSERT_TRUE(Wait::until([&] { return QFile::exists(checked); }, 60000));
  // The second, with an older one, either runs through or waits for the first.
  start(later, second, env());
  ASSERT_TRUE(
      Wait::until([&] { return later.state() == QProcess::NotRunning || waitsOnLock(later.processId()); }, 60000));
  ASSERT_EQ(::kill(pid_t(-first.processId()), SIGCONT), 0);
  for (QProcess* p : {&first, &later}) ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
  EXPECT_EQ(ownVersion(), v3);
  whole("after both swaps");
  EXPECT_EQ(staged(), QStringList());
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
  const Ran r =
      run(own + QStringLiteral("/Contents/MacOS/Zaruruz"),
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
          {QStringLiteral("--test"), QStringLiteral("--quiet"), QStringLiteral("--leave"), QStringLiteral("--released"),
           fresh});
  QByteArray out;
  ASSERT_TRUE(Wait::until(
      [&] {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        return out.contains("UPDATE offered\n");
      },
      30000))
      << out.toStdString();
  // It keeps running: it still answers a later launch, which it can only do after the offer.
  EXPECT_TRUE(Handover::send(
      Handover::name({QString(), QStringLiteral("--test")}, root.path() + QStringLiteral("/config")), {}, 10000));
  EXPECT_EQ(p.state(), QProcess::Running);
  p.kill();
  p.waitForFinished();
  EXPECT_EQ(ownVersion(), oldVersion);
  EXPECT_EQ(inApps(), QStringList{QStringLiteral("Zaruruz!.app")});
}

}  // namespace
