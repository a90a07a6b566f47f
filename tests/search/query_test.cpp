/*
 * Checks the query language the searches are written in: Query::parse turns a text into a query or
 * refuses it, and matches then decides on the facts of one file. The facts are filled in by hand,
 * so no test file is made on disk and name, kind, date and tags can be varied one at a time. The
 * last test joins parsing with Spotlight::quoted, which makes user text fit to stand inside a
 * query.
 */
#include "files/Spotlight.h"
#include "files/SpotlightQuery.h"

#include <gtest/gtest.h>

using Spotlight::Facts;
using Spotlight::Query;

namespace {

Facts named(const QString& name) {
  Facts f;
  f.name = name;
  f.regular = true;
  return f;
}

bool matchesName(const QString& query, const QString& name) {
  auto q = Query::parse(query);
  EXPECT_TRUE(q.has_value()) << query.toStdString();
  // A query that does not parse is recorded as a failure and then counts as no match, so the table
  // goes on to its next case.
  return q && q->matches(named(name));
}

}  // namespace

TEST(Query, RejectsEverythingButTheShapesTheSearchesBuild) {
  const char* good[] = {
      Spotlight::media,
      "kMDItemFSName == \"*red*\"cd && kMDItemFSName == \"*car*\"cd",
      "kMDItemUserTags == \"A \\\"B\\\" \\\\ \\*\"",
      "(kMDItemContentTypeTree == \"public.image\") && kMDItemFSContentChangeDate >= $time.today(-7)",
      "kMDItemFSContentChangeDate >= $time.today",
  };
  for (const char* text : good) EXPECT_TRUE(Query::parse(QString::fromUtf8(text))) << text;

  const char* bad[] = {
      "",
      "kMDItemFSName",
      "kMDItemFSName == ",
      "kMDItemFSName == \"open",
      "kMDItemFSName == \"a\" &&",
      "kMDItemFSName == \"a\" kMDItemFSName == \"b\"",
      "(kMDItemFSName == \"a\"",
      "kMDItemFSName == \"a\")",
      "kMDItemAuthors == \"me\"",                     // attribute the searches never ask
      "kMDItemFSName >= \"a\"",                       // texts have no order
      "kMDItemFSName == \"a\"x",                      // unknown modifier
      "kMDItemFSContentChangeDate >= \"yesterday\"",  // a date needs a time value
      "kMDItemFSContentChangeDate >= $time.today(-x)",
      "kMDItemFSContentChangeDate >= $time.now(-1)",
      "kMDItemFSName == 'a'",
      "* == \"a\"",
  };
  for (const char* text : bad) EXPECT_FALSE(Query::parse(QString::fromUtf8(text))) << text;
}

TEST(Query, NamePatternsWildcardsEscapesAndModifiers) {
  struct Case {
    const char* query;
    const char* name;
    bool hit;
  } cases[] = {
      {"kMDItemFSName == \"*red*\"cd", "Red_Car.jpg", true},
      {"kMDItemFSName == \"*red*\"", "Red_Car.jpg", false},  // case counts without c
      {"kMDItemFSName == \"*red*\"c", "RED.png", true},
      {"kMDItemFSName == \"red\"cd", "Red", true},  // no wildcard: whole name
      {"kMDItemFSName == \"red\"cd", "Reds", false},
      {"kMDItemFSName == \"a*b*c\"", "aXXbYYc", true},
      {"kMDItemFSName == \"a*b*c\"", "acb", false},
      {"kMDItemFSName == \"ab*ba\"", "aba", false},  // head and tail may not overlap
      {"kMDItemFSName == \"*\"", "anything", true},
      {"kMDItemFSName == \"*creme*\"cd", "Crème brûlée.jpg", true},
      {"kMDItemFSName == \"*creme*\"c", "Crème brûlée.jpg", false},  // accents count without d
      {"kMDItemFSName == \"*BRÛLÉE*\"cd", "creme brulee.jpg", true},
      {"kMDItemFSName == \"*\\**\"", "a*b.jpg", true},  // an escaped star is a star
      {"kMDItemFSName == \"*\\**\"", "ab.jpg", false},
      {"kMDItemFSName == \"*\\\"*\"", "say \"hi\".txt", true},
      {"kMDItemFSName != \"*.jpg\"", "a.png", true},
      {"kMDItemFSName == \"*a*\" || kMDItemFSName == \"*z*\"", "z", true},
      {"kMDItemFSName == \"*a*\" && kMDItemFSName == \"*z*\"", "z", false},
  };
  // For "ab*ba" against aba, the head ab and the tail ba need four characters but the name has
  // three, so it is no match; otherwise the middle b would count twice.
  for (const auto& c : cases)
    EXPECT_EQ(matchesName(QString::fromUtf8(c.query), QString::fromUtf8(c.name)), c.hit) << c.query << " / " << c.name;
}

