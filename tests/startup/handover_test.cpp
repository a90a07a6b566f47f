// One running copy per user: a later launch hands its paths over and ends.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <future>
#include <vector>
#include <thread>

#include "app/Handover.h"
#include "platform/Fs.h"
#include "print.h"
#include "common/ScopedEnv.h"
#include "common/Wait.h"

namespace {

template <typename T>
T await(std::future<T>& f, int msecs = 5000) {
  Wait::until([&] { return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, msecs);
  return f.get();
}

const QString binary = QStringLiteral(ZR_BINARY_DIR) + "/src/Zaruruz";

// Zaruruz in test mode with its own settings folder.
QProcess* zaruruz(const QString& config, const QStringList& args) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p->setProcessEnvironment(env);
  p->start(binary, QStringList({"--test", "--quiet"}) + args);
  return p;
}

// The first line a copy prints, once there is one (empty if it ended first).
QString firstLine(QProcess& p) {
  Wait::until([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; });
  return QString::fromUtf8(p.readLine()).trimmed();
}

// The system's temporary folder is one for every test process, and a socket name there is
// the last place before the home folder: the tests that fall back to it take turns.
class SystemTemporaryTurn {
public:
  SystemTemporaryTurn() : fd_(::open("/tmp/zr-tests-system-socket.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~SystemTemporaryTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  SystemTemporaryTurn(const SystemTemporaryTurn&) = delete;
  SystemTemporaryTurn& operator=(const SystemTemporaryTurn&) = delete;

private:
  int fd_;
};

}  // namespace

TEST(Handover, TheRunningCopyGetsTheLaterLaunchsPaths) {
  QTemporaryDir dir;
  const QString name = dir.filePath("z.sock");
  Handover server;
  ASSERT_TRUE(server.listen(name));
  std::vector<QStringList> got;
  server.received = [&](const QStringList& paths) { got.push_back(paths); };

  for (const QStringList& paths : {QStringList({"/pictures/a b.jpg", "/pictures/ü"}), QStringList()}) {
    auto sent = std::async(std::launch::async, [&] { return Handover::send(name, paths); });
    EXPECT_TRUE(await(sent));
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], QStringList({"/pictures/a b.jpg", "/pictures/ü"}));
  EXPECT_TRUE(got[1].isEmpty());  // reopen

  // Only this user may reach the socket.
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(name).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // Nobody listening: the launch goes on by itself.
  EXPECT_FALSE(Handover::send(dir.filePath("none.sock"), {"/x"}, 300));
}

TEST(Handover, MalformedRequestsAreRefused) {
  EXPECT_EQ(Handover::decode(Handover::encode({"/a", "/b"})), QStringList({"/a", "/b"}));
  for (const char* bad :
       {"", "[]", "{\"open\": \"/a\"}", "{\"open\": [1]}", "{\"open\": [\"relative/a\"]}", "{\"x\": []}"})
    EXPECT_EQ(Handover::decode(bad), std::nullopt) << bad;
}

TEST(Handover, ALeftOverSocketFileIsTakenOver) {
  QTemporaryDir dir;
  const QString name = dir.filePath("z.sock");
  {
    Handover first;
    ASSERT_TRUE(first.listen(name));
    Handover second;
    EXPECT_FALSE(second.listen(name));  // a live copy holds it
  }
  // A copy that ended without closing leaves the file behind.
  QFile stale(name);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  Handover again;
  EXPECT_TRUE(again.listen(name));
}

TEST(Handover, ASecondZaruruzHandsOverAndEnds) {
  if (!QFileInfo::exists(binary)) GTEST_SKIP() << "no Zaruruz binary";
  QTemporaryDir config;
  QTemporaryDir pictures;
  std::unique_ptr<QProcess> first(zaruruz(config.path(), {"--open", pictures.path(), "--tests", "look; wait"}));
  ASSERT_TRUE(first->waitForStarted());
  // The self-check line says the first window is open.
  const QString line = firstLine(*first);
  EXPECT_TRUE(line.startsWith("window ")) << line.toStdString();

  std::unique_ptr<QProcess> second(zaruruz(config.path(), {pictures.path()}));
  EXPECT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);

  // Another settings folder is another test run: it never reaches this one, but opens a window
  // of its own (a copy that hands over, "--open" folder and all, ends without one).
  QTemporaryDir elsewhere;
  std::unique_ptr<QProcess> apart(zaruruz(elsewhere.path(), {"--open", pictures.path(), "--tests", "look"}));
  const QString own = firstLine(*apart);
  EXPECT_TRUE(own.startsWith("window ")) << own.toStdString();
  EXPECT_EQ(apart->state(), QProcess::Running);
  for (QProcess* p : {first.get(), apart.get()}) {
    p->kill();
    p->waitForFinished(3000);
  }
  // Killed copies leave their socket files behind.
  for (const QString& folder : {config.path(), elsewhere.path()}) QFile::remove(Handover::name({"--test"}, folder));
}

