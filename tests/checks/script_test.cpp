// Reading a script and printing results: the text rules every step relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "checks/Report.h"
#include "checks/Script.h"

namespace {

// Standard strings, because gtest prints them as readable text when a list comparison fails.
std::vector<std::string> plain(const QStringList& l) {
  std::vector<std::string> out;
  for (const QString& s : l) out.push_back(s.toStdString());
  return out;
}

}  // namespace

// The space, tab, U+00A0 and U+2003 are cut from the ends of a step, while a line break stays even
// there. Empty steps are kept: an empty script gives one and ";;" gives three, so passing over
// them is left to whoever runs the list.
TEST(Script, StepsAreSplitAtEverySemicolonAndTrimmedOfBlanksOnly) {
  struct Case {
    QString script;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"wait 0.5;state", {"wait 0.5", "state"}},
      {"  wait 1 \t;\u00a0state\u2003", {"wait 1", "state"}},
      {";;", {"", "", ""}},
      {"", {""}},
      {"a\nb ; c", {"a\nb", "c"}},
      {"\nx\n", {"\nx\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(Script::steps(c.script)), c.steps) << c.script.toStdString();
}

// Spaces after the first belong to the argument: "type  two" yields " two". A tab does not
// separate, and "end " and a bare keyword both give an empty argument.
TEST(Script, AStepSplitsAtItsFirstSpaceIntoKeywordAndArgument) {
  struct Case {
    QString step, keyword, argument;
  };
  const Case cases[] = {
      {"state", "state", ""},  {"name a b", "name", "a b"}, {"type  two", "type", " two"},
      {"x\ty z", "x\ty", "z"}, {"end ", "end", ""},
  };
  for (const Case& c : cases) {
    const auto [keyword, argument] = Script::split(c.step);
    EXPECT_EQ(keyword.toStdString(), c.keyword.toStdString());
    EXPECT_EQ(argument.toStdString(), c.argument.toStdString()) << c.step.toStdString();
  }
}

TEST(Script, NumbersParseWholeOrNotAtAll) {
  struct Int {
    QString text;
    std::optional<qint64> value;
  };
  // An optional sign and ASCII digits must make up the whole text. Twenty nines exceed qint64,
  // whose maximum is about 9.2e18, and give none rather than a clamped number; a digit from
  // another script is refused too.
  const Int ints[] = {{"0", 0},
                      {"+5", 5},
                      {"-12", -12},
                      {"", std::nullopt},
                      {"-", std::nullopt},
                      {" 3", std::nullopt},
                      {"3 ", std::nullopt},
                      {"1.0", std::nullopt},
                      {"0x10", std::nullopt},
                      {"99999999999999999999", std::nullopt},
                      {"٣", std::nullopt}};
  for (const Int& c : ints) EXPECT_EQ(Script::integer(c.text), c.value) << c.text.toStdString();

  struct Real {
    QString text;
    std::optional<double> value;
  };
  // A comma is neither a decimal mark nor a group separator, so "1,000" is refused instead of
  // being read as 1 or 1000.
  const Real reals[] = {{"0.5", 0.5},           {"-2", -2},
                        {"1e3", 1000},          {".25", 0.25},
                        {"", std::nullopt},     {" 1", std::nullopt},
                        {"1,5", std::nullopt},  {"1,000", std::nullopt},
                        {"half", std::nullopt}, {"1.5s", std::nullopt}};
  for (const Real& c : reals) EXPECT_EQ(Script::real(c.text), c.value) << c.text.toStdString();
}

// Without a second argument the separator is a space. A dropped piece closes the gap: "1,,x,3"
// gives 1 and 3, so a position in the result need not match the one in the text.
TEST(Script, ListsSkipRepeatedSeparatorsAndDropWhatDoesNotParse) {
  EXPECT_EQ(Script::integers("1,,x,3", QLatin1Char(',')), (std::vector<qint64>{1, 3}));
  EXPECT_EQ(Script::integers("  1   2 "), (std::vector<qint64>{1, 2}));
  EXPECT_EQ(Script::reals("10 20.5 y -3"), (std::vector<double>{10, 20.5, -3}));
  EXPECT_EQ(Script::reals("800x600", QLatin1Char('x')), (std::vector<double>{800, 600}));
  EXPECT_TRUE(Script::reals("").empty());
}

TEST(Report, ListsQuoteAndEscapeEachText) {
  struct Case {
    QStringList texts;
    std::string shown;
  };
  const Case cases[] = {
      {{}, "[]"},
      {{"a.jpg", "b.jpg"}, R"(["a.jpg", "b.jpg"])"},
      {{"say \"hi\"", "back\\slash"}, R"(["say \"hi\"", "back\\slash"])"},
      {{"it's", "tab\there", "line\nbreak"}, R"(["it\'s", "tab\there", "line\nbreak"])"},
      {{QString(QChar(0x1b)) + "x", "é ü"}, R"(["\u{1B}x", "é ü"])"},
  };
  for (const Case& c : cases) EXPECT_EQ(Report::list(c.texts).toStdString(), c.shown);
  // An empty map keeps its colon, which tells it from the empty list "[]".
  EXPECT_EQ(Report::map({}).toStdString(), "[:]");
  EXPECT_EQ(Report::map({{"a", "1"}, {"b", "2"}}).toStdString(), "[a: 1, b: 2]");
}

// NaN needs a rule of its own and shows as 0, since converting it to an integer is undefined in
// C++.
TEST(Report, WholeNumbersAreTruncatedTowardZero) {
  const std::pair<double, std::string> cases[] = {{2.9, "2"}, {-2.9, "-2"}, {0.0, "0"}, {1000.5, "1000"}, {NAN, "0"}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(Report::whole(value).toStdString(), shown);
}
