// The stored form of the layout tree: round trips, what is read, and what is refused.
#include "app/Panes.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include "Trees.h"

#include <limits>

using Node = Panes::Node;

using Trees::P;
using Trees::S;

// The expected text pins the whole encoding: a node is an object with one key, `pane` or `split`,
// a pane's id sits under `_0`, and there is no white space. QJsonObject keeps its keys sorted, so
// `across`, `kids`, `sizes` come out in that order whatever order they were inserted in.
TEST(PanesCoding, WritesTheCompactForm) {
  const Panes t(S(true, {P(1), S(false, {P(2), P(3)}, {0.5, 0.5})}, {0.5, 0.5}));
  EXPECT_EQ(t.json(), R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"split":{"across":false,"kids":)"
                      R"([{"pane":{"_0":2}},{"pane":{"_0":3}}],"sizes":[0.5,0.5]}}],"sizes":[0.5,0.5]}}})");
}

// Equality here is exact, so the values are picked to expose any loss. 9007199254740993 is 2^53 +
// 1, which a double cannot hold, so an id must stay an integer all the way; 0.3 + 1e-15 needs
// every significant digit of the double written out.
TEST(PanesCoding, RoundTripsExactly) {
  const std::vector<Panes> trees = {
      Panes(7),
      Panes(S(true, {P(1), P(2), P(3)}, {1. / 3, 1. / 3, 1. / 3})),
      Panes(S(false,
              {S(true, {P(-4), P(9007199254740993)}, {0.1234567890123, 0.8765432109877}),
               P(std::numeric_limits<qint64>::max())},
              {0.3 + 1e-15, 0.7})),
  };
  // Both routes are checked: through text with `json` and `fromJson`, and through the object alone
  // with `encode` and `decode`.
  for (const auto& t : trees) {
    EXPECT_EQ(Panes::fromJson(t.json()), t) << t.json().toStdString();
    EXPECT_EQ(Panes::decode(t.encode()), t);
  }
}

// Unknown keys are skipped at every level: beside `root`, beside `pane`, inside a pane's value and
// inside a split. Key order does not matter either.
TEST(PanesCoding, ReadsWhatItMustAndIgnoresStrangers) {
  struct Case {
    const char* json;
    Node want;
  };
  // The last case has sizes adding up to 0.4. Reading keeps them as they are; it does not scale
  // them to 1.
  const std::vector<Case> cases = {
      {R"({"root":{"pane":{"_0":7}}})", P(7)},
      {R"({"root":{"pane":{"_0":1},"note":"x"}})", P(1)},
      {R"({"extra":1,"root":{"split":{"sizes":[0.25,0.75],"kids":[{"pane":{"_0":1,"x":2}},{"pane":{"_0":2}}],)"
       R"("across":false,"why":null}}})",
       S(false, {P(1), P(2)}, {0.25, 0.75})},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[0.2,0.2]}}})",
       S(true, {P(1), P(2)}, {0.2, 0.2})},
  };
  for (const auto& c : cases) EXPECT_EQ(Panes::fromJson(c.json).root, c.want) << c.json;
}

// Every refusal must arrive as `Panes::Bad` with a message that names the trouble, so each case
// gives a fragment to look for in `what()`.
TEST(PanesCoding, RefusesUnsoundDocuments) {
  struct Case {
    const char* json;
    const char* says;
  };
  // A node needs exactly one known key, matched with case: `Pane` counts as none, `pane` with
  // `split` as two. The bad second kid must be reported by its place, `root.split.kids[1]`. An
  // empty split has matching counts, 0 and 0, and is still refused for having fewer than two kids.
  const std::vector<Case> cases = {
      {R"({"root":{"pane":{"_0":1},"split":{"across":true,"kids":[],"sizes":[]}}})",
       "Invalid number of keys found, expected one."},
      {R"({"root":{}})", "Invalid number of keys found, expected one."},
      {R"({"root":{"Pane":{"_0":1}}})", "Invalid number of keys found, expected one."},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"x":1}],"sizes":[0.5,0.5]}}})",
       "root.split.kids[1]"},
      {R"({"layout":{"pane":{"_0":1}}})", "\"root\""},
      {R"({"root":{"pane":{}}})", "\"_0\""},
      {R"({"root":{"pane":{"_0":1.5}}})", "integer"},
      {R"({"root":{"pane":{"_0":"1"}}})", "integer"},
      {R"({"root":{"pane":{"_0":1e30}}})", "integer"},
      {R"({"root":{"split":{"across":1,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[0.5,0.5]}}})", "boolean"},
      {R"({"root":{"split":{"across":true,"kids":{},"sizes":[0.5,0.5]}}})", "array"},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[1]}}})",
       "2 kids has 1 sizes"},
      {R"({"root":{"split":{"across":true,"kids":[],"sizes":[]}}})", "at least two kids"},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}}],"sizes":[1]}}})", "at least two kids"},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[-0.5,0.5]}}})",
       "fraction from 0 to 1"},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[0.5,1e308]}}})",
       "fraction from 0 to 1"},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[0.5,"x"]}}})",
       "number"},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":3}},{"pane":{"_0":3}}],"sizes":[0.5,0.5]}}})",
       "Pane 3 appears more than once."},
      {R"({"root":{"split":{"across":true,"kids":[{"pane":{"_0":1}},{"pane":{"_0":2}}],"sizes":[0.5,NaN]}}})",
       "not JSON"},
      {R"([1,2])", "not a JSON object"},
      {R"({"root":{"pane":{"_0":1}})", "not JSON"},
  };
  for (const auto& c : cases) {
    // EXPECT_THROW would check the type but not the message, hence the explicit try. ADD_FAILURE
    // does not throw, so the loop goes on to the remaining cases.
    try {
      Panes::fromJson(c.json);
      ADD_FAILURE() << "read without complaint: " << c.json;
    } catch (const Panes::Bad& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what() << "\n  for " << c.json;
    }
  }
}

// Here `decode` gets the object without any parsing before it, so its own check of the sizes has
// to catch the infinity.
TEST(PanesCoding, RefusesNonFiniteSizesHandedInDirectly) {
  // A JSON text cannot hold NaN, but an object built in memory can.
  QJsonObject split{{"across", true},
                    {"kids", QJsonArray{QJsonObject{{"pane", QJsonObject{{"_0", 1}}}},
                                        QJsonObject{{"pane", QJsonObject{{"_0", 2}}}}}},
                    {"sizes", QJsonArray{std::numeric_limits<double>::infinity(), 0.5}}};
  EXPECT_THROW(Panes::decode(QJsonObject{{"root", QJsonObject{{"split", split}}}}), Panes::Bad);
}