namespace {

sockaddr_un addressOf(const QString& name) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  std::memcpy(a.sun_path, path.constData(), std::min(sizeof a.sun_path - 1, size_t(path.size())));
  return a;
}

int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

}  // namespace

// Idle clients by the hundred, until no descriptor is left: each is dropped after the
// time-out, the socket file stays, and a later launch still hands over.
TEST(Handover, IdleClientsAreDroppedAndTheSocketOutlivesRunningOutOfDescriptors) {
  QTemporaryDir dir;
  const QString name = dir.filePath("z.sock");
  Handover server;
  ASSERT_TRUE(server.listen(name));
  std::vector<QStringList> got;
  server.received = [&](const QStringList& paths) { got.push_back(paths); };

  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  struct rlimit tight = was;
  tight.rlim_cur = rlim_t(openDescriptors() + 80);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const sockaddr_un address = addressOf(name);
  std::vector<int> idle;
  for (int i = 0; i < 1100; ++i) {
    const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c < 0) break;  // no descriptor left
    if (::connect(c, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(c);
      QCoreApplication::processEvents();
      continue;
    }
    idle.push_back(c);
    if (i % 8 == 0) QCoreApplication::processEvents();
  }
  // The server meets the full table too: it takes every client still queued, serving or
  // dropping it (a dropped one reads an end), while no descriptor is left.
  auto hungUp = [](int c) {
    char byte;
    const ssize_t n = ::recv(c, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  };
  EXPECT_TRUE(Wait::until(
      [&] { return server.clients() + std::count_if(idle.begin(), idle.end(), hungUp) == qsizetype(idle.size()); }));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
  EXPECT_GT(idle.size(), 40u);

  // Every idle client is let go within the time-out.
  std::vector<bool> ended(idle.size(), false);
  size_t count = 0;
  Wait::until(
      [&] {  // the time-out is 2 s
        for (size_t k = 0; k < idle.size(); ++k) {
          if (ended[k] || !hungUp(idle[k])) continue;
          ended[k] = true;
          ++count;
        }
        return count == idle.size();
      },
      5000);
  EXPECT_EQ(count, idle.size());
  for (int c : idle) ::close(c);

  EXPECT_TRUE(QFileInfo::exists(name));
  auto sent = std::async(std::launch::async, [&] { return Handover::send(name, {"/after/all.jpg"}); });
  EXPECT_TRUE(await(sent));
  QCoreApplication::processEvents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], QStringList{"/after/all.jpg"});
}

// With no runtime folder, another user who takes the names in the temporary folder first
// (the plain socket name, and a folder of that name) cannot keep this user's launches apart.
TEST(Handover, NamesTakenFirstByAnotherUserStillGiveOneCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user is needed";
  const SystemTemporaryTurn turn;
  QTemporaryDir tmp, cache;
  ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
  const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt), temp("TMPDIR", QFile::encodeName(tmp.path())),
      caches("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

  const QString uid = QString::number(::getuid());
  const QString folder = tmp.path() + "/com.rediza.zaruruz-" + uid;
  const QByteArray folderBytes = QFile::encodeName(folder);
  const sockaddr_un taken[] = {addressOf(tmp.path() + "/com.rediza.zaruruz-" + uid + ".sock"),
                               addressOf(folder + "/com.rediza.zaruruz.sock")};
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    // Only calls that are safe after fork: the user nobody listens on both names.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    ::mkdir(folderBytes.constData(), 0777);
    for (const sockaddr_un& a : taken) {
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::chmod(a.sun_path, 0777) != 0 ||
          ::listen(s, 8) != 0)
        ::_exit(2);
    }
    if (::write(ready[1], "r", 1) != 1) ::_exit(3);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  const QString name = Handover::name({});
  Handover first;
  EXPECT_TRUE(first.listen(name)) << name.toStdString();
  std::vector<QStringList> got;
  first.received = [&](const QStringList& paths) { got.push_back(paths); };
  auto sent = std::async(std::launch::async, [&] { return Handover::send(Handover::name({}), {"/x/y.jpg"}); });
  EXPECT_TRUE(await(sent));
  QCoreApplication::processEvents();
  EXPECT_EQ(got.size(), 1u);

  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  first.close();
}