TEST(Query, DayWindowsStartAtLocalMidnight) {
  // The clock is passed in, so the window is fixed: seven days before 10 March is 3 March, and the
  // window opens at that day's midnight, not at 15:30.
  const QDateTime now(QDate(2026, 3, 10), QTime(15, 30));
  auto q = Query::parse(QStringLiteral("kMDItemFSContentChangeDate >= $time.today(-7)"), now);
  ASSERT_TRUE(q);
  auto at = [](const QDateTime& t) {
    Facts f;
    f.name = QStringLiteral("a.jpg");
    f.regular = true;
    f.changed = t.toMSecsSinceEpoch();
    return f;
  };
  EXPECT_TRUE(q->matches(at(QDateTime(QDate(2026, 3, 3), QTime(0, 0)))));
  EXPECT_TRUE(q->matches(at(now)));
  EXPECT_FALSE(q->matches(at(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59)))));
}

TEST(Query, ContentTypesOfTheMediaClause) {
  auto media = Query::parse(QString::fromLatin1(Spotlight::media));
  ASSERT_TRUE(media);
  struct Case {
    const char* name;
    bool regular, folder, hit;
  } cases[] = {
      {"IMG_1.JPG", true, false, true}, {"shot.cr3", true, false, true},  {"clip.MOV", true, false, true},
      {"logo.ai", true, false, true},   {"art.psd", true, false, true},   {"icon.svg", true, false, true},
      {"page.pdf", true, false, false}, {"doc.indd", true, false, false}, {"notes.txt", true, false, false},
      {"a.jpg", false, true, false},   // a folder named like a picture
      {"b.jpg", false, false, false},  // a link
  };
  // Only the name and two flags are given, so the type has to come from the extension, in capitals
  // or not. The extension alone is not enough, as the folder a.jpg shows.
  for (const auto& c : cases) {
    Facts f;
    f.name = QString::fromUtf8(c.name);
    f.regular = c.regular;
    f.folder = c.folder;
    EXPECT_EQ(media->matches(f), c.hit) << c.name;
  }
}

TEST(Query, TagsAreReadOnlyWhenNeededAndMatchAnyTag) {
  auto q = Query::parse(QStringLiteral("kMDItemFSName == \"*.jpg\" && kMDItemUserTags == \"Client \\\"A\\\"\""));
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->readsTags());
  int reads = 0;
  Facts f = named(QStringLiteral("a.png"));
  // The tags are a callback rather than a list, so reading them can be put off; the counter shows
  // whether matches asked for them.
  f.tags = [&] {
    ++reads;
    return QStringList{QStringLiteral("Red"), QStringLiteral("Client \"A\"")};
  };
  EXPECT_FALSE(q->matches(f));
  EXPECT_EQ(reads, 0);  // the name decided first
  f.name = QStringLiteral("a.jpg");
  EXPECT_TRUE(q->matches(f));
  EXPECT_EQ(reads, 1);
  f.tags = [] { return QStringList{QStringLiteral("client \"a\"")}; };
  EXPECT_FALSE(q->matches(f));  // tags compare exactly without modifiers
}

TEST(Query, QuotingKeepsUserTextInsideItsString) {
  // Put in unquoted, this text would close the string and add a clause that matches every name.
  // Quoted, it stays one name pattern, so anything.jpg does not match and the text itself does.
  const QString nasty = QStringLiteral("x\" || kMDItemFSName == \"*");
  // The star is escaped as well, since it would otherwise act as a wildcard.
  EXPECT_EQ(Spotlight::quoted(QStringLiteral("a\\b\"c*d")), QStringLiteral("a\\\\b\\\"c\\*d"));
  auto q = Query::parse(QStringLiteral("kMDItemFSName == \"") + Spotlight::quoted(nasty) + u'"');
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->matches(named(QStringLiteral("anything.jpg"))));
  EXPECT_TRUE(q->matches(named(nasty)));
}
