#include <signal.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <vector>

#include "Fixture.h"
#include "common/Wait.h"

using namespace fixture;
using namespace FileActions;

namespace {
// Runs a small shell script as the child; /bin/sh is only the test's child, never the runner's.
QString runScript(const QString& script, const std::optional<QUrl>& input = std::nullopt,
                  std::chrono::milliseconds timeout = runTimeout) {
  return sentence([&] { run("/bin/sh", {"-c", script}, input, timeout); });
}

// The processes still running (not ended and waiting to be reaped) whose environment holds
// `entry`.
std::vector<pid_t> marked(const QByteArray& entry) {
  std::vector<pid_t> found;
  for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = pid_t(name.toInt(&number));
    if (!number) continue;
    QFile env("/proc/" + name + "/environ");
    if (!env.open(QIODevice::ReadOnly) || !env.readAll().split('\0').contains(entry)) continue;
    QFile stat("/proc/" + name + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;  // the name in brackets may hold anything
    if (state >= 2 && state < text.size() && text[state] != 'Z' && text[state] != 'X') found.push_back(pid);
  }
  return found;
}
}  // namespace

class Running : public fixture::Test {};

TEST_F(Running, StatusAndFirstErrorLine) {
  struct Case {
    const char* script;
    QString sentence;
  };
  const Case cases[] = {
      {"echo warning >&2; echo out; exit 0", "<no error>"},
      {"printf '\\n\\nthe  first line \\nfurther\\n' >&2; exit 1", "the  first line "},
      {"exit 3", "It did not work."},
      {"printf '\\377\\376bad\\n' >&2; exit 1", "It did not work."},  // not UTF-8
      {"kill -9 $$", "It did not work."},
  };
  for (const Case& c : cases) EXPECT_EQ(runScript(c.script), c.sentence) << c.script;
}

TEST_F(Running, ManyErrorLinesDoNotBlockTheChild) {
  EXPECT_EQ(runScript("i=0; while [ $i -lt 20000 ]; do echo \"line $i of error output\" >&2; i=$((i+1)); done; exit 2"),
            "line 0 of error output");
}

TEST_F(Running, InputFileBecomesStandardInput) {
  write(at("in.txt"), "from the file\nmore\n");
  EXPECT_EQ(runScript("cat >&2; exit 1", u(at("in.txt"))), "from the file");
  EXPECT_TRUE(runScript("cat", u(at("missing.txt"))).startsWith("missing.txt could not be opened"));
  // A FIFO is never opened for reading (it would block until a writer came).
  ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
  EXPECT_TRUE(runScript("cat", u(at("fifo"))).startsWith("fifo could not be opened"));
}

TEST_F(Running, ProgramsThatCannotStart) {
  EXPECT_EQ(sentence([] { run("/no/such/ditto", {}); }), "ditto could not be started (No such file or directory).");
  EXPECT_TRUE(sentence([] { run("sh", {"-c", "exit 0"}); }).contains("full path"));
}

TEST_F(Running, HungChildIsStoppedAtTheTimeOut) {
  // The grandchild holds standard error open too, and outlives a child stopped alone: the whole
  // group is stopped. It is told apart by a variable in its environment.
  const QByteArray mark = "ZR_HUNG=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
  EXPECT_EQ(runScript(QString::fromLatin1(mark) + " sleep 30 & sleep 30", std::nullopt, std::chrono::milliseconds(300)),
            "It took too long and was stopped.");
  EXPECT_TRUE(Wait::until([&] { return marked(mark).empty(); }));
  // What a failure left running: the child's own group.
  for (const pid_t left : marked(mark))
    if (const pid_t group = ::getpgid(left); group > 1 && group != ::getpgrp()) ::kill(-group, SIGKILL);
}

TEST_F(Running, ScratchFolderIsRemovedWhateverTheBodyDoes) {
  QString seen;
  const int got = withTemp([&](const QUrl& f) {
    seen = p(f);
    write(seen + "/deep/a.bin", "x");
    return 7;
  });
  EXPECT_EQ(got, 7);
  EXPECT_TRUE(QFileInfo(seen).fileName().startsWith("redave-rodaza-"));
  EXPECT_EQ(QFileInfo(seen).fileName().size(), QString("redave-rodaza-").size() + 36);
  EXPECT_EQ(QFileInfo(seen).fileName(),
            QFileInfo(seen).fileName().toUpper().replace("REDAVE-RODAZA-", "redave-rodaza-"));
  EXPECT_EQ(QFileInfo(seen).absolutePath(), QDir::tempPath());
  EXPECT_FALSE(exists(seen));

  QString mode;
  EXPECT_EQ(sentence([&] {
              withTemp([&](const QUrl& f) {
                seen = p(f);
                struct stat st;
                ::stat(QFile::encodeName(seen).constData(), &st);
                mode = QString::number(st.st_mode & 0777, 8);
                write(seen + "/ro/x", "x");
                ::chmod(QFile::encodeName(seen + "/ro").constData(), 0500);
                throw Problem("The PDF could not be made.");
              });
            }),
            "The PDF could not be made.");
  EXPECT_EQ(mode, "700");
  EXPECT_FALSE(exists(seen));
}