namespace {

// Zaruruz in test mode, started with arguments given as raw bytes (a QProcess would encode them
// as UTF-8 text) in the working folder `folder`, with its own settings folder; its standard
// output is read as it comes. It is ended if it still runs when this goes.
class RawLaunch {
public:
  RawLaunch(const QString& config, const QByteArray& folder, const QList<QByteArray>& args,
            const QString& home = QString()) {
    QList<QByteArray> all = {QFile::encodeName(binary), "--test", "--quiet"};
    all += args;
    std::vector<char*> argv;
    for (QByteArray& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is made before the fork: the child of a threaded process only execs.
    QList<QByteArray> set = {"XDG_CONFIG_HOME=" + QFile::encodeName(config), "QT_QPA_PLATFORM=offscreen"};
    if (!home.isEmpty()) set << "HOME=" + QFile::encodeName(home);
    QList<QByteArray> env;
    for (char** e = environ; *e; ++e) {
      const QByteArray entry(*e);
      if (std::none_of(set.begin(), set.end(),
                       [&](const QByteArray& s) { return entry.startsWith(s.left(s.indexOf('=') + 1)); }))
        env << entry;
    }
    env += set;
    std::vector<char*> envp;
    for (QByteArray& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      if (::chdir(folder.constData()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
      ::close(out[0]);
      return;
    }
    fd_ = out[0];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~RawLaunch() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RawLaunch(const RawLaunch&) = delete;
  RawLaunch& operator=(const RawLaunch&) = delete;

  // True once it has ended and what it printed has all been read.
  bool ended() {
    if (pid_ <= 0) return true;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        output_.append(buf, int(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        return false;  // nothing more yet
      }
    }
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = 0;
    return true;
  }
  const QByteArray& output() const { return output_; }

private:
  pid_t pid_ = -1;
  int fd_ = -1;
  QByteArray output_;
};

}  // namespace

// A name that is not UTF-8 reaches the application byte for byte, given whole or relative to a
// working folder whose own name is not UTF-8 either, and a later launch hands it over so.
TEST(Handover, NamesThatAreNotUtf8ArriveAsTheirBytes) {
  if (!QFileInfo::exists(binary)) GTEST_SKIP() << "no Zaruruz binary";
  QTemporaryDir dir, config, home;
  const QByteArray top = QFile::encodeName(dir.path());
  const QByteArray folder = top + "/caf\xe9";
  const QByteArray file = folder + "/\xff.jpg";
  ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
  const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);

  struct Case {
    QByteArray open;
    QByteArray workingFolder;
  };
  for (const Case& c : {Case{folder, top}, Case{"caf\xe9", top}, Case{".", folder}}) {
    // The window shows the folder with its one file, not the empty home it would fall back to.
    RawLaunch launch(config.path(), c.workingFolder, {"--open", c.open, "--tests", "state; quit"}, home.path());
    ASSERT_TRUE(Wait::until([&] { return launch.ended(); }, 20000)) << c.open.toStdString();
    EXPECT_TRUE(launch.output().contains("\nitems 1 selected [] online 0\n"))
        << c.open.toStdString() << ": " << launch.output().toStdString();
  }

  // A running copy (here the test's own listener) gets the path as the same bytes.
  Handover server;
  ASSERT_TRUE(server.listen(Handover::name({"--test"}, config.path())));
  std::vector<QStringList> got;
  server.received = [&](const QStringList& paths) { got.push_back(paths); };
  // It is served here while the launch is waited for; it has answered before the launch ends.
  RawLaunch second(config.path(), folder, {"\xff.jpg"});
  ASSERT_TRUE(Wait::until([&] { return second.ended(); }, 20000));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 1);
  EXPECT_EQ(Fs::encodeName(got[0][0]), file);
  // The temporary folder's own clean-up reads names as UTF-8 text and would leave these.
  ::unlink(file.constData());
  ::rmdir(folder.constData());
}

// Folders whose paths leave no room for the socket's name are passed over for a shorter one of
// this user's own, so the first copy listens and a later launch finds it.
TEST(Handover, AFolderTooLongForASocketPathIsPassedOver) {
  const SystemTemporaryTurn turn;
  QTemporaryDir base;
  const QString deep = base.path() + "/" + QString(60, 'd') + "/" + QString(60, 'e');
  ASSERT_TRUE(QDir().mkpath(deep));
  ASSERT_EQ(::chmod(QFile::encodeName(deep).constData(), 0700), 0);
  // Where the name falls back to the system's temporary folder, only a test run's name is
  // tried: the plain one there is a real running copy's.
  const struct {
    const char* name;
    const char* runtime;  // null: unset
    QString temp;
    std::vector<QStringList> arguments;
  } cases[] = {
      {"a long runtime folder", "deep", base.path(), {{}, {"--test"}}},
      {"no runtime folder and a long temporary folder", nullptr, deep, {{"--test"}}},
  };
  const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt), temp("TMPDIR", std::nullopt),
      caches("XDG_CACHE_HOME", QFile::encodeName(deep));
  for (const auto& c : cases) {
    runtime.set(c.runtime ? std::optional(QFile::encodeName(deep)) : std::nullopt);
    temp.set(QFile::encodeName(c.temp));
    for (const QStringList& args : c.arguments) {
      const QString name = Handover::name(args, deep);
      EXPECT_LT(QFile::encodeName(name).size(), 108) << c.name << " " << name.toStdString();
      Handover first;
      ASSERT_TRUE(first.listen(name)) << c.name << " " << name.toStdString();
      EXPECT_EQ(Handover::name(args, deep), name) << c.name;
      auto sent =
          std::async(std::launch::async, [&] { return Handover::send(Handover::name(args, deep), {"/x.jpg"}); });
      EXPECT_TRUE(await(sent)) << c.name;
      first.close();
    }
  }
}
