#include <QDir>
#include <QElapsedTimer>

#include "Fixture.h"

using namespace fixture;
using namespace FileActions;

namespace {
// Runs a small shell script as the child; /bin/sh is only the test's child, never the runner's.
QString runScript(const QString& script, const std::optional<QUrl>& input = std::nullopt,
                  std::chrono::milliseconds timeout = runTimeout) {
  return sentence([&] { run("/bin/sh", {"-c", script}, input, timeout); });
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
  QElapsedTimer clock;
  clock.start();
  // The grandchild holds standard error open too: the whole group is stopped.
  EXPECT_EQ(runScript("sleep 30 & sleep 30", std::nullopt, std::chrono::milliseconds(300)),
            "It took too long and was stopped.");
  EXPECT_LT(clock.elapsed(), 5000);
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
