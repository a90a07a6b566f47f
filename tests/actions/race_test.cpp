// Many writers aiming at one folder at once: exclusive creation means a lost race costs a try,
// never a file.
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "platform/Copy.h"
#include "platform/Fs.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

using namespace fixture;
using namespace FileActions;

class Race : public fixture::Test {};

TEST_F(Race, EightThreadsCopyDuplicateAndMoveIntoOneFolder) {
  constexpr int files = 100, threads = 8;
  auto content = [](int t, int i) { return QByteArray::number(t) + "/" + QByteArray::number(i); };
  const QString to = folder("to");
  QList<QUrl> originals;
  for (int i = 0; i < files; ++i) {
    const QString name = QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    write(to + "/" + name, content(-1, i));
    originals << u(to + "/" + name);
  }
  // Per thread: its own source folder holding the same names with its own contents.
  std::vector<QList<QUrl>> sources(threads);
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < files; ++i) {
      const QString path = at(QStringLiteral("src%1/f%2.jpg").arg(t).arg(i, 3, 10, QLatin1Char('0')));
      write(path, content(t, i));
      sources[std::size_t(t)] << u(path);
    }

  std::vector<Outcome> outcomes(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      switch (t % 3) {
        case 0:
          outcomes[std::size_t(t)] = copy(sources[std::size_t(t)], u(to));
          break;
        case 1:
          outcomes[std::size_t(t)] = duplicate(originals);
          break;
        default:
          outcomes[std::size_t(t)] = move(sources[std::size_t(t)], u(to));
          break;
      }
    });
  for (auto& w : workers) w.join();

  QSet<QString> arrived;
  for (int t = 0; t < threads; ++t) {
    const Outcome& o = outcomes[std::size_t(t)];
    EXPECT_TRUE(o.problems.isEmpty()) << o.problems.join("\n").toStdString();
    QList<QUrl> made = o.created;
    for (const Moved& m : o.moved) made << m.to;
    ASSERT_EQ(made.size(), files);
    for (int i = 0; i < files; ++i) {
      const QString path = p(made[i]);
      EXPECT_FALSE(arrived.contains(path)) << "two files were given " << path.toStdString();
      arrived.insert(path);
      // Each arrival holds what its own source held.
      EXPECT_EQ(read(path), content(t % 3 == 1 ? -1 : t, i)) << path.toStdString();
    }
  }
  for (int i = 0; i < files; ++i) EXPECT_EQ(read(p(originals[i])), content(-1, i));
  EXPECT_EQ(names(to).size(), files + threads * files);
}

// Where RENAME_NOREPLACE is refused, the fallback never replaces a file that another thread
// makes under the name between the check and the move. The source is reached through a long
// path, which widens that window; the other thread starts at a different moment each round.
TEST_F(Race, TheRenameFallbackNeverReplacesAFileMadeMeanwhile) {
  // The two sides race only when they run at once: each gets a core of its own, or on a
  // single core the mover is never interrupted inside its few microseconds and always wins.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
    if (CPU_ISSET(c, &allowed)) cores.push_back(c);
  if (cores.size() < 2) GTEST_SKIP() << "a race needs two cores; this process may use one";
  auto pin = [](pthread_t thread, int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return ::pthread_setaffinity_np(thread, sizeof one, &one) == 0;
  };
  ASSERT_TRUE(pin(::pthread_self(), cores[0]));
  struct Unpin {
    cpu_set_t was;
    ~Unpin() { ::pthread_setaffinity_np(::pthread_self(), sizeof was, &was); }
  } unpin{allowed};
  QByteArray longWay = Fs::encodeName(folder("src"));
  while (longWay.size() < 3800) longWay += "/.";
  const QByteArray target = Fs::encodeName(at("target"));
  std::atomic<int> round{-1};
  std::atomic<bool> done{false};
  std::atomic<int> theirs{-1};         // the round in which the other thread made the name
  std::atomic<int> tried{-1};          // the last round in which it has tried
  std::atomic<long long> span{20000};  // how long the last move took, in ns
  std::thread other([&] {
    pin(::pthread_self(), cores[1]);
    std::mt19937 random(11);
    int seen = -1;
    while (!done) {
      const int r = round.load();
      if (r == seen) continue;
      seen = r;
      // Somewhere within about one and a half times the move's own length, however fast
      // the machine is just now, so each side wins some rounds.
      const auto until = std::chrono::steady_clock::now() +
                         std::chrono::nanoseconds(random() % std::max<long long>(2000, span.load() * 3 / 2));
      while (std::chrono::steady_clock::now() < until) {
      }
      const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        [[maybe_unused]] ssize_t w = ::write(fd, "theirs", 6);
        ::close(fd);
        theirs = r;
      }
      tried = r;
    }
  });
  Copy::forceRenameFallback(true);
  int both = 0, moved = 0, refused = 0;
  for (int r = 0; r < 3000; ++r) {
    const QByteArray source = longWay + "/mine";
    write(Fs::decodeName(Fs::encodeName(at("src")) + "/mine"), "mine");
    ::unlink(target.constData());
    theirs = -1;
    round = r;
    const auto start = std::chrono::steady_clock::now();
    const int e = Copy::exclusiveRename(source, target);
    // A refused move says nothing of how long a move takes: the other side waits longer next
    // time, until the move wins again.
    if (e == 0)
      span = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    else
      span = std::min<long long>(span + span / 8, 10'000'000);
    // Let the other thread finish its try for this round.
    while (tried.load() != r) std::this_thread::yield();
    const QByteArray now = read(Fs::decodeName(target));
    const bool madeByThem = theirs == r;
    if (e == 0)
      ++moved;
    else
      ++refused;
    if (e == 0 && madeByThem) ++both;
    if (madeByThem) {
      ASSERT_EQ(now, "theirs") << "round " << r << ": their file was replaced";
    } else if (e == 0) {
      ASSERT_EQ(now, "mine") << "round " << r;
    }
  }
  Copy::forceRenameFallback(false);
  done = true;
  round = -2;
  other.join();
  EXPECT_EQ(both, 0);
  // Both sides won rounds, so the race was real.
  EXPECT_GT(moved, 0) << refused << " refused";
  EXPECT_GT(refused, 0) << moved << " moved";
}
