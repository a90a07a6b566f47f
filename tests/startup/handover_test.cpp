// One running copy per user: a later launch hands its paths over and ends.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <thread>

#include "app/Handover.h"
#include "print.h"

namespace {

template <typename T>
T await(std::future<T>& f, int msecs = 5000) {
  QElapsedTimer t;
  t.start();
  while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < msecs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
  struct stat st{};
  ASSERT_EQ(stat(QFile::encodeName(name).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // Nobody listening: the launch goes on by itself.
  EXPECT_FALSE(Handover::send(dir.filePath("none.sock"), {"/x"}, 300));
}

TEST(Handover, MalformedRequestsAreRefused) {
  EXPECT_EQ(Handover::decode(Handover::encode({"/a", "/b"})), QStringList({"/a", "/b"}));
  for (const char* bad : {"", "[]", "{\"open\": \"/a\"}", "{\"open\": [1]}", "{\"open\": [\"relative/a\"]}", "{\"x\": []}"})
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
  QElapsedTimer t;
  t.start();
  while (!first->canReadLine() && t.elapsed() < 10000) first->waitForReadyRead(100);
  const QString line = QString::fromUtf8(first->readLine()).trimmed();
  EXPECT_TRUE(line.startsWith("window ")) << line.toStdString();

  std::unique_ptr<QProcess> second(zaruruz(config.path(), {pictures.path()}));
  EXPECT_TRUE(second->waitForFinished(5000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);

  // Another settings folder is another test run: it never reaches this one.
  QTemporaryDir elsewhere;
  std::unique_ptr<QProcess> apart(zaruruz(elsewhere.path(), {pictures.path()}));
  EXPECT_FALSE(apart->waitForFinished(1500));
  for (QProcess* p : {first.get(), apart.get()}) {
    p->kill();
    p->waitForFinished(3000);
  }
  // Killed copies leave their socket files behind.
  for (const QString& folder : {config.path(), elsewhere.path()}) QFile::remove(Handover::name({"--test"}, folder));
}
