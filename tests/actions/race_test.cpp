// Many writers aiming at one folder at once: exclusive creation means a lost race costs a try,
// never a file.
#include <QSet>

#include <thread>
#include <vector>

#include "Fixture.h"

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
      case 0: outcomes[std::size_t(t)] = copy(sources[std::size_t(t)], u(to)); break;
      case 1: outcomes[std::size_t(t)] = duplicate(originals); break;
      default: outcomes[std::size_t(t)] = move(sources[std::size_t(t)], u(to)); break;
      }
    });
  for (auto& w : workers)
    w.join();

  QSet<QString> arrived;
  for (int t = 0; t < threads; ++t) {
    const Outcome& o = outcomes[std::size_t(t)];
    EXPECT_TRUE(o.problems.isEmpty()) << o.problems.join("\n").toStdString();
    QList<QUrl> made = o.created;
    for (const Moved& m : o.moved)
      made << m.to;
    ASSERT_EQ(made.size(), files);
    for (int i = 0; i < files; ++i) {
      const QString path = p(made[i]);
      EXPECT_FALSE(arrived.contains(path)) << "two files were given " << path.toStdString();
      arrived.insert(path);
      // Each arrival holds what its own source held.
      EXPECT_EQ(read(path), content(t % 3 == 1 ? -1 : t, i)) << path.toStdString();
    }
  }
  for (int i = 0; i < files; ++i)
    EXPECT_EQ(read(p(originals[i])), content(-1, i));
  EXPECT_EQ(names(to).size(), files + threads * files);
}
